#pragma once

#include <QString>
#include <atomic>
#include <optional>

#include "markup/markup.h"
#include "recovery/salvage/salvage_result.h"
#include "recovery/write_guard.h"

class JobView;

// The process-running flag: 1 while a Repair or Save job runs. A stop request
// is only ever expressed by setting it back to 0.
class JobControl {
public:
    int IsProcessRunning() const { return m_bProcessRunning.load(std::memory_order_relaxed); }
    void SetProcessRunning(int running) {
        m_bProcessRunning.store(running, std::memory_order_relaxed);
    }
    // Where the scanner looks at every position.
    const std::atomic<int>& RunningFlag() const { return m_bProcessRunning; }
    std::atomic<int>& RunningFlag() { return m_bProcessRunning; }

private:
    std::atomic<int> m_bProcessRunning{0};
};

// Handed to a worker thread: the flag's owner, the view it drives and the
// run's settings. Only inputs: what became of each row is returned by the
// jobs as outcomes (RowOutcome, SaveOutcome).
struct JobParams {
    JobControl* mainWnd = nullptr;
    JobView* view = nullptr;
    // Salvage damaged members, check the package and stand in for what was
    // lost after each repair. The window keeps it in the settings value
    // "CompleteRepairedPackages".
    bool completePackages = true;
    // Salvage writes at most this many bytes per byte of a package (one
    // under 64 KiB counted as 64 KiB); past it the package is told as a zip
    // bomb. The window keeps it in the settings value "BombRatio".
    int64_t mostOutputPerByte = kMostOutputPerByte;
    // How the extraction asks for the room left on the working folder's
    // disk; empty asks the file system itself (tests set their own).
    DiskSpaceQuery diskSpace = {};
};

using JobProc = int (*)(JobParams*);

// Starts `proc` on a detached worker thread of its own; nobody waits for it.
// False when the thread could not be started.
bool StartJobThread(JobProc proc, JobParams* params);

// Log texts shared by both jobs.
extern const QString kFileSeparator;    // 85 asterisks and a line break
extern const QString kJobEndSeparator;  // 64 underscores and two line breaks
extern const QString kSupportMail;

// The user's temporary folder ($TMPDIR, else /tmp) followed by "ImpTmp-" and
// the user id, without a trailing "/". The terminal program points it at a
// private folder of its own.
QString GetWorkingRoot();
void SetWorkingRootOverride(const QString& root);  // empty: back to the default

// The file name of a package path: the text after its last "/" or "\".
QString FileNameOf(const QString& packagePath);

// Empty when the working root may be used; otherwise why not, for the user.
// A root that is a symbolic link or belongs to another user is refused, since
// everything in it is deleted at the next run.
std::optional<Markup> CheckWorkingRoot(const QString& root);

// Deletes every file and sub-folder below `folder`, never following a link,
// and leaves the folder itself. Failures are ignored.
void DeleteFolderContents(const QString& folder);

// DeleteFolderContents and then the folder itself, for a working root or folder.
void RemoveFolderTree(const QString& folder);
