#pragma once

#include <QString>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "read_blocks.h"

namespace platform {

// A stretch of a file whose reads fail with `error`, as on damaged media.
struct ReadFault {
    int64_t begin = 0;
    int64_t end = 0;
    int error = 0;
};

// A file opened for reading only. Linux has no share modes, so unlike the
// Windows original another program may keep writing while we read.
class ReadOnlyFile {
public:
    ReadOnlyFile() = default;
    ~ReadOnlyFile();
    ReadOnlyFile(const ReadOnlyFile&) = delete;
    ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

    // Returns 0 on success, otherwise the errno value. Folders are refused (EISDIR).
    int Open(const QString& path);
    void Close();
    bool IsOpen() const { return m_fd >= 0; }

    int64_t Size() const;
    // Reads up to `count` bytes at `offset`; returns the bytes read (0 at the end, -1 on error).
    // A read that fails after some bytes returns those; the next one fails.
    int64_t ReadAt(int64_t offset, void* buffer, int64_t count) const;

    // The first read that failed since Open (damaged media give EIO): its
    // errno and the offset it failed at; error 0 when none did.
    struct ReadFailure {
        int error = 0;
        int64_t offset = -1;
    };
    const ReadFailure& FirstReadFailure() const { return m_failure; }

    // At most `bytes` are read from now on, by all threads together: a read
    // past them reads nothing, as at the end of the file. A negative count
    // lifts the limit.
    void LimitReads(int64_t bytes);
    // Whether a read was cut short by the limit since it was set.
    bool ReadsRanOut() const { return m_readsRanOut.load(std::memory_order_relaxed); }

private:
    // ReadAt once the limit has had its say.
    int64_t ReadWithin(int64_t offset, void* buffer, int64_t count) const;

    int m_fd = -1;
    mutable ReadFailure m_failure;
    int64_t m_readLimit = -1;
    mutable std::atomic<int64_t> m_bytesRead{0};
    mutable std::atomic<bool> m_readsRanOut{false};
    std::shared_ptr<const std::vector<ReadFault>> m_faults;  // reads made to fail, for tests
    mutable ReadBlocks m_blocks;                             // small reads, served from a block
};

// Makes every read of the file at `path` (as opened from then on) that
// reaches into one of `faults` fail there; an empty list ends it. This is
// how the tests meet unreadable media, which no test machine has.
void InjectReadFaults(const QString& path, const std::vector<ReadFault>& faults);

// Why an existing entry is not replaced by a new file, as error numbers of
// this program's own (beyond the system's; ErrorText has words for them).
// A new file is put in place of a regular file of ours with one name only:
// writing over any other would reach a file that lives on under another
// name, or one that is not ours.
enum ReplaceRefusal : int {
    kRefusedSymLink = 0x10001,
    kRefusedHardLink,
    kRefusedNotOwned,
    kRefusedNotFile,
};
// 0 when `path` names nothing or an entry that may be replaced, else the refusal.
int CheckReplaceable(const QString& path);

// A file created anew for writing: it never opens what is there. An entry of
// that name is first removed, after CheckReplaceable lets it.
class WriteFile {
public:
    WriteFile() = default;
    ~WriteFile();
    WriteFile(const WriteFile&) = delete;
    WriteFile& operator=(const WriteFile&) = delete;

    int Create(const QString& path);  // 0 or errno
    void Close();
    bool IsOpen() const { return m_fd >= 0; }
    // Writes all bytes unless the system refuses; returns the bytes written.
    int64_t Write(const void* data, int64_t count);
    int64_t WriteAt(int64_t offset, const void* data, int64_t count);

private:
    int m_fd = -1;
};

// From the moment a run is abandoned, no new file or folder is made (creating
// one fails with ECANCELED), so what is being removed stays removed.
// RefuseNewFiles returns only once every name being made on another thread
// (under a NewNameGuard) is there, so nothing appears after it.
void RefuseNewFiles();
bool NewFilesRefused();

// Held around the making of one new name (a file, a folder, a link) and of
// what must go with it, so that RefuseNewFiles waits for it.
class NewNameGuard {
public:
    NewNameGuard();
    ~NewNameGuard();
    NewNameGuard(const NewNameGuard&) = delete;
    NewNameGuard& operator=(const NewNameGuard&) = delete;
    // Whether new names are refused: then nothing may be made.
    bool Refused() const { return NewFilesRefused(); }
};

// Puts `path` on the list DeleteAbandonedTempFiles removes, or takes it off.
void RemoveOnAbandon(const QString& path);
void ForgetOnAbandon(const QString& path);

bool FileExists(const QString& path);  // an existing regular file

// Which file a path names, links followed: two paths name the same file
// exactly when device and inode agree, whatever their spelling or case.
struct FileIdentity {
    uint64_t device = 0;
    uint64_t inode = 0;
    bool operator==(const FileIdentity& other) const {
        return device == other.device && inode == other.inode;
    }
};
std::optional<FileIdentity> IdentityOf(const QString& path);

// What kind of thing a path names, links followed.
enum class PathKind { Missing, RegularFile, Folder, Other };
PathKind KindOf(const QString& path, int* error = nullptr);
bool DeleteFile(const QString& path);

// Creates an empty file named prefix + four hex digits + ".TMP" in `folder`
// (which ends with "/"), never reusing a name that exists. Returns its path.
std::optional<QString> CreateUniqueTempFile(const QString& folder, const QString& prefix);

}  // namespace platform
