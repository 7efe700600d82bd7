#include "name_reservation.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <cerrno>
#include <optional>

#include "files.h"
#include "output_files.h"

namespace platform {

namespace {

QByteArray FolderOf(const QByteArray& path) {
    const int slash = path.lastIndexOf('/');
    return slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : path.left(slash);
}

// A locked empty file under a short name of its own in `folder`.
int CreateLockedFile(const QByteArray& folder, QByteArray* path) {
    int error = 0;
    // Locked from the moment it is made, so that no run reclaims it.
    const std::optional<QString> made =
        CreateTempFileIn(QFile::decodeName(folder), &error, OnAbandon::Remove);
    if (!made) {
        errno = error;
        return -1;
    }
    *path = QFile::encodeName(*made);
    const int fd = TakeTempLock(*made);
    ForgetOnAbandon(*made);  // the caller removes the name at once
    if (fd < 0) {
        ::unlink(path->constData());
        errno = EBADF;
        return -1;
    }
    return fd;
}

bool SameFile(int fd, const QByteArray& path) {
    struct stat a, b;
    return ::fstat(fd, &a) == 0 && ::lstat(path.constData(), &b) == 0 && a.st_dev == b.st_dev &&
           a.st_ino == b.st_ino;
}

}  // namespace

NameReservation::~NameReservation() {
    GiveUp();
    if (m_fd >= 0) ::close(m_fd);
    if (m_next >= 0) ::close(m_next);
}

int NameReservation::Reserve(const QString& path) {
    m_path = QFile::encodeName(path);
    const NewNameGuard guard;
    if (guard.Refused()) return ECANCELED;
    for (int attempt = 0; attempt < 8; ++attempt) {
        QByteArray temp;
        const int fd = CreateLockedFile(FolderOf(m_path), &temp);
        if (fd < 0) return errno;
        // Appears under the name locked, and only if the name is free.
        const int linked = ::link(temp.constData(), m_path.constData()) == 0 ? 0 : errno;
        ::unlink(temp.constData());
        if (linked == 0) {
            m_fd = fd;
            m_empty = true;
            RemoveOnAbandon(path);
            return 0;
        }
        ::close(fd);
        if (linked != EEXIST) return linked;
        if (const int refused = CheckReplaceable(path)) return refused;
        const int old = ::open(m_path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (old < 0) {
            if (errno == ENOENT) continue;  // gone in the meantime
            return errno;
        }
        if (::flock(old, LOCK_EX | LOCK_NB) != 0) {
            ::close(old);
            return kNameInUse;
        }
        if (SameFile(old, m_path)) {
            m_fd = old;  // an earlier run's file: it stays until ours replaces it
            return 0;
        }
        ::close(old);
    }
    return EEXIST;
}

void NameReservation::HandOver(const QString& tempPath) {
    if (m_next >= 0) ::close(m_next);
    // Locked since it was made, when it is one of ours: the lock is kept.
    m_next = TakeTempLock(tempPath);
    if (m_next >= 0) return;
    m_next = ::open(QFile::encodeName(tempPath).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (m_next >= 0) ::flock(m_next, LOCK_EX);
}

void NameReservation::Placed() {
    if (m_next < 0) return;
    if (m_fd >= 0) ::close(m_fd);
    m_fd = m_next;
    m_next = -1;
    m_empty = false;
}

void NameReservation::GiveUp() {
    if (!m_empty || m_fd < 0) return;
    m_empty = false;
    // Only while the name still holds our empty file.
    struct stat st;
    if (SameFile(m_fd, m_path) && ::fstat(m_fd, &st) == 0 && st.st_size == 0)
        ::unlink(m_path.constData());
    ForgetOnAbandon(QFile::decodeName(m_path));
}

}  // namespace platform
