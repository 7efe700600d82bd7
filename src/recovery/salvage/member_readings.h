#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "recovery/salvage/partial_inflate.h"

namespace platform {
class ReadOnlyFile;
}

// Reading a member by what its witnesses say and letting the data decide.
//
// A member has up to three witnesses: its local header, the data descriptor
// after its data and its central directory entry. One flipped bit makes one
// of them lie about the method, a size, the CRC-32 or where the data starts;
// the others still tell the truth. A reading (where the data starts, the
// method, how long it is) is taken only when the data then gives a length
// and CRC-32 that a witness recorded: the CRC-32 is what decides.

// What one record says of the member's data.
struct Claim {
    uint16_t method = 0;
    uint32_t crc = 0;
    bool crcKnown = false;
    uint64_t compressedSize = 0;
    uint64_t uncompressedSize = 0;
    bool sizesKnown = false;  // false for a header whose sizes follow the data
};

struct Witnesses {
    std::vector<int64_t> dataOffsets;  // where the data may start, the likeliest first
    std::vector<Claim> claims;
    int64_t end = 0;  // no byte of the member lies at or past this
};

struct Reading {
    int64_t dataOffset = 0;
    uint16_t method = 0;      // 0 stored, 8 Deflate
    int64_t dataBytes = 0;    // the bytes its data takes in the package
    uint64_t size = 0;        // of the member itself
    uint32_t crc = 0;         // as the data gives it (the recorded one after a repair)
    int64_t flippedBit = -1;  // stored: the data bit put right, counted from dataOffset
};

// The first reading under which the data gives a length and CRC-32 the
// witnesses recorded (one of the two may be off by one bit, the lie of a
// witness that stands alone). Stored data whose length was recorded but whose
// CRC-32 differs has its one flipped bit found from the difference: the
// CRC-32 of data of a fixed length is linear in its bits. Nothing when no
// reading checks out or `keepRunning` answers false. With no CRC-32 recorded,
// only a Deflate stream that ends at a descriptor agreeing with it is read.
std::optional<Reading> FindReading(const platform::ReadOnlyFile& file, const Witnesses& witnesses,
                                   const std::function<bool()>& keepRunning);

// The member's bytes under `reading`, to `sink`; false when they could not
// all be read, or do not give the reading's length and CRC-32.
bool WriteReading(const platform::ReadOnlyFile& file, const Reading& reading, const ByteSink& sink,
                  const std::function<bool()>& keepRunning);

// The bit of data of `length` bytes whose flip changes its CRC-32 by
// `difference`, counted from its first bit (least significant bit of each
// byte first); -1 when no single bit does.
int64_t BitOfCrcDifference(uint64_t length, uint32_t difference,
                           const std::function<bool()>& keepRunning);
