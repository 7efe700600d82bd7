#include "staged_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QRandomGenerator>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <vector>

#include "fd_io.h"
#include "files.h"

namespace platform {

namespace {

constexpr mode_t kFileMode = 0644;

QByteArray FolderOf(const QByteArray& path) {
    const int slash = path.lastIndexOf('/');
    if (slash < 0) return ".";
    if (slash == 0) return "/";
    return path.left(slash);
}

// An unnamed file is linked in through its /proc entry; without /proc (some
// containers) it could never get a name, so it is not used at all.
bool CanLinkUnnamedFiles() {
    static const bool can = ::access("/proc/self/fd", X_OK) == 0;
    return can;
}

// File systems that refuse unnamed files say so once; from then on the
// named way is taken without asking again.
std::atomic<bool> g_unnamedRefused{false};
std::atomic<bool> g_unnamedAllowed{true};

bool IsUnnamedRefusal(int error) {
    return error == EOPNOTSUPP || error == EISDIR || error == EINVAL;
}

// A short hidden name in `folder`, whatever the length of the final name, so
// a final name close to the file system's limit still fits.
QByteArray ShortName(const QByteArray& folder) {
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    QByteArray name = folder + "/.pelmark-";
    for (int i = 0; i < 6; ++i)
        name += kLetters[QRandomGenerator::global()->bounded(int(sizeof kLetters) - 1)];
    return name;
}

// Creates a file under a fresh short name. The descriptor, or -1 with errno set.
int CreateShortNamed(const QByteArray& folder, QByteArray* path) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QByteArray name = ShortName(folder);
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kFileMode);
        if (fd >= 0) {
            *path = name;
            return fd;
        }
        if (errno != EEXIST) return -1;
    }
    errno = EEXIST;
    return -1;
}

// Gives the unnamed file behind `self` a fresh short name. 0 or errno.
int LinkUnderShortName(const char* self, const QByteArray& folder, QByteArray* path) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QByteArray name = ShortName(folder);
        if (::linkat(AT_FDCWD, self, AT_FDCWD, name.constData(), AT_SYMLINK_FOLLOW) == 0) {
            *path = name;
            return 0;
        }
        if (errno != EEXIST) return errno;
    }
    return EEXIST;
}

}  // namespace

void SetUnnamedFilesAllowed(bool allowed) {
    g_unnamedAllowed.store(allowed, std::memory_order_relaxed);
}

StagedFile::~StagedFile() {
    Discard();
}

int StagedFile::Create(const QString& finalPath) {
    Discard();
    m_finalPath = QFile::encodeName(finalPath);
    const QByteArray folder = FolderOf(m_finalPath);
    const NewNameGuard guard;
    if (guard.Refused()) return ECANCELED;
    if (g_unnamedAllowed.load(std::memory_order_relaxed) && CanLinkUnnamedFiles() &&
        !g_unnamedRefused.load(std::memory_order_relaxed)) {
        const int fd = ::open(folder.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, kFileMode);
        if (fd >= 0) {
            // Locked while it is ours, under whatever name it comes to have:
            // a later run reclaims only leftovers nobody holds.
            ::flock(fd, LOCK_EX | LOCK_NB);
            m_fd = fd;
            return 0;
        }
        if (!IsUnnamedRefusal(errno)) return errno;
        g_unnamedRefused.store(true, std::memory_order_relaxed);
    }
    const int fd = CreateShortNamed(folder, &m_tempPath);
    if (fd < 0) return errno;
    ::flock(fd, LOCK_EX | LOCK_NB);
    // Half-written under a name of its own: an abandoned run removes it.
    RemoveOnAbandon(QFile::decodeName(m_tempPath));
    m_fd = fd;
    return 0;
}

int StagedFile::CreateInOwnFolder(const QString& finalPath) {
    Discard();
    const QByteArray native = QFile::encodeName(finalPath);
    {
        const NewNameGuard guard;
        if (guard.Refused()) return ECANCELED;
        // O_EXCL: nothing in the name's place (a link included) is opened.
        const int fd =
            ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kFileMode);
        if (fd >= 0) {
            m_finalPath = native;
            m_fd = fd;
            m_named = true;
            return 0;
        }
        if (errno != EEXIST) return errno;
    }
    return Create(finalPath);
}

int64_t StagedFile::Write(const void* data, int64_t count) {
    return m_fd < 0 ? 0 : WriteAll(m_fd, data, count);
}

int StagedFile::Commit() {
    if (m_fd < 0) return EBADF;
    if (m_named) {
        const int error = ::close(m_fd) == 0 ? 0 : errno;
        m_fd = -1;
        m_named = false;
        if (error != 0) ::unlink(m_finalPath.constData());
        return error;
    }
    // The final name appears now: an abandon waits for it, or it never appears.
    const NewNameGuard guard;
    int error = guard.Refused() ? ECANCELED : 0;
    // Only a regular file of ours with no other name gives way to this one.
    if (error == 0) error = CheckReplaceable(QFile::decodeName(m_finalPath));
    if (error == 0 && m_tempPath.isEmpty()) {
        char self[64];
        std::snprintf(self, sizeof self, "/proc/self/fd/%d", m_fd);
        if (::linkat(AT_FDCWD, self, AT_FDCWD, m_finalPath.constData(), AT_SYMLINK_FOLLOW) != 0) {
            error = errno;
            // Something has the name already: link in under a name of our
            // own and move that over it, which replaces a file in one step
            // and refuses a folder.
            if (error == EEXIST)
                error = LinkUnderShortName(self, FolderOf(m_finalPath), &m_tempPath);
        }
    }
    if (error == 0 && !m_tempPath.isEmpty() &&
        ::rename(m_tempPath.constData(), m_finalPath.constData()) != 0)
        error = errno;
    ::close(m_fd);  // after the move: the short name is never there unlocked
    m_fd = -1;
    if (error != 0 && !m_tempPath.isEmpty()) ::unlink(m_tempPath.constData());
    if (!m_tempPath.isEmpty()) ForgetOnAbandon(QFile::decodeName(m_tempPath));
    m_tempPath.clear();
    return error;
}

void StagedFile::Discard() {
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
    if (m_named) ::unlink(m_finalPath.constData());
    m_named = false;
    if (!m_tempPath.isEmpty()) {
        ::unlink(m_tempPath.constData());
        ForgetOnAbandon(QFile::decodeName(m_tempPath));
    }
    m_tempPath.clear();
}

int CopyFile(const QString& from, const QString& to) {
    ReadOnlyFile source;
    if (const int error = source.Open(from)) return error;
    // Refused before a byte is read, so a refusal costs nothing.
    if (const int refused = CheckReplaceable(to)) return refused;
    StagedFile target;
    if (const int error = target.Create(to)) return error;
    static constexpr int64_t kChunk = 1 << 16;
    std::vector<char> buffer(kChunk);
    int64_t offset = 0;
    for (;;) {
        const int64_t n = source.ReadAt(offset, buffer.data(), kChunk);
        if (n < 0) return EIO;
        if (n == 0) return target.Commit();
        if (target.Write(buffer.data(), n) != n) return errno != 0 ? errno : EIO;
        offset += n;
    }
}

}  // namespace platform
