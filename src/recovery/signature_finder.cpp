#include "recovery/signature_finder.h"

#include <algorithm>
#include <cstring>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "platform/files.h"
#include "recovery/local_header_record.h"

// Every signature starts with "PK"; in other bytes the pair turns up about
// once in 64 KiB, where a single 'P' turns up every few hundred bytes.
const unsigned char* FindPk(const unsigned char* p, const unsigned char* end) {
#ifdef __SSE2__
    // Sixty-four places at a time; `p + 64` is read at most, which is `end`.
    const __m128i pee = _mm_set1_epi8('P'), kay = _mm_set1_epi8('K');
    const auto pairs = [pee, kay](const unsigned char* at) {
        const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
        const __m128i second = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 1));
        return _mm_and_si128(_mm_cmpeq_epi8(first, pee), _mm_cmpeq_epi8(second, kay));
    };
    for (; end - p >= 64; p += 64) {
        const __m128i a = pairs(p), b = pairs(p + 16), c = pairs(p + 32), d = pairs(p + 48);
        if (_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(a, b), _mm_or_si128(c, d))) == 0) continue;
        const uint64_t mask = uint64_t(unsigned(_mm_movemask_epi8(a))) |
                              uint64_t(unsigned(_mm_movemask_epi8(b))) << 16 |
                              uint64_t(unsigned(_mm_movemask_epi8(c))) << 32 |
                              uint64_t(unsigned(_mm_movemask_epi8(d))) << 48;
        return p + __builtin_ctzll(mask);
    }
#endif
    for (; p < end; ++p) {
        p = static_cast<const unsigned char*>(std::memchr(p, 'P', size_t(end - p)));
        if (!p) return nullptr;
        if (p[1] == 'K') return p;
    }
    return nullptr;
}

namespace {

// Unreadable stretches are stepped over in pieces of this size, a page and
// a multiple of every sector size.
constexpr int64_t kUnreadablePiece = 4096;

}  // namespace

SignatureFinder::SignatureFinder(const platform::ReadOnlyFile& file, int64_t length,
                                 size_t blockSize, const std::function<bool()>& keepRunning)
    : m_file(file),
      m_length(length),
      m_blockSize(std::max<int64_t>(int64_t(blockSize), zip::kSignatureBytes)),
      m_keepRunning(keepRunning) {}

SignatureFound SignatureFinder::Next(int64_t from, bool descriptorsToo, int64_t* at) {
    for (;;) {
        if (!m_keepRunning()) return SignatureFound::Stopped;
        if (from + zip::kSignatureBytes > m_length) return SignatureFound::Nothing;
        if (from < m_blockStart || from + zip::kSignatureBytes > m_blockStart + m_blockBytes) {
            if (!Load(from)) return SignatureFound::Nothing;
        }
        const unsigned char* base = m_block.get();
        const int64_t last = m_blockBytes - zip::kSignatureBytes;  // last window inside the block
        int64_t i = from - m_blockStart;
        while (i <= last) {
            const unsigned char* p = FindPk(base + i, base + last + 1);
            if (!p) break;
            i = p - base;
            if (zip::IsSignature(base + i, zip::RecordKind::LocalHeader)) {
                *at = m_blockStart + i;
                return SignatureFound::Header;
            }
            if (descriptorsToo && zip::IsSignature(base + i, zip::RecordKind::Descriptor)) {
                *at = m_blockStart + i;
                return SignatureFound::Descriptor;
            }
            ++i;
        }
        from = m_blockStart + last + 1;
    }
}

void SignatureFinder::TakeTail(int64_t from, WalkEnd* end) const {
    from = std::clamp<int64_t>(from, 0, m_length);
    const int64_t want = m_length - from;
    if (want > m_blockSize) return;
    std::vector<unsigned char> bytes;
    if (m_blockStart <= from && m_blockStart + m_blockBytes == m_length) {
        const unsigned char* held = m_block.get() + (from - m_blockStart);
        bytes.assign(held, held + want);
    } else {
        bytes.resize(static_cast<size_t>(want));
        if (want > 0 && m_file.ReadAt(from, bytes.data(), want) != want) return;
    }
    end->tailOffset = from;
    end->tail = std::move(bytes);
}

bool SignatureFinder::Load(int64_t from) {
    const int64_t want = std::min(m_blockSize, m_length - from);
    // The read fills what is looked at: the block is never cleared first,
    // which for a small package cost more than the whole search.
    if (m_blockCapacity < want) {
        m_block.reset(new unsigned char[size_t(want)]);
        m_blockCapacity = want;
    }
    int64_t got = std::max<int64_t>(m_file.ReadAt(from, m_block.get(), want), 0);
    // A read that fails inside the file (damaged media) is not its end: the
    // rest is read in small pieces, and a piece that cannot be read counts
    // as zeros, which hold no signature, so the search goes on past it.
    while (got < want) {
        const int64_t at = from + got;
        const int64_t piece = std::min(kUnreadablePiece - at % kUnreadablePiece, want - got);
        const int64_t n = m_file.ReadAt(at, m_block.get() + got, piece);
        if (n == 0) break;  // the file is shorter than it was
        if (n < 0) {
            std::memset(m_block.get() + got, 0, size_t(piece));
            m_unreadableBytes += piece;
            got += piece;
        } else {
            got += n;
        }
    }
    m_blockStart = from;
    m_blockBytes = got;
    return m_blockBytes >= zip::kSignatureBytes;
}
