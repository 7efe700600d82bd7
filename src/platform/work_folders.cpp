#include "work_folders.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QRegularExpression>
#include <cerrno>

#include "files.h"
#include "folders.h"
#include "tree_removal.h"

namespace platform {

const char kWorkFolderLockName[] = ".lock";
const char kWorkFolderKeptName[] = ".kept";

namespace {

QByteArray Native(const QString& path) {
    return QFile::encodeName(path);
}

// Whether the process `pid` is there (of any user: one of another user that
// reuses the number keeps the folder, which is the safe way to be wrong).
bool ProcessLives(long pid) {
    return pid > 0 && (::kill(pid_t(pid), 0) == 0 || errno == EPERM);
}

// Whether the folder's owner is gone: nobody holds its lock (a lock goes
// with its process, however it ends) and no process has its number (which
// also covers a run between making its folder and locking it). A folder
// kept on purpose is never gone.
bool OwnerGone(int folderFd, long pid) {
    struct stat st;
    if (::fstatat(folderFd, kWorkFolderKeptName, &st, AT_SYMLINK_NOFOLLOW) == 0) return false;
    if (ProcessLives(pid)) return false;
    const int lock = ::openat(folderFd, kWorkFolderLockName, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (lock < 0) return errno == ENOENT;
    const bool free = ::flock(lock, LOCK_EX | LOCK_NB) == 0;
    ::close(lock);  // lets go of the lock again
    return free;
}

}  // namespace

OwnedWorkFolder::~OwnedWorkFolder() {
    if (m_lock >= 0) ::close(m_lock);
}

int OwnedWorkFolder::Create(const QString& parent, const QString& prefix) {
    const NewNameGuard guard;
    if (guard.Refused()) return ECANCELED;
    QByteArray pattern = Native(parent + '/' + prefix + QString::number(::getpid()) + "-XXXXXX");
    if (!::mkdtemp(pattern.data())) return errno;  // mode 0700
    const QByteArray lock = pattern + '/' + kWorkFolderLockName;
    m_lock = ::open(lock.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (m_lock < 0 || ::flock(m_lock, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        if (m_lock >= 0) ::close(m_lock);
        m_lock = -1;
        ::unlink(lock.constData());
        ::rmdir(pattern.constData());
        return error;
    }
    m_path = QFile::decodeName(pattern);
    return 0;
}

int OwnedWorkFolder::Keep() {
    const QByteArray kept = Native(m_path + '/' + kWorkFolderKeptName);
    const int fd = ::open(kept.constData(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return errno;
    ::close(fd);
    return 0;
}

QStringList RemoveAbandonedWorkFolders(const QString& parent, const QString& prefix) {
    const QRegularExpression name('^' + QRegularExpression::escape(prefix) +
                                  "([0-9]{1,10})-[A-Za-z0-9]{6}$");
    QStringList removed;
    for (const FolderEntry& entry : ListFolder(parent + '/')) {
        const QRegularExpressionMatch match = name.match(entry.name);
        if (!match.hasMatch()) continue;
        const QString path = parent + '/' + entry.name;
        // Opened without following a link, and looked at through that handle.
        const int fd =
            ::open(Native(path).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat st;
        const bool ours = ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid();
        const bool gone = ours && OwnerGone(fd, match.captured(1).toLong());
        ::close(fd);
        if (!gone) continue;
        EmptyFolderTree(path);
        if (::rmdir(Native(path).constData()) == 0) removed << path;
    }
    return removed;
}

}  // namespace platform
