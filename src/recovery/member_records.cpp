#include "recovery/member_records.h"

#include <algorithm>

#include "recovery/zip_format.h"

namespace {

// The header's own bytes, from its signature to its data, never past the
// end of the file.
ByteRange HeaderStretch(const LocalHeaderRecord& h, int64_t length) {
    const int64_t dataOffset = int64_t(std::min<uint64_t>(h.entry.dataOffset, uint64_t(length)));
    return {h.headerOffset, std::max(dataOffset, h.headerOffset)};
}

}  // namespace

void MemberRecords::AddHeader(const LocalHeaderRecord& header) {
    const int64_t length = end.fileLength >= 0 ? end.fileLength : INT64_MAX;
    // The walk went on from where this header's data starts: the next header
    // it met from there, when it touches the last stretch, joins it. After a
    // header with data the walk went on past the data, so no header touches
    // a stretch before it.
    const auto addEmpty = [this, length](const LocalHeaderRecord& h) {
        const ByteRange r = HeaderStretch(h, length);
        if (!emptyHeaders.empty() && r.begin <= emptyHeaders.back().end)
            emptyHeaders.back().end = std::max(emptyHeaders.back().end, r.end);
        else
            emptyHeaders.push_back(r);
    };
    if (!headers.empty() && headers.back().nextHeaderOffset < 0) {
        LocalHeaderRecord& previous = headers.back();
        previous.nextHeaderOffset = header.headerOffset;
        // A Deflate member without sizes holds the bytes up to this header;
        // with none before it, it holds nothing.
        if (!previous.kept && previous.entry.compressedSize == 0 &&
            int64_t(previous.entry.dataOffset) >= header.headerOffset) {
            const LocalHeaderRecord empty = previous;
            headers.pop_back();
            addEmpty(empty);
        }
    }
    // A header whose data the walk moved over is kept even when its member
    // is not: its claim may lie.
    // So is one whose sizes follow its data, whatever its method says: a
    // method one bit off Deflate leaves it without its descriptor.
    const bool sizesFollow = (header.flags & zip::kFlagSizesFollow) != 0;
    // A folder entry or an empty member the scan kept (the completion
    // switch) holds nothing but its header's own bytes.
    const bool keptEmpty = header.kept && header.entry.compressedSize == 0 &&
                           header.entry.uncompressedSize == 0 &&
                           header.method != zip::kMethodDeflated && !sizesFollow;
    if (!keptEmpty && (header.kept || header.method == zip::kMethodDeflated ||
                       header.entry.compressedSize != 0 || sizesFollow)) {
        headers.push_back(header);
        headers.back().nextHeaderOffset = -1;
    } else {
        addEmpty(header);
    }
}

void MemberRecords::Clear() {
    headers.clear();
    emptyHeaders.clear();
    noMember.clear();
    leftOut.clear();
}
