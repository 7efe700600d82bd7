#pragma once

#include <QSet>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

#include "recovery/entry_info.h"
#include "recovery/job_control.h"

class JobView;
struct MemberRecords;

// A member kept as found (AsFoundMember): no reading of it is made here.
struct AsFoundNote {
    QString name;  // its member name, "/" between levels
    uint16_t method = 0;
    bool encrypted = false;
    // All its recorded bytes are in the package; false when the file ends
    // inside them, so that what is kept is cut short.
    bool whole = true;
};

// What the extraction of one package tells the repair beyond its result.
struct ExtractionNotes {
    bool cutShort = false;  // a stop ended it before every member was written
    QStringList leftOut;    // members left out for want of room on the disk
    // With the completion switch: members kept as found, in package order.
    std::vector<AsFoundNote> asFound;
};

// Writes every entry of params->view's entry table into `workingFolder`,
// recreating each member's folders, then puts the built-in content document in
// place when needed. Returns 0 when the table is empty (nothing is written),
// 1 otherwise, whatever became of single members. A stop seen between or
// inside members ends it (the member cut short leaves no file) and sets
// notes->cutShort. A member that would bring the working folder's disk below
// its reserve is left out with a red line and named in notes->leftOut.
// `records`, when given, receives the length and CRC-32 of every file written.
int ExtractEntries(const QString& workingFolder, const QString& packagePath, JobParams* params,
                   ExtractionNotes* notes = nullptr, MemberRecords* records = nullptr);

// Creates the folder chain of the member `name` below `workingFolder` and
// replaces `name` by the member's output path. A level that cannot be made is
// reported through `view` (when given) with the system's text. A level too
// long for the file system is shortened (`shortened`, when given, says so).
// Returns 1 when the name holds a folder separator, 0 otherwise.
int CreateEntryFolders(const QString& workingFolder, QString& name, JobView* view);
// The same, skipping the levels in `madeFolders` and adding those it made or
// found (a package's members share their folders).
int CreateEntryFolders(const QString& workingFolder, QString& name, JobView* view,
                       QSet<QString>* madeFolders, bool* shortened = nullptr);

// Writes one member to `outputPath`, read the way its method says (a plain
// copy for a stored member, raw Deflate otherwise); when that reading does not
// give the recorded CRC-32 and the other one does, the other one is written.
// Equal sizes never make a copy by themselves. A member that cannot be read
// (a broken stream, an encrypted member, another method) leaves no file;
// nothing is reported.
void ExtractEntry(const EntryInfo& entry, const QString& workingFolder, const QString& packagePath,
                  const QString& outputPath);
