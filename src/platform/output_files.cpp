/*
 * Creates, renames, discards and reclaims the temporary files written into output folders, and
 * keeps the list of names to delete if the run is abandoned. CreateTempFileIn makes a fresh
 * ".pelmark-" file. With OnAbandon::Remove it keeps the file's descriptor open and flock'd in
 * HeldTemps and adds the name to the abandon list. ReplaceFile or DiscardTempFile later closes
 * that descriptor and takes the name off the list. ReclaimLeftovers removes such files only when
 * it can take their lock, so a file still held by a live run stays. Creating and renaming run
 * under a NewNameGuard, and a refusal yields ECANCELED.
 */
#include "output_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QRandomGenerator>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <map>
#include <mutex>
#include <set>
#include <vector>

#include "files.h"

namespace platform {

namespace {

// The one mutex for both AbandonList and HeldTemps, so a name and its held descriptor always
// change together.
std::mutex& AbandonLock() {
    static std::mutex lock;
    return lock;
}
// Native names that DeleteAbandonedTempFiles unlinks; being a set, a name added twice is one
// entry.
std::set<QByteArray>& AbandonList() {
    static std::set<QByteArray> files;
    return files;
}

// The temporaries of this process that a later run must not reclaim, each
// open and locked until it is moved into place or dropped.
std::map<QByteArray, int>& HeldTemps() {
    static std::map<QByteArray, int> files;
    return files;
}

// Closing the descriptor drops its flock, after which another run's ReclaimLeftovers may remove
// the file; a name with no held descriptor is ignored.
void Release(const QByteArray& native) {
    std::lock_guard<std::mutex> guard(AbandonLock());
    const auto held = HeldTemps().find(native);
    if (held == HeldTemps().end()) return;
    ::close(held->second);
    HeldTemps().erase(held);
}

// Matches the names CreateTempFileIn makes: ".pelmark-aB3xY9" (15 bytes) passes, while
// ".pelmark-abc" (too short) and ".pelmark-ab-xy9" (not alphanumeric) fail.
bool IsTempName(const QByteArray& name) {
    static const QByteArray kPrefix = ".pelmark-";
    if (name.size() != kPrefix.size() + 6 || !name.startsWith(kPrefix)) return false;
    for (qsizetype i = kPrefix.size(); i < name.size(); ++i)
        if (!std::isalnum(static_cast<unsigned char>(name[i]))) return false;
    return true;
}

void Forget(const QByteArray& native) {
    std::lock_guard<std::mutex> guard(AbandonLock());
    AbandonList().erase(native);
}

}  // namespace

std::optional<QString> CreateTempFileIn(const QString& folder, int* error, OnAbandon onAbandon) {
    static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    const QString base = folder.endsWith('/') ? folder : folder + '/';
    // Held until the file is on the abandon list, so an abandon finds it there.
    const NewNameGuard guard;
    if (guard.Refused()) {
        *error = ECANCELED;
        return std::nullopt;
    }
    // O_EXCL makes a taken name fail with EEXIST instead of being opened; each try draws six of 62
    // characters, and after 1000 clashes EEXIST is returned.
    for (int attempt = 0; attempt < 1000; ++attempt) {
        QString name = ".pelmark-";
        for (int i = 0; i < 6; ++i)
            name += QChar(kLetters[QRandomGenerator::global()->bounded(int(sizeof kLetters - 1))]);
        const QString path = base + name;
        const QByteArray native = QFile::encodeName(path);
        const int fd = ::open(native.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            if (onAbandon == OnAbandon::Remove) {
                // Nobody knows the name yet: the lock is ours at once.
                ::flock(fd, LOCK_EX | LOCK_NB);
                // Both maps are filled under one lock, so an abandon or TakeTempLock never sees
                // the file half recorded.
                std::lock_guard<std::mutex> guard(AbandonLock());
                AbandonList().insert(native);
                HeldTemps()[native] = fd;
            } else {
                ::close(fd);
            }
            return path;
        }
        // Any failure other than a name clash (no permission, read-only mount, full disk) stops at
        // once with its errno.
        if (errno != EEXIST) {
            *error = errno;
            return std::nullopt;
        }
    }
    *error = EEXIST;
    return std::nullopt;
}

int ReplaceFile(const QString& from, const QString& to) {
    // The final name appears now or never: an abandoned run makes no package.
    const NewNameGuard guard;
    if (guard.Refused()) return ECANCELED;
    // A nonzero answer from CheckReplaceable is returned as it is, and nothing is renamed.
    if (const int refused = CheckReplaceable(to)) return refused;
    const QByteArray native = QFile::encodeName(from);
    if (::rename(native.constData(), QFile::encodeName(to).constData()) != 0) return errno;
    // The lock is dropped only after the rename, so the temporary name is never there unlocked for
    // another run to reclaim.
    Release(native);
    Forget(native);
    Forget(QFile::encodeName(to));  // whole now: an abandon leaves it
    return 0;
}

void DiscardTempFile(const QString& path) {
    const QByteArray native = QFile::encodeName(path);
    ::unlink(native.constData());
    Release(native);
    Forget(native);
}

// Once the descriptor is taken, Release no longer closes it and the caller owns it; a Keep file,
// or one already released, gives -1.
int TakeTempLock(const QString& path) {
    std::lock_guard<std::mutex> guard(AbandonLock());
    const auto held = HeldTemps().find(QFile::encodeName(path));
    if (held == HeldTemps().end()) return -1;
    const int fd = held->second;
    HeldTemps().erase(held);
    return fd;
}

int ReclaimLeftovers(const QString& folder, const QString& packagePrefix) {
    const QByteArray base = QFile::encodeName(folder.endsWith('/') ? folder : folder + '/');
    const QByteArray prefix = QFile::encodeName(packagePrefix);
    DIR* dir = ::opendir(base.constData());
    if (!dir) return 0;
    std::vector<QByteArray> names;
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        // Names are gathered first and handled after closedir, because unlinking while reading
        // leaves it unspecified which entries readdir returns; an empty prefix would match every
        // name, hence the check.
        if (IsTempName(name) || (!prefix.isEmpty() && name.startsWith(prefix)))
            names.push_back(name);
    }
    ::closedir(dir);
    int reclaimed = 0;
    for (const QByteArray& name : names) {
        const QByteArray path = base + name;
        const bool temp = IsTempName(name);
        struct stat st;
        // Only a plain file of ours with one name: never a link, never another's.
        if (::lstat(path.constData(), &st) != 0 || !S_ISREG(st.st_mode) ||
            st.st_uid != ::geteuid() || st.st_nlink != 1 || (!temp && st.st_size != 0))
            continue;
        // O_NOFOLLOW refuses a link and O_NONBLOCK keeps a pipe swapped into the name from
        // blocking the open.
        const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        // A run that still writes it holds its lock.
        struct stat held;
        // A failed lock means a live run holds the file. After the lock, fstat confirms it is the
        // file lstat saw and still qualifies (empty, for a package name). A second lstat confirms
        // the name still leads to it before unlinking.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &held) == 0 &&
            held.st_ino == st.st_ino && held.st_dev == st.st_dev && (temp || held.st_size == 0) &&
            ::lstat(path.constData(), &st) == 0 && st.st_ino == held.st_ino &&
            ::unlink(path.constData()) == 0)
            ++reclaimed;
        ::close(fd);
    }
    return reclaimed;
}

