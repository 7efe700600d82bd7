#include "single_instance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <cerrno>

#include "folders.h"

namespace platform {

namespace {

// A folder only this user can reach: theirs, not a link, no access for others.
bool IsPrivateFolder(const QByteArray& path) {
    struct stat st;
    return ::lstat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
           (st.st_mode & 077) == 0;
}

}  // namespace

QString PrivateRuntimeFile(const QString& name) {
    // Each user has a window of their own: nobody else can hold (or plant)
    // the lock that keeps a user's second window from starting, or listen
    // where the second start hands its files over.
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && IsPrivateFolder(runtime))
        return QFile::decodeName(runtime) + QStringLiteral("/pelmark-") + name;
    const QByteArray own =
        QFile::encodeName(TempPath() + QString("pelmark-%1").arg(CurrentUserId()));
    if (::mkdir(own.constData(), 0700) != 0 && errno != EEXIST) return {};
    // One that was there already (made by another user, or opened to others)
    // is refused, not put right: its owner may be the one waiting on it.
    if (!IsPrivateFolder(own)) return {};
    return QFile::decodeName(own) + '/' + name;
}

QString DefaultInstanceLockPath() {
    return PrivateRuntimeFile(QStringLiteral("QUARNELv1.lock"));
}

SingleInstanceLock::~SingleInstanceLock() {
    Release();
}

void SingleInstanceLock::Release() {
    if (m_fd >= 0) ::close(m_fd);  // closing drops the lock
    m_fd = -1;
}

SingleInstanceLock::Result SingleInstanceLock::Acquire(const QString& path) {
    Release();
    m_nError = 0;
    if (path.isEmpty()) {
        m_nError = ENOENT;  // no private folder for it
        return Result::Unavailable;
    }
    const QByteArray name = QFile::encodeName(path);
    // O_NOFOLLOW: a link in its place must not make us create or open a file elsewhere.
    const int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        m_nError = errno;
        return Result::Unavailable;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(fd);
        if (error == EWOULDBLOCK) return Result::AlreadyRunning;
        m_nError = error;
        return Result::Unavailable;
    }
    m_fd = fd;
    return Result::Acquired;
}

}  // namespace platform
