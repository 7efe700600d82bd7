#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "recovery/salvage/byte_range.h"

namespace platform {
class ReadOnlyFile;
}

// The bytes the local headers that hold nothing claim, added to `claimed`.
// Each of `runs` starts at a header the walk met and holds the headers it
// met after it without moving over data (`MemberRecords::emptyHeaders`):
// they are found again in its bytes as the walk found them, the next one
// from where the name and extra field of the one before end. Each claims
// its bytes up to the first signature after it, since a header whose fields
// took a hit may reach into a header the walk never met. Claims that touch
// are merged.
void ClaimHeaderRuns(const platform::ReadOnlyFile& file, int64_t length,
                     const std::vector<ByteRange>& runs, const std::function<bool()>& keepRunning,
                     std::vector<ByteRange>* claimed);