void RemoveOnAbandon(const QString& path) {
    std::lock_guard<std::mutex> guard(AbandonLock());
    AbandonList().insert(QFile::encodeName(path));
}

void ForgetOnAbandon(const QString& path) {
    Forget(QFile::encodeName(path));
}

void DeleteAbandonedTempFiles() {
    std::lock_guard<std::mutex> guard(AbandonLock());
    // Unlink failures are ignored: a name already gone is simply skipped.
    for (const QByteArray& native : AbandonList()) ::unlink(native.constData());
    AbandonList().clear();
}

bool FolderIgnoresCase(const QString& folder) {
    int error = 0;
    const std::optional<QString> probe = CreateTempFileIn(folder, &error);
    if (!probe) return false;
    const int slash = probe->lastIndexOf('/');
    QString swapped = probe->mid(slash + 1);
    // A probe ".pelmark-aB3xY9" is looked up as ".PELMARK-Ab3Xy9"; only the same device and inode
    // count as one name, and a folder where no probe can be made answers false.
    for (QChar& c : swapped) c = c.isUpper() ? c.toLower() : c.toUpper();
    struct stat a, b;
    const bool same =
        ::lstat(QFile::encodeName(*probe).constData(), &a) == 0 &&
        ::lstat(QFile::encodeName(probe->left(slash + 1) + swapped).constData(), &b) == 0 &&
        a.st_dev == b.st_dev && a.st_ino == b.st_ino;
    DiscardTempFile(*probe);
    return same;
}

int CreateOutputFolder(const QString& path) {
    const NewNameGuard guard;
    if (guard.Refused()) return ECANCELED;
    if (::mkdir(QFile::encodeName(path).constData(), 0777) == 0) return 0;
    return errno;
}

int CheckCanCreateFilesIn(const QString& folder) {
    int error = 0;
    const std::optional<QString> probe = CreateTempFileIn(folder, &error);
    if (!probe) return error;
    DiscardTempFile(*probe);
    return 0;
}

}  // namespace platform
