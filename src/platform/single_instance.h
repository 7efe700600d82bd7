#pragma once

#include <QString>

namespace platform {

// One running copy of the program per user: an advisory lock on a file in
// the user's own runtime folder. The lock lives as long as this object (and
// goes with the process, however it ends).
class SingleInstanceLock {
public:
    enum class Result {
        Acquired,        // this is the only copy
        AlreadyRunning,  // another process holds the lock
        Unavailable,     // the lock file could not be used; the check cannot be made
    };

    SingleInstanceLock() = default;
    ~SingleInstanceLock();
    SingleInstanceLock(const SingleInstanceLock&) = delete;
    SingleInstanceLock& operator=(const SingleInstanceLock&) = delete;

    // Tries to take the lock on `path` without waiting.
    Result Acquire(const QString& path);
    // The errno value behind Unavailable.
    int Error() const { return m_nError; }
    void Release();

private:
    int m_fd = -1;
    int m_nError = 0;
};

// A file named `name` of the window program's own in a folder only this user
// can reach: $XDG_RUNTIME_DIR (as "pelmark-" + `name`) when that is a private
// folder of the user's, else a folder "pelmark-<uid>" in the temporary folder,
// made with mode 0700 and used only while it is the user's own, not a link,
// and closed to others. Empty when neither can be had.
QString PrivateRuntimeFile(const QString& name);

// The window program's lock file, in the private folder above.
QString DefaultInstanceLockPath();

}  // namespace platform
