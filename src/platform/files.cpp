/*
 * Provides the Linux file primitives that the package writer builds on. A process-wide shared
 * mutex and flag let RefuseNewFiles stop every new name: WriteFile::Create and
 * CreateUniqueTempFile make names only while holding a NewNameGuard, and the exclusive lock taken
 * in RefuseNewFiles waits for those guards to be released. ReadOnlyFile reads with pread, serves
 * small reads from ReadBlocks, can be held to a byte limit shared across threads, and picks up the
 * faults registered through InjectReadFaults when a file is opened. WriteFile always creates its
 * file exclusively and removes an existing entry only after CheckReplaceable allows it.
 */
#include "files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QRandomGenerator>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <mutex>
#include <shared_mutex>
#include <vector>

#include "fd_io.h"

namespace platform {

namespace {
// Set only under the exclusive gate, so its value cannot change while any guard is held.
std::atomic<bool> g_refuseNewFiles{false};

// Shared by every name being made, taken alone by the refusal.
std::shared_mutex& NewNameGate() {
    // A function-local static, so the gate exists at its first use whatever the order of static
    // initialization.
    static std::shared_mutex gate;
    return gate;
}
}  // namespace

void RefuseNewFiles() {
    // Waits until no NewNameGuard is held and then sets the flag, so every later guard sees the
    // refusal.
    std::unique_lock<std::shared_mutex> wait(NewNameGate());
    g_refuseNewFiles.store(true);
}

NewNameGuard::NewNameGuard() {
    NewNameGate().lock_shared();
}

NewNameGuard::~NewNameGuard() {
    NewNameGate().unlock_shared();
}

bool NewFilesRefused() {
    // Relaxed ordering suffices inside a guard, because acquiring the shared lock orders this load
    // after the store made under the exclusive lock.
    return g_refuseNewFiles.load(std::memory_order_relaxed);
}

namespace {
QByteArray Native(const QString& path) {
    return QFile::encodeName(path);
}
}  // namespace

int64_t WriteAll(int fd, const void* data, int64_t count, int64_t offset) {
    const char* p = static_cast<const char*>(data);
    int64_t done = 0;
    while (done < count) {
        // A negative offset writes at the file position; otherwise pwrite writes at offset+done
        // and leaves the position unchanged.
        const ssize_t n = offset < 0 ? ::write(fd, p + done, count - done)
                                     : ::pwrite(fd, p + done, count - done, offset + done);
        if (n < 0) {
            // An interrupted call is retried, while any other error or a zero-byte write ends the
            // loop; the caller sees either as a total below count.
            if (errno == EINTR) continue;
            break;
        }
        if (n == 0) break;
        done += n;
    }
    return done;
}

namespace {

struct InjectedFaults {
    std::mutex lock;
    // Each path appears at most once; a list is shared with open files by pointer, so replacing a
    // list leaves files already open with the old one.
    std::vector<std::pair<QString, std::shared_ptr<const std::vector<ReadFault>>>> byPath;
    // Lets Open skip the mutex entirely when no faults are registered.
    std::atomic<bool> any{false};
};

InjectedFaults& Injected() {
    static InjectedFaults injected;
    return injected;
}

}  // namespace

void InjectReadFaults(const QString& path, const std::vector<ReadFault>& faults) {
    InjectedFaults& injected = Injected();
    std::lock_guard<std::mutex> hold(injected.lock);
    auto& list = injected.byPath;
    // Any earlier list for the path is removed first, so an empty list simply ends the injection.
    list.erase(std::remove_if(list.begin(), list.end(),
                              [&path](const auto& entry) { return entry.first == path; }),
               list.end());
    if (!faults.empty()) {
        list.emplace_back(path, std::make_shared<const std::vector<ReadFault>>(faults));
    }
    injected.any.store(!list.empty());
}

ReadOnlyFile::~ReadOnlyFile() {
    Close();
}

int ReadOnlyFile::Open(const QString& path) {
    // Any earlier file is closed first, so a failed Open leaves the object closed.
    Close();
    // O_NONBLOCK: a named pipe given as a package must not hang the job
    // waiting for a writer; it simply reads as empty. Regular files ignore it.
    const int fd = ::open(Native(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return errno;
    struct stat st;
    int error = ::fstat(fd, &st) != 0 ? errno : 0;
    // Directories open read-only without error, so they are refused here after fstat.
    if (error == 0 && S_ISDIR(st.st_mode)) error = EISDIR;
    if (error != 0) {
        ::close(fd);
        return error;
    }
    m_fd = fd;
    // The failure record, faults and cached blocks belong to the previous file and are reset; the
    // read limit and its count are left as they are.
    m_failure = {};
    m_faults.reset();
    m_blocks.Clear();
    InjectedFaults& injected = Injected();
    if (injected.any.load()) {
        std::lock_guard<std::mutex> hold(injected.lock);
        // Faults are matched by the path string as given, not by file identity.
        for (const auto& entry : injected.byPath)
            if (entry.first == path) m_faults = entry.second;
    }
    return 0;
}

void ReadOnlyFile::Close() {
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
    m_blocks.Clear();
    m_faults.reset();
}

int64_t ReadOnlyFile::Size() const {
    struct stat st;
    // A closed file or a failed fstat reports a size of zero.
    if (m_fd < 0 || ::fstat(m_fd, &st) != 0) return 0;
    return st.st_size;
}

void ReadOnlyFile::LimitReads(int64_t bytes) {
    m_readLimit = bytes;
    // The shared count restarts, so the limit applies from this call onward.
    m_bytesRead = 0;
    m_readsRanOut = false;
}

int64_t ReadOnlyFile::ReadAt(int64_t offset, void* buffer, int64_t count) const {
    if (m_fd < 0) return -1;
    int64_t taken = 0;
    bool cut = false;
    if (m_readLimit >= 0 && count > 0) {
        // Taken before the read, so that threads reading at once share the
        // limit; what the read did not use is given back after it.
        const int64_t before = m_bytesRead.fetch_add(count, std::memory_order_relaxed);
        taken = count;
        const int64_t left = std::max<int64_t>(m_readLimit - before, 0);
        if (left < count) {
            cut = true;
            count = left;
        }
    }
    const int64_t done = ReadWithin(offset, buffer, count);
    // Ran out only when the file held more than the limit let through.
    char next = 0;
    // When part of the allowance was read in full, the limit is taken as the cause; only when
    // nothing was left does a one-byte probe check whether the file held more.
    if (cut && done == count && (count > 0 || ReadWithin(offset, &next, 1) == 1))
        m_readsRanOut = true;
    // A failed read, which returns -1, counts as nothing read, so everything it took is given
    // back.
    if (taken > std::max<int64_t>(done, 0))
        m_bytesRead.fetch_sub(taken - std::max<int64_t>(done, 0), std::memory_order_relaxed);
    return done;
}

int64_t ReadOnlyFile::ReadWithin(int64_t offset, void* buffer, int64_t count) const {
    if (count == 0) return 0;
    // A small read from a block read before (reads made to fail read the
    // file itself, byte for byte as asked).
    if (!m_faults && count <= ReadBlocks::kLargest)
        if (const int64_t n = m_blocks.Read(m_fd, offset, buffer, count); n >= 0) return n;
    char* p = static_cast<char*>(buffer);
    int64_t done = 0;
    // An injected fault ends the read where it starts, as a bad sector does.
    int faultError = 0;
    if (m_faults) {
        for (const ReadFault& fault : *m_faults) {
            // Only faults overlapping [offset, offset+count) matter; since each one shrinks count,
            // the earliest-starting fault wins: reading 100 at 0 with faults at 60 and 30 stops at
            // 30 with the second fault's error.
            if (fault.end <= offset || fault.begin >= offset + count) continue;
            if (fault.begin - offset < count) {
                count = std::max<int64_t>(fault.begin - offset, 0);
                faultError = fault.error;
            }
        }
    }
    while (done < count) {
        const ssize_t n = ::pread(m_fd, p + done, count - done, offset + done);
        if (n < 0) {
            if (errno == EINTR) continue;
            // Only the first failure since Open is kept, together with the absolute offset where
            // it happened.
            if (m_failure.error == 0) m_failure = {errno, offset + done};
            // Bytes read before the error are returned; the next read, which starts at the failing
            // spot, reports the error.
            return done > 0 ? done : -1;
        }
        if (n == 0) {
            faultError = 0;  // the end of the file comes first
            break;
        }
        done += n;
    }
    if (faultError != 0) {
        if (m_failure.error == 0) m_failure = {faultError, offset + done};
        // When bytes came before the fault, they are returned, and the next read starts at the
        // fault and fails there.
        if (done == 0) {
            errno = faultError;
            return -1;
        }
    }
    return done;
}

WriteFile::~WriteFile() {
    Close();
}

int CheckReplaceable(const QString& path) {
    struct stat st;
    // lstat judges a link itself, not its target; a name that does not exist leaves nothing to
    // refuse.
    if (::lstat(Native(path).constData(), &st) != 0) return 0;
    if (S_ISLNK(st.st_mode)) return kRefusedSymLink;
    if (!S_ISREG(st.st_mode)) return kRefusedNotFile;
    if (st.st_uid != ::geteuid()) return kRefusedNotOwned;
    // Checked after ownership, so a hard-linked file owned by another user is reported as not
    // owned.
    if (st.st_nlink != 1) return kRefusedHardLink;
    return 0;
}

int WriteFile::Create(const QString& path) {
    Close();
    // Held across the whole loop, so RefuseNewFiles cannot complete between the create and the
    // return.
    const NewNameGuard guard;
    if (guard.Refused()) return ECANCELED;
    const QByteArray native = Native(path);
    // Whatever takes the name between the check and the new file makes the
    // exclusive create fail again; it is never opened.
    for (int attempt = 0; attempt < 8; ++attempt) {
        // O_EXCL never opens an existing entry, not even one reached through a symbolic link.
        const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd >= 0) {
            m_fd = fd;
            return 0;
        }
        if (errno != EEXIST) return errno;
        if (const int refused = CheckReplaceable(path)) return refused;
        // ENOENT means the entry is already gone, and the next attempt creates the file.
        if (::unlink(native.constData()) != 0 && errno != ENOENT) return errno;
    }
    // Eight attempts in a row lost to a fresh entry end here.
    return EEXIST;
}

void WriteFile::Close() {
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
}

int64_t WriteFile::Write(const void* data, int64_t count) {
    // A closed file writes nothing and reports 0; Write appends at the file position, while
    // WriteAt writes at an absolute offset.
    return m_fd < 0 ? 0 : WriteAll(m_fd, data, count, -1);
}

int64_t WriteFile::WriteAt(int64_t offset, const void* data, int64_t count) {
    return m_fd < 0 ? 0 : WriteAll(m_fd, data, count, offset);
}

bool FileExists(const QString& path) {
    struct stat st;
    // stat follows links, so a link to a regular file counts as existing.
    return ::stat(Native(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

std::optional<FileIdentity> IdentityOf(const QString& path) {
    struct stat st;
    if (::stat(Native(path).constData(), &st) != 0) return std::nullopt;
    return FileIdentity{uint64_t(st.st_dev), uint64_t(st.st_ino)};
}

PathKind KindOf(const QString& path, int* error) {
    struct stat st;
    if (::stat(Native(path).constData(), &st) != 0) {
        if (error) *error = errno;
        // error receives errno only when stat fails and is left untouched otherwise.
        return PathKind::Missing;
    }
    if (S_ISREG(st.st_mode)) return PathKind::RegularFile;
    if (S_ISDIR(st.st_mode)) return PathKind::Folder;
    return PathKind::Other;
}

bool DeleteFile(const QString& path) {
    return ::unlink(Native(path).constData()) == 0;
}

std::optional<QString> CreateUniqueTempFile(const QString& folder, const QString& prefix) {
    // Like the Windows scheme: a four-hex-digit number, tried until a free name is found.
    const quint32 start = QRandomGenerator::global()->bounded(0x10000u);
    const NewNameGuard guard;
    if (guard.Refused()) return std::nullopt;
    for (quint32 i = 0; i < 0x10000u; ++i) {
        const quint32 number = (start + i) & 0xFFFF;
        // Number 0 is skipped, so at most 65535 names are tried; each is four uppercase hex
        // digits, so 0x2f becomes "002F".
        if (number == 0) continue;
        const QString path =
            folder + prefix + QString("%1").arg(number, 4, 16, QChar('0')).toUpper() + ".TMP";
        const int fd =
            ::open(Native(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0) {
            ::close(fd);
            return path;
        }
        // Any error other than a name already taken ends the search.
        if (errno != EEXIST) return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace platform
