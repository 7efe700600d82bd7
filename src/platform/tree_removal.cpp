#include "tree_removal.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace platform {

namespace {

// Closes the handles of removed files and folders on up to kMaxClosers
// threads. Closing the last handle is what frees a removed file's blocks,
// and on a file system mounted with online discard each of those frees waits
// for the device; many waits at once cost little more than one. There is one
// closer for the whole program: its threads stay for the next tree, so a run
// that removes a working folder per file starts them once, and the caller
// goes on while the device catches up.
class FinalCloser {
public:
    // Handles given and taken at a time.
    static constexpr size_t kBatch = 16;

    static FinalCloser& Shared() {
        static FinalCloser closer;
        return closer;
    }

    ~FinalCloser() {
        if (ForkedAway()) {
            // The helpers are not in this process: joining them would wait
            // for ever. Their records are let go of unread.
            (void)new std::vector<std::thread>(std::move(m_threads));
            return;
        }
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_ending = true;
        }
        m_work.notify_all();
        for (std::thread& thread : m_threads) thread.join();
        CloseHere();  // whatever no helper took (none could be started)
    }

    // Takes the handles in `fds` (at most kBatch) and empties the list.
    void Close(std::vector<int>* fds) {
        if (fds->empty()) return;
        if (ForkedAway()) {
            for (const int fd : *fds) ::close(fd);
            fds->clear();
            return;
        }
        std::unique_lock<std::mutex> lock(m_mutex);
        m_room.wait(lock, [&] { return m_pending.size() + fds->size() <= kMaxPending; });
        m_pending.insert(m_pending.end(), fds->begin(), fds->end());
        m_given += fds->size();
        fds->clear();
        // A new helper only when the idle ones cannot take it, so a small
        // tree is emptied with one helper.
        const bool closeHere = m_pending.size() > m_idle * kBatch && !StartHelper();
        lock.unlock();
        m_work.notify_one();
        if (closeHere) CloseHere();
    }

    // Returns once every handle given so far is closed.
    void WaitUntilClosed() {
        if (ForkedAway()) return;  // its own handles were closed as they came
        std::unique_lock<std::mutex> lock(m_mutex);
        const uint64_t given = m_given;
        m_closedChanged.wait(lock, [&] { return m_closed >= given; });
    }

private:
    static constexpr size_t kMaxClosers = 16;
    // Handles waiting to be closed; well below any usual limit of open files.
    static constexpr size_t kMaxPending = 256;

    FinalCloser() = default;

    // A child forked from this process has none of the helpers, and its copy
    // of the lock may be held for ever by a helper that was inside it at the
    // fork: the child closes its handles itself and leaves the shared state
    // alone.
    bool ForkedAway() const { return ::getpid() != m_owner; }

    // Under the lock.
    bool StartHelper() {
        if (m_threads.size() >= kMaxClosers) return true;  // the ones there will take it
        try {
            m_threads.emplace_back([this] { Run(); });
            ++m_idle;  // counts as idle until it takes its first handle
            return true;
        } catch (const std::system_error&) {
            return !m_threads.empty();
        }
    }

    void Run() {
        std::unique_lock<std::mutex> lock(m_mutex);
        for (;;) {
            m_work.wait(lock, [this] { return m_ending || !m_pending.empty(); });
            if (m_pending.empty()) return;
            // Several at once, so a tree of many small files is not handed
            // over one wake-up per file.
            int taken[kBatch];
            size_t count = 0;
            while (count < kBatch && !m_pending.empty()) {
                taken[count++] = m_pending.front();
                m_pending.pop_front();
            }
            --m_idle;
            lock.unlock();
            m_room.notify_all();
            for (size_t i = 0; i < count; ++i) ::close(taken[i]);
            lock.lock();
            ++m_idle;
            m_closed += count;
            m_closedChanged.notify_all();
        }
    }

