#include "recovery/salvage/candidate_scan.h"

#include <QThread>
#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <memory>
#include <thread>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/files.h"
#include "recovery/salvage/deflate_bits.h"

namespace {

// The stretches searched, one at a time by each thread.
constexpr int64_t kPiece = int64_t(4) << 20;
// A stop is looked for this often, in bytes passed over.
constexpr int64_t kStopEvery = 64 * 1024;

// The code lengths of the code-length code come as 3-bit fields; a complete
// code has weights (2^(7 - length) for each non-zero length) adding up to
// exactly 128. The table holds the weights of four fields at once.
const std::array<uint16_t, 4096>& FourWeights() {
    static const std::array<uint16_t, 4096> table = [] {
        std::array<uint16_t, 4096> t{};
        for (int v = 0; v < 4096; ++v)
            for (int f = 0; f < 4; ++f) {
                const int length = (v >> (3 * f)) & 7;
                if (length) t[size_t(v)] += uint16_t(128 >> length);
            }
        return t;
    }();
    return table;
}

// The bits that start a fixed block whose first symbol is "<", as read from
// bit 3 on: the fixed code of "<" (0x6C, eight bits) goes in most
// significant bit first.
constexpr unsigned kFixedLessThan = [] {
    unsigned reversed = 0;
    for (int i = 0; i < 8; ++i) reversed |= ((0x6Cu >> (7 - i)) & 1u) << i;
    return reversed;
}();

uint64_t Le64(const unsigned char* p) {
    uint64_t v = 0;
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    std::memcpy(&v, p, sizeof v);
#else
    for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
#endif
    return v;
}

// Whether the code-length code of a dynamic block header at `p` is
// complete; 10 bytes from `p` are read.
inline __attribute__((always_inline)) bool CompleteLengthCode(const unsigned char* p) {
    const int fields = int((Le64(p) >> 13) & 15) + 4;
    const uint64_t lengths = (Le64(p + 2) >> 1) & ((uint64_t(1) << (3 * fields)) - 1);
    const std::array<uint16_t, 4096>& weights = FourWeights();
    return weights[lengths & 0xFFF] + weights[(lengths >> 12) & 0xFFF] +
               weights[(lengths >> 24) & 0xFFF] + weights[(lengths >> 36) & 0xFFF] +
               weights[lengths >> 48] ==
           128;
}

// A look at the first bytes of a position before any table is built: false
// where neither a record, nor a local header (its signature with at most one
// byte wrong), nor a block of a document (a stream whose first byte is "<")
// can start. Most positions of random bytes fail here.
bool MayStartHere(const unsigned char* p, int64_t available) {
    if (available < 10) return true;  // left to the full tests
    const uint64_t w = Le64(p);
    if ((w & 0xFFFF) == 0x4B50 || ((w >> 16) & 0xFFFF) == 0x0403) return true;
    switch ((w >> 1) & 3) {
        case 0:  // stored: LEN and NLEN agree, its first byte is "<"
            return (((w >> 8) ^ (w >> 24)) & 0xFFFF) == 0xFFFF && ((w >> 40) & 0xFF) == '<';
        case 1:
            return ((w >> 3) & 0xFF) == kFixedLessThan;
        case 2:
            // Dynamic: at most 286 literal and 30 distance codes, and a
            // complete code-length code.
            return ((w >> 3) & 31) <= 29 && ((w >> 8) & 31) <= 29 && CompleteLengthCode(p);
        default:
            return false;
    }
}

// The first bytes pass MayStartHere, and a block of a document passes the
// full header check.
bool IsCandidate(const unsigned char* p, int64_t available) {
    if (!MayStartHere(p, available)) return false;
    if (available >= 4 && ((p[0] == 'P' && p[1] == 'K') || (p[2] == 3 && p[3] == 4))) return true;
    return available >= 8 &&
           salvage::CheckBlockHeader(p, size_t(available), 0, 8, '<') != salvage::BlockKind::None;
}

// Adds the candidates among the positions [from, to) of `bytes` (which
// holds `size` bytes, from position `base`) to `out`, in order.
void CandidatesIn(const unsigned char* bytes, int64_t base, int64_t size, int64_t from, int64_t to,
                  std::vector<int64_t>* out) {
    int64_t q = from;
#if defined(__SSE2__)
    // Sixteen positions at a time: the tests on the first two to six bytes
    // for every position at once; the code-length code is read only where
    // a dynamic block header could start (a fifth of random positions).
    const __m128i kPk0 = _mm_set1_epi8('P'), kPk1 = _mm_set1_epi8('K');
    const __m128i kThree = _mm_set1_epi8(3), kFour = _mm_set1_epi8(4);
    const __m128i kAll = _mm_set1_epi8(char(0xFF)), kLess = _mm_set1_epi8('<');
    const __m128i kTypeBits = _mm_set1_epi8(6), kFixedType = _mm_set1_epi8(2);
    const __m128i kDynamicType = _mm_set1_epi8(4), kZero = _mm_setzero_si128();
    const __m128i kHigh = _mm_set1_epi8(char(0xF0)), kDistanceBits = _mm_set1_epi8(0x1E);
    const __m128i kLow5 = _mm_set1_epi8(0x1F), kHigh3 = _mm_set1_epi8(char(0xE0));
    const __m128i kFixedCode = _mm_set1_epi8(char(kFixedLessThan));
    // Lane 15 reads ten bytes from its position.
    for (; q + 16 + 10 <= base + size && q + 16 <= to; q += 16) {
        const unsigned char* p = bytes + (q - base);
        const auto load = [p](int i) {
            return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        };
        const __m128i v0 = load(0), v1 = load(1), v2 = load(2), v3 = load(3), v4 = load(4),
                      v5 = load(5);
        const __m128i pk =
            _mm_or_si128(_mm_and_si128(_mm_cmpeq_epi8(v0, kPk0), _mm_cmpeq_epi8(v1, kPk1)),
                         _mm_and_si128(_mm_cmpeq_epi8(v2, kThree), _mm_cmpeq_epi8(v3, kFour)));
        const __m128i type = _mm_and_si128(v0, kTypeBits);
        const __m128i stored =
            _mm_and_si128(_mm_and_si128(_mm_cmpeq_epi8(type, kZero), _mm_cmpeq_epi8(v5, kLess)),
                          _mm_and_si128(_mm_cmpeq_epi8(_mm_xor_si128(v1, v3), kAll),
                                        _mm_cmpeq_epi8(_mm_xor_si128(v2, v4), kAll)));
        const __m128i firstCode = _mm_or_si128(_mm_and_si128(_mm_srli_epi16(v0, 3), kLow5),
                                               _mm_and_si128(_mm_slli_epi16(v1, 5), kHigh3));
        const __m128i fixed =
            _mm_and_si128(_mm_cmpeq_epi8(type, kFixedType), _mm_cmpeq_epi8(firstCode, kFixedCode));
        // HLIT 30 or 31 has the top four bits of the first byte set; HDIST
        // 30 or 31 has bits 1 to 4 of the second.
        const __m128i dynamic = _mm_andnot_si128(
            _mm_or_si128(_mm_cmpeq_epi8(_mm_and_si128(v0, kHigh), kHigh),
                         _mm_cmpeq_epi8(_mm_and_si128(v1, kDistanceBits), kDistanceBits)),
            _mm_cmpeq_epi8(type, kDynamicType));
        unsigned sure = unsigned(_mm_movemask_epi8(_mm_or_si128(pk, _mm_or_si128(stored, fixed))));
        for (unsigned maybe = unsigned(_mm_movemask_epi8(dynamic)); maybe != 0;
             maybe &= maybe - 1) {
            const int lane = __builtin_ctz(maybe);
            if (CompleteLengthCode(p + lane)) sure |= 1u << lane;
        }
        for (; sure != 0; sure &= sure - 1) {
            const int64_t at = q + __builtin_ctz(sure);
            if (IsCandidate(bytes + (at - base), base + size - at)) out->push_back(at);
        }
    }
#endif
    for (; q < to; ++q)
        if (IsCandidate(bytes + (q - base), base + size - q)) out->push_back(q);
}

}  // namespace

