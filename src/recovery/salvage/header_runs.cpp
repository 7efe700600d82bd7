/*
 * Walks each run of empty local headers a second time and adds the byte ranges they claim to
 * `claimed`. Within a run, each header claims from its start to the next signature after it, or to
 * the run's end. The next header is then searched for just before where its name and extra field
 * end. Claims are expected in rising order, so `Claim` only ever merges into the last one.
 */
#include "recovery/salvage/header_runs.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/files.h"
#include "recovery/salvage/block_reader.h"
#include "recovery/zip_cursor.h"

namespace {

void Claim(std::vector<ByteRange>* claimed, ByteRange r) {
    if (r.end <= r.begin) return;
    // A range starting inside or right at the end of the last claim extends it: {10,20} then
    // {20,30} gives {10,30}. Any other range starts a new claim.
    if (!claimed->empty() && claimed->back().begin <= r.begin && r.begin <= claimed->back().end) {
        claimed->back().end = std::max(claimed->back().end, r.end);
        return;
    }
    claimed->push_back(r);
}

}  // namespace

void ClaimHeaderRuns(const platform::ReadOnlyFile& file, int64_t length,
                     const std::vector<ByteRange>& runs, const std::function<bool()>& keepRunning,
                     std::vector<ByteRange>* claimed) {
    BlockReader bytes(file, length);
    for (const ByteRange& run : runs) {
        const int64_t end = std::min(run.end, length);
        bytes.Limit(end);
        for (int64_t header = run.begin; header < end;) {
            if (!keepRunning()) return;
            int64_t got = 0;
            const unsigned char* p = bytes.At(header, zip::local::kSize, &got);
            if (got < zip::local::kSize) {
                // Cut by the end of the file, or unreadable: the last of its run.
                Claim(claimed, {header, end});
                break;
            }
            zip::Cursor fields(p + zip::kSignatureBytes, zip::local::kSize - zip::kSignatureBytes);
            const zip::LocalHeaderFields h = zip::ReadLocalHeaderFields(fields);
            const int64_t next = bytes.FindHeader(header + 1);
            Claim(claimed, {header, next >= 0 ? next : end});
            // Clamping to the file length keeps a damaged name length from pushing the data offset
            // far past the file.
            const int64_t extraStart =
                std::min<int64_t>(header + zip::local::kSize + h.nameLength, length);
            const int64_t dataOffset = extraStart + h.extraLength;
            if (dataOffset >= end) break;
            // The walk looked for the next header from three bytes before
            // the data, as a reader moving byte by byte would.
            header = bytes.FindHeader(dataOffset - (zip::kSignatureBytes - 1));
            if (header < 0) break;
        }
    }
}
