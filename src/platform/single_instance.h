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

// The window program's lock file: in $XDG_RUNTIME_DIR when that is a private
// folder of the user's, else in a private folder "pelmark-<uid>" (mode 0700)
// in the temporary folder. Empty when neither can be had.
QString DefaultInstanceLockPath();

}  // namespace platform
