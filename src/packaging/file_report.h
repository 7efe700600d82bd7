#pragma once

#include <QString>
#include <vector>

#include "packaging/save_outcome.h"
#include "recovery/row_outcome.h"

// What one file came to over its repair and its save, in the words of the
// terminal program's summary: "slides kept: 41; pictures: 1 stood in,
// 1 damaged; members left out: 1", "not repaired", "not saved: ...".
// `save` is null when no Save run reached the file.
QString FileSummary(const RowOutcome& repair, const SaveOutcome* save);

// Whether the file was repaired and its package written.
bool FileSaved(const RowOutcome& repair, const SaveOutcome* save);

// The ledger of a file's members once its save is done: the repair's, with
// what the packer left out and the pictures a stand-in took the place of.
// The summary, the exit status and the report's `lost` list read it.
MemberLedger FileLedger(const RowOutcome& repair, const SaveOutcome& save);

// Whether a saved file lost anything on the way: slides, XML members,
// pictures (stood in, kept damaged, not copied to the media folder) or
// members left out of the package.
bool FileLostSomething(const RowOutcome& repair, const SaveOutcome& save);

// How a whole run ended, for the exit status.
enum class RunResult {
    AllWhole,      // every file was saved, nothing lost
    AllSavedLoss,  // every file was saved, something of some was lost
    SomeNotSaved,  // a file was not repaired or not saved
};
// `saves` is empty, or holds one outcome per row of `repairs`.
RunResult ResultOfRun(const std::vector<RowOutcome>& repairs,
                      const std::vector<SaveOutcome>& saves);