    void CloseHere() {
        std::vector<int> left;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            left.assign(m_pending.begin(), m_pending.end());
            m_pending.clear();
        }
        m_room.notify_all();
        for (const int fd : left) ::close(fd);
        std::lock_guard<std::mutex> lock(m_mutex);
        m_closed += left.size();
        m_closedChanged.notify_all();
    }

    const pid_t m_owner = ::getpid();
    std::mutex m_mutex;
    std::condition_variable m_work;
    std::condition_variable m_room;
    std::condition_variable m_closedChanged;
    std::deque<int> m_pending;
    std::vector<std::thread> m_threads;
    size_t m_idle = 0;      // helpers waiting for a handle
    uint64_t m_given = 0;   // handles given to Close
    uint64_t m_closed = 0;  // handles closed
    bool m_ending = false;
};

bool IsDotOrDotDot(const char* name) {
    return name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0));
}

struct Entry {
    std::string name;
    bool isFolder;
};

// The names in the folder behind `dirFd` (which stays open for the caller).
std::vector<Entry> ListEntries(int dirFd) {
    std::vector<Entry> entries;
    const int listFd = ::openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listFd < 0) return entries;
    DIR* dir = ::fdopendir(listFd);
    if (!dir) {
        ::close(listFd);
        return entries;
    }
    while (const struct dirent* ent = ::readdir(dir)) {
        if (IsDotOrDotDot(ent->d_name)) continue;
        bool isFolder = ent->d_type == DT_DIR;
        struct stat st;
        if (ent->d_type == DT_UNKNOWN &&
            ::fstatat(dirFd, ent->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0)
            isFolder = S_ISDIR(st.st_mode);
        entries.push_back({ent->d_name, isFolder});
    }
    ::closedir(dir);
    return entries;
}

// The handles of removed entries, given to the closer a few at a time.
class HeldHandles {
public:
    explicit HeldHandles(FinalCloser& closer) : m_closer(closer) {
        m_fds.reserve(FinalCloser::kBatch);
    }
    ~HeldHandles() { m_closer.Close(&m_fds); }
    HeldHandles(const HeldHandles&) = delete;
    HeldHandles& operator=(const HeldHandles&) = delete;
    void Add(int fd) {
        m_fds.push_back(fd);
        if (m_fds.size() >= FinalCloser::kBatch) m_closer.Close(&m_fds);
    }

private:
    FinalCloser& m_closer;
    std::vector<int> m_fds;
};

void EmptyFolder(int dirFd, HeldHandles& closer) {
    for (const Entry& entry : ListEntries(dirFd)) {
        const char* name = entry.name.c_str();
        if (entry.isFolder) {
            // O_NOFOLLOW: should a link have taken the folder's place since
            // the listing, it is not opened; it is removed below as a link.
            const int sub = ::openat(dirFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (sub >= 0) {
                EmptyFolder(sub, closer);
                if (::unlinkat(dirFd, name, AT_REMOVEDIR) == 0)
                    closer.Add(sub);
                else
                    ::close(sub);
                continue;
            }
        }
        // O_PATH opens the entry itself (a link stays a link, a device or
        // pipe is not opened at all) only to hold it past the unlink.
        const int held = ::openat(dirFd, name, O_PATH | O_NOFOLLOW | O_CLOEXEC);
        ::unlinkat(dirFd, name, 0);
        if (held >= 0) closer.Add(held);
    }
}

}  // namespace

void EmptyFolderTree(const QString& folder) {
    QByteArray path = QFile::encodeName(folder);
    // A trailing "/" would make the kernel follow a link named by `folder`.
    while (path.size() > 1 && path.endsWith('/')) path.chop(1);
    const int root = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (root < 0) return;
    {
        HeldHandles held(FinalCloser::Shared());
        EmptyFolder(root, held);
    }
    ::close(root);
}

void WaitForFreedBlocks() {
    FinalCloser::Shared().WaitUntilClosed();
}

}  // namespace platform
