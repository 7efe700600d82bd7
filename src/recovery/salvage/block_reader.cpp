/*
 * Serves bytes of a file through one reused buffer of at most a megabyte, and scans forward
 * through it for local header signatures.
 */
#include "recovery/salvage/block_reader.h"

#include <algorithm>

#include "platform/files.h"
#include "recovery/signature_finder.h"
#include "recovery/zip_cursor.h"

namespace {

constexpr int64_t kBlockBytes = int64_t(1) << 20;

}  // namespace

// Emptying the block makes the next look read the file again, so no bytes cached beyond the new
// limit are served.
void BlockReader::Limit(int64_t end) {
    m_end = std::min(end, m_length);
    m_start = m_bytes = 0;
}

const unsigned char* BlockReader::At(int64_t at, int64_t want, int64_t* got) {
    *got = 0;
    if (at >= m_end) return nullptr;
    if (at < m_start || at + want > m_start + m_bytes) {
        const int64_t count = std::min(kBlockBytes, m_end - at);
        if (int64_t(m_block.size()) < count) m_block.resize(size_t(count));
        m_start = at;
        // A failed read leaves the block empty, so got comes out zero.
        m_bytes = std::max<int64_t>(m_file.ReadAt(at, m_block.data(), count), 0);
    }
    *got = std::max<int64_t>(m_start + m_bytes - at, 0);
    return m_block.data() + (at - m_start);
}

int64_t BlockReader::FindHeader(int64_t from) {
    for (;;) {
        int64_t got = 0;
        const unsigned char* base = At(from, zip::kSignatureBytes, &got);
        if (got < zip::kSignatureBytes) return -1;
        const unsigned char* last = base + got - zip::kSignatureBytes;  // last window
        for (const unsigned char* p = base; (p = FindPk(p, last + 1)) != nullptr; ++p)
            if (zip::IsSignature(p, zip::RecordKind::LocalHeader)) return from + (p - base);
        // Stepping back by one byte less than a signature lets a signature cut by the block's end
        // be read whole next time.
        from += got - (zip::kSignatureBytes - 1);
    }
}
