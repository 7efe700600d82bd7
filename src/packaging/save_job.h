#pragma once

#include <QSet>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

#include "markup/markup.h"
#include "packaging/save_outcome.h"
#include "platform/files.h"
#include "platform/name_reservation.h"
#include "recovery/job_control.h"
#include "recovery/package_kind.h"
#include "recovery/row_outcome.h"
#include "recovery/row_runner.h"
#include "recovery/write_guard.h"

// The Save command, first step: refuses with a message while a job runs.
// True when the Save worker may be started.
bool BeginSaveRun(JobParams* params);

// The Save worker: packs the working folder of every repaired row into
// "TORVEX_" + the file's name in the destination folder, copies its pictures
// into a media folder when Extract Media is ticked, and logs each row.
// Returns 1 after a run, 0 when the destination was refused (nothing changed).
// It may run on a worker thread (StartJobThread) or be called directly. It
// runs the rows with one worker (RunSave with a OneWorkerRunner).
int SaveWorker(JobParams* params);

struct SaveRunOptions {
    // Helper threads for each package's packer; below 0, the packer's own default.
    int helperThreads = -1;
    // Remove each row's working area once the row is saved (the terminal
    // program does, so that the removals run on all the workers too).
    bool dropWorkingFolders = false;
};

// What a Save run did: whether the destination was taken and, if it was,
// what became of every row, in row order.
struct SaveRunOutcome {
    bool destinationAccepted = false;
    std::vector<SaveOutcome> rows;
};

// The Save run on `runner`: opens the run, saves the rows the runner starts,
// reports the rest as stopped, closes the run with its closing message.
SaveRunOutcome RunSave(JobParams* params, RowRunner* runner,
                       const SaveRunOptions& options = SaveRunOptions());

// The closing message of a Save run into `destination`: the link to it, and,
// when a repaired file could not be saved, how many were. With the rows'
// repairs at hand (row by row, as `outcomes`), each file saved with a loss
// is named with its summary, read from its ledger.
Markup SaveClosingMessage(const QString& destination, const std::vector<SaveOutcome>& outcomes,
                          const std::vector<std::optional<RowOutcome>>& repairs = {});

// What one Save run has handed out so far: the files given to repair, which
// are never written over, and the names already taken in the destination, so
// two rows with the same file name never overwrite each other.
struct SaveRun {
    QString destination;  // as the view gave it
    QString folder;       // the same, ending with "/"
    std::vector<platform::FileIdentity> inputs;
    // The destination as the run found it: a destination swapped for another
    // folder (or a link to one) while the run goes on takes no more files.
    std::optional<platform::FileIdentity> destinationId;
    // Names that differ only in case are one name there: they are numbered.
    bool ignoresCase = false;
    QSet<QString> takenPackages;  // case-folded where the destination ignores case
    QSet<QString> takenMediaFolders;
    // The package names this run holds against other runs into the same
    // destination, until it ends.
    std::vector<std::shared_ptr<platform::NameReservation>> reservations;
    bool completePackages = true;
    // How the destination's free room is asked (empty: the file system,
    // whatever the working folder's query is).
    DiskSpaceQuery diskSpace;
    // Helper threads for each package's packer; below 0, the packer's own default.
    int helperThreads = -1;
};

// The names one repaired row is saved under.
struct SaveTarget {
    int number = 1;       // 2 and up when an earlier row of the run took the plain names
    QString packageName;  // "TORVEX_x (2).odp"
    QString packagePath;
    QString mediaFolder;
    bool takenElsewhere = false;  // a lower number is held by another run
    std::shared_ptr<platform::NameReservation> reservation;  // none when it could not be had
};

// The steps of a run, for callers and tests that take them one by one.
//
// The opening step: checks the destination (false, after telling the user,
// when it is no folder), puts the view into its saving state, sets the
// running flag and fills `run`.
bool OpenSaveRun(JobParams* params, SaveRun* run);
// Takes the names for repaired row `row`. Rows take their names in row
// order, so numbered names do not depend on which row is saved first.
// `repairedKind` is the kind the row's repair found; without it the kind is
// read from the row's working folder.
SaveTarget ReserveSaveTarget(SaveRun* run, const QString& path, int row,
                             const std::optional<PackageKind>& repairedKind = std::nullopt);
// One row that the stop did not reach: saves it under `target` or, without
// one (the row is not repaired), says it cannot be saved; then the separator.
// Only reads `run`.
SaveOutcome SaveRunRow(JobView* view, int row, const SaveTarget* target, const SaveRun& run);
// A stop: row `firstRow` and every row after it are reported unsaved and unmarked.
void LogRowsNotSaving(JobView* view, int firstRow);
// The closing lines, the idle state, the running flag back to 0, the closing message.
void CloseSaveRun(JobParams* params, const SaveRun& run, const std::vector<SaveOutcome>& outcomes,
                  const std::vector<std::optional<RowOutcome>>& repairs = {});
