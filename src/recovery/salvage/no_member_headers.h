#pragma once

#include <QSet>
#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

struct MemberRecords;
struct CentralEntry;

// Local headers that are no member of the package.
//
// A whole central directory is the package's own index. A local header it
// names neither by its place nor by its name, whose claimed bytes are other
// members (each named by that directory at its place and whole: its data
// gives the length and CRC-32 the directory recorded), back to back from
// the header's data on, to the end of the claim or to the directory itself
// (a claim may run on into the directory, never past it), holds nothing of
// its own: what the walk made of it is the bytes of those members. Such
// headers are found by where they start. A member the directory names, or
// a header whose claim holds a byte that is no such member's, is not one.
//
// `central` is the directory's entries as read from the package; the file
// is opened only when some header the walk kept is one the directory does
// not name. Each member is read once at most, and all of them together no
// more than twice the file's length; past that, or when `keepRunning`
// answers false, the headers left are not taken for headers of no member.
QSet<int64_t> HeadersOfNoMember(const QString& packagePath, const MemberRecords& records,
                                const std::vector<CentralEntry>& central,
                                const std::function<bool()>& keepRunning);
