#pragma once

#include <QString>
#include <QStringList>

namespace platform {

// A private working folder of this process: `prefix`, the process id, "-"
// and six random characters, made with mode 0700 in `parent`. A lock file
// inside is locked for as long as the process lives, so a later run can tell
// a folder whose owner is gone (killed, or the machine went down) from one
// in use. Unlike a folder of QTemporaryDir, it is never removed by this
// object: the owner removes it, or a later run does.
class OwnedWorkFolder {
public:
    OwnedWorkFolder() = default;
    ~OwnedWorkFolder();
    OwnedWorkFolder(const OwnedWorkFolder&) = delete;
    OwnedWorkFolder& operator=(const OwnedWorkFolder&) = delete;

    // 0, or the errno value.
    int Create(const QString& parent, const QString& prefix);
    // Marks the folder as kept for the user: no later run removes it. 0 or errno.
    int Keep();
    QString Path() const { return m_path; }

private:
    QString m_path;
    int m_lock = -1;
};

// Removes the folders in `parent` that OwnedWorkFolder made with `prefix`
// for processes that are gone: only folders of this user, never through a
// link, never one whose lock is held or whose process id is in use, and
// never one marked as kept. Returns the paths removed.
QStringList RemoveAbandonedWorkFolders(const QString& parent, const QString& prefix);

// The lock file's name inside each folder, and the mark of one kept.
extern const char kWorkFolderLockName[];
extern const char kWorkFolderKeptName[];

}  // namespace platform
