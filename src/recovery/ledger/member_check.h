#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <vector>

class MemberLedger;
struct MemberRecords;
struct CentralEntry;
struct SalvageResult;
struct CompletionResult;

// The steps of a repair tell the ledger what they did; the check against
// the witnesses then has the last word on every member a witness names.

// What salvage did, member by member (the completion switch on).
void RecordSalvage(const SalvageResult& salvage, MemberLedger* ledger);

// Members the extraction left out for want of room ("name" or "name: why").
void RecordLeftOut(const QStringList& leftOut, const QString& why, MemberLedger* ledger);

// What completing the package did: stand-in pictures, the manifest rebuilt
// or brought in line with the members.
void RecordCompletion(const CompletionResult& completion, MemberLedger* ledger);

// Checks, reading only, every member a witness names (the local headers the
// scan met, the central directory `central`, the manifest in `folder`) against the
// file `folder` holds for it: whole when its length and CRC-32 are what a
// witness recorded. A member a step already settled keeps its fate where
// the bytes bear it out; one that does not check out and that no step
// accounted for is kept damaged, and one with no file is lost. `moved`
// maps a member's path below the folder to the path its file was kept at
// instead (a name too long, a file with a folder's name). `complete` is the
// completion switch, under which a Unicode path field names a member.
void CheckAgainstWitnesses(const QString& packagePath, const QString& folder,
                           const MemberRecords& records, const std::vector<CentralEntry>& central,
                           const QHash<QString, QString>& moved, bool complete,
                           MemberLedger* ledger);
