#include "recovery/salvage/header_runs.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/files.h"
#include "recovery/signature_finder.h"
#include "recovery/zip_cursor.h"

namespace {

constexpr int64_t kBlockBytes = int64_t(1) << 20;

// The bytes of one stretch of the file through one block, read again only
// where a look leaves it.
class BlockReader {
public:
    BlockReader(const platform::ReadOnlyFile& file, int64_t length)
        : m_file(file), m_length(length) {}

    // Bytes are read up to `end` and no further.
    void Limit(int64_t end) {
        m_end = std::min(end, m_length);
        m_start = m_bytes = 0;
    }

    // The bytes from `at` that the block holds, `*got` of them, reading the
    // block again from `at` when it holds fewer than `want` (at most a
    // block); fewer at the limit or where a read fails.
    const unsigned char* At(int64_t at, int64_t want, int64_t* got) {
        *got = 0;
        if (at >= m_end) return nullptr;
        if (at < m_start || at + want > m_start + m_bytes) {
            const int64_t count = std::min(kBlockBytes, m_end - at);
            if (int64_t(m_block.size()) < count) m_block.resize(size_t(count));
            m_start = at;
            m_bytes = std::max<int64_t>(m_file.ReadAt(at, m_block.data(), count), 0);
        }
        *got = std::max<int64_t>(m_start + m_bytes - at, 0);
        return m_block.data() + (at - m_start);
    }

    // The first local header signature that starts at `from` or later and
    // ends by the limit, or -1.
    int64_t FindHeader(int64_t from) {
        for (;;) {
            int64_t got = 0;
            const unsigned char* base = At(from, zip::kSignatureBytes, &got);
            if (got < zip::kSignatureBytes) return -1;
            const unsigned char* last = base + got - zip::kSignatureBytes;  // last window
            for (const unsigned char* p = base; (p = FindPk(p, last + 1)) != nullptr; ++p)
                if (zip::IsSignature(p, zip::RecordKind::LocalHeader)) return from + (p - base);
            from += got - (zip::kSignatureBytes - 1);
        }
    }

private:
    const platform::ReadOnlyFile& m_file;
    const int64_t m_length;
    std::vector<unsigned char> m_block;
    int64_t m_end = 0;
    int64_t m_start = 0;
    int64_t m_bytes = 0;
};

void Claim(std::vector<ByteRange>* claimed, ByteRange r) {
    if (r.end <= r.begin) return;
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
