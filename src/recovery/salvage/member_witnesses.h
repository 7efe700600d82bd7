#pragma once

#include <QByteArray>
#include <QSet>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "recovery/salvage/central_entries.h"
#include "recovery/salvage/member_readings.h"

struct LocalHeaderRecord;

// The central directory as a second witness of what the walk found.
//
// The walk trusts each local header it meets: a size that lies swallows the
// members after it or ends the walk, a name that lies puts the member under
// another name, a method that lies has it inflated when it is stored. The
// central directory holds its own record of every member; where the local
// header, the descriptor and the central entry disagree, the data decides.

// A member the walk met, and whether the file it was extracted to is the
// member (its length and CRC-32 as recorded).
struct WalkedMember {
    const LocalHeaderRecord* record = nullptr;
    bool whole = false;
    uint64_t size = 0;  // the length and CRC-32 it was checked against, when whole
    uint32_t crc = 0;
};

// What the witnesses settled for one member.
struct SettledMember {
    QByteArray name;  // the name its data chose, "/" between levels
    int64_t headerOffset = 0;
    // How to read it from the package; none when the walked member is whole
    // and only its name lost to the other witness's.
    std::optional<Reading> reading;
    // The walk's record, when the walk met this member; its file is then
    // under the walked name.
    const LocalHeaderRecord* walked = nullptr;
    // Found inside the bytes another header claimed, where the walk moved over it.
    bool inClaim = false;
    // A header that holds nothing, which the walk passed over without a
    // record: the name it spells, under which the extraction made its file.
    QByteArray headerName = QByteArray();
};

// Whether `name` holds a control character or a character no file name may
// hold (\ : < > " | ? *): no producer writes such a name.
bool HoldsWhatNoNameMay(const QByteArray& name);

// Whether `a` and `b` are as long and differ in one bit.
bool OneBitOff(const QByteArray& a, const QByteArray& b);

// The walk's name of a member, "/" between levels.
QByteArray WalkedName(const LocalHeaderRecord& record);

// Bytes lost or put in before a member move its local header, and the
// directory's offset of it no longer points at it; every member after it
// has moved as far, so the move is one fact, not one lie per entry. Each
// entry whose offset points at no local header is moved by the distance
// some other entry's member was found to have moved (the walk met it under
// the entry's name, or its header with that name is a few bytes away),
// where its header (its signature, or its name after the fixed fields) is
// then found, or where a header would start before the file's first byte
// (a package whose first bytes are gone).
void AlignCentralOffsets(const platform::ReadOnlyFile& file, int64_t length,
                         const std::vector<WalkedMember>& walked,
                         std::vector<CentralEntry>* central,
                         const std::function<bool()>& keepRunning);

// Checks the walked members against the central directory's entries and
// reads what the walk missed, cut short or swallowed, and what it read wrong,
// by the witnesses whose account the data bears out. `listedNames` are the
// names the manifest lists: a name the manifest lists beats one it does not.
// Returns only what is to change: members to be read again or renamed.
std::vector<SettledMember> HearWitnesses(const platform::ReadOnlyFile& file, int64_t length,
                                         const std::vector<WalkedMember>& walked,
                                         const std::vector<CentralEntry>& central,
                                         const QSet<QByteArray>& listedNames,
                                         const std::function<bool()>& keepRunning);

// The member whose local header is at `at`, read by its own witnesses: the
// header, and the descriptor its Deflate data ends at. Its data lies before
// `end`; its name is as long as the data's start says. Nothing when no
// reading checks out.
std::optional<SettledMember> ReadByLocalHeader(const platform::ReadOnlyFile& file, int64_t at,
                                               int64_t end,
                                               const std::function<bool()>& keepRunning);

// The name of the two a member keeps when its witnesses disagree and its
// data checks out: a name that is well-formed UTF-8 without control
// characters or characters no file name may hold (\ : < > " | ? *), that
// the manifest lists (or "mimetype" and the manifest's own), and that no
// other member holds beats one that is not; the central directory's name
// keeps a tie: a member whose data checks out against its entry is taken
// under the entry's name, whatever its local header spells ("Object 49"
// read as "Object 69"), unless that name is the worse one.
QByteArray ChooseName(const QByteArray& localName, const QByteArray& centralName,
                      const QSet<QByteArray>& listedNames, const QSet<QByteArray>& otherMembers);
