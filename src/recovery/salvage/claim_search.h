#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "recovery/salvage/member_witnesses.h"

struct LocalHeaderRecord;

// Checking the bytes a local header claims.
//
// The walk moves over the data each header claims, so that headers inside
// stored data are not taken for members. A claim that lies (a size a bit
// off, a descriptor whose size lies, a zip64 marker without its field) runs
// past the end of the file or over the members after it, and the walk never
// meets them. Such a claim is searched: a local header in it whose data
// checks out by its own witnesses is a member, and the lying member is read
// by the reading its data bears out (its Deflate stream's own end, the
// descriptor after it, or the next good header).

// A header the walk met, and where the next header it met starts (the end
// of the file after the last).
struct WalkedClaim {
    const LocalHeaderRecord* record = nullptr;
    int64_t next = 0;
};

// Where the bytes the walk moved over for `record` end (past the end of
// the file when the claim runs past it).
int64_t ClaimEnd(const LocalHeaderRecord& record);

// Whether the claim ends where a record starts: the next header the walk
// met, the descriptor before it, the central directory or the end of the
// file. `peek` reads the four bytes at a position (false when it cannot);
// it is asked only when the walk's own records do not tell.
bool ClaimHolds(const WalkedClaim& claim, int64_t length,
                const std::function<bool(int64_t, unsigned char*)>& peek);

// The members inside the claims of `doubtful` (claims that do not hold),
// and the lying members read anew. `walked` tells which walked members were
// whole; `settled` is what the other witnesses settled already (their
// readings say where those members end, and they are not read again). A
// member found under the name of one already whole or settled is left out.
std::vector<SettledMember> SearchClaims(const platform::ReadOnlyFile& file, int64_t length,
                                        const std::vector<WalkedClaim>& doubtful,
                                        const std::vector<WalkedMember>& walked,
                                        const std::vector<SettledMember>& settled,
                                        const std::function<bool()>& keepRunning);
