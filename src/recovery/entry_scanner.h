#pragma once

#include <QString>
#include <cstddef>
#include <functional>
#include <vector>

#include "recovery/entry_info.h"
#include "recovery/job_control.h"
#include "recovery/local_header_record.h"

namespace platform {
class ReadOnlyFile;
}

// The scanner reads the package through a block of its own of this size.
constexpr size_t kScanBlockSize = size_t(1) << 20;

// The walk behind WalkEntries: every local header it meets goes to
// `onHeader`, in file order, with the same positions examined. Returns
// false when `keepRunning` ended it, true when it reached the end. With
// `end`, what it saw of the end of the file goes there. With `complete` (the
// completion switch), a name keeps its bytes after a zero byte (cut there,
// "Pictures/a.png" + zero + ".exe" would be written over the picture of that
// name), and members the package records beyond the specified walk are kept
// too: one in any method written with its sizes in a descriptor after its
// data, an empty member and a folder entry.
bool WalkLocalHeaders(const platform::ReadOnlyFile& file, const std::function<bool()>& keepRunning,
                      const std::function<void(const LocalHeaderRecord&)>& onHeader,
                      size_t blockSize = kScanBlockSize, WalkEnd* end = nullptr,
                      bool complete = false);

// Walks the bytes of `file` for zip local headers, the way a damaged package
// has to be read: every byte position is a candidate, the central directory is
// never trusted. Each member worth extracting is handed to `onEntry` in file
// order. `keepRunning` is asked before every block and every candidate search;
// when it answers false the walk ends at once with what was found so far.
// Returns false when it was ended that way, true when it reached the end.
bool WalkEntries(const platform::ReadOnlyFile& file, const std::function<bool()>& keepRunning,
                 const std::function<void(const EntryInfo&)>& onEntry,
                 size_t blockSize = kScanBlockSize);

struct MemberRecords;

// Scans one package into the entry table of params->view and logs the open,
// extracted and closed lines. Returns 1 when the package could be opened
// (whether or not anything was found, and even after a stop), 0 otherwise, in
// which case the system's text has been shown through the message call.
// `cutShort`, when given, says whether a stop ended the walk; `records`, when
// given, receives every local header met and what was seen of the end.
// `readError` gets the errno of the first read that failed (damaged media),
// or 0; the walk went on past what could not be read.
int ScanPackage(const QString& packagePath, JobParams* params, bool* cutShort = nullptr,
                MemberRecords* records = nullptr, int* readError = nullptr);