static_assert(kCandidateWindow % kPiece == 0, "a window is a whole number of pieces");

bool FindCandidates(const platform::ReadOnlyFile& file, int64_t begin, int64_t end, int64_t lookEnd,
                    const std::function<bool()>& keepRunning, std::vector<int64_t>* candidates) {
    lookEnd = std::max(lookEnd, end);
    const int64_t pieces = (end - begin + kPiece - 1) / kPiece;
    std::vector<std::vector<int64_t>> found(size_t(std::max<int64_t>(pieces, 0)));
    std::atomic<int64_t> nextPiece{0};
    std::atomic<bool> stop{false};
    const auto work = [&](bool asks) {
        const std::unique_ptr<unsigned char[]> buffer(new unsigned char[size_t(
            std::min(lookEnd - begin, kPiece + kCandidateLookAhead))]);  // filled before it is read
        for (int64_t k; !stop.load(std::memory_order_relaxed) && (k = nextPiece++) < pieces;) {
            const int64_t from = begin + k * kPiece;
            const int64_t to = std::min(end, from + kPiece);
            const int64_t want = std::min(lookEnd, to + kCandidateLookAhead) - from;
            const int64_t got = file.ReadAt(from, buffer.get(), want);
            if (got <= 0) continue;
            const int64_t last = std::min(to, from + got);
            for (int64_t q = from; q < last; q += kStopEvery) {
                if (asks && !keepRunning()) stop = true;
                if (stop.load(std::memory_order_relaxed)) return;
                CandidatesIn(buffer.get(), from, got, q, std::min(last, q + kStopEvery),
                             &found[size_t(k)]);
            }
        }
    };
    const int threads = int(std::min<int64_t>(std::max(1, QThread::idealThreadCount()), pieces));
    std::vector<std::thread> helpers;
    for (int i = 1; i < threads; ++i) helpers.emplace_back(work, false);
    work(true);
    for (std::thread& t : helpers) t.join();
    if (stop) return false;
    for (const std::vector<int64_t>& piece : found)
        candidates->insert(candidates->end(), piece.begin(), piece.end());
    return true;
}
