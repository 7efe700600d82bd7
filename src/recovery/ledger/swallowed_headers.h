#pragma once

// Local headers inside the bytes another member claims: a member whose
// size took a hit claims the members after it, which the walk then never
// meets. Their names are witnesses all the same.

#include <QString>
#include <cstdint>
#include <vector>

#include "recovery/salvage/byte_range.h"

namespace platform {
class ReadOnlyFile;
}

struct SwallowedHeader {
    int64_t headerOffset = 0;
    QString name;  // as stored, one character per byte, "/" between levels
    uint16_t flags = 0;
    uint32_t crc = 0;
    uint32_t uncompressedSize = 0;
};

// The local headers inside each of `claims` (a member's data as its header
// claims it, when its bytes did not check out) whose claim does not end
// where a record starts, as the claim of a size that took a hit would not.
// Each byte of the file is read at most once, however the claims overlap.
// A header counts when its name is plausible (printable, not too long) and
// it fits the file.
std::vector<SwallowedHeader> HeadersInsideClaims(const platform::ReadOnlyFile& file,
                                                 std::vector<ByteRange> claims);
