#include "recovery/slide_counter.h"

#include <algorithm>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

constexpr char kTag[] = "<draw:page";

bool EndsName(char c) {
    return c == ' ' || c == '>' || c == '/' || c == '\t' || c == '\n' || c == '\r';
}

}  // namespace

void SlideCounter::Feed(const char* data, size_t count) {
    if (count == 0) return;
    // Tags that start in the carried bytes and whose next byte is now here:
    // they are counted once, as they then start before the new carry.
    char joined[2 * kTagBytes];
    const size_t head = std::min<size_t>(count, kTagBytes);
    std::memcpy(joined, m_carry, size_t(m_carried));
    std::memcpy(joined + m_carried, data, head);
    const size_t joinedBytes = size_t(m_carried) + head;
    for (size_t at = 0; at < size_t(m_carried) && at + kTagBytes < joinedBytes; ++at)
        if (std::memcmp(joined + at, kTag, kTagBytes) == 0 && EndsName(joined[at + kTagBytes]))
            ++m_count;

    // Tags inside this piece whose next byte is in it too; the ones that
    // start in its last bytes wait in the carry.
    if (count > size_t(kTagBytes)) {
        const char* const waiting = data + count - kTagBytes;
        const char* p = data;
#ifdef __SSE2__
        // Sixteen places at a time: only where "<d" and, five bytes on,
        // a "p" meet is the tag compared.
        const __m128i less = _mm_set1_epi8('<'), dee = _mm_set1_epi8('d'), pee = _mm_set1_epi8('p');
        for (; p + 16 <= waiting; p += 16) {
            const auto at = [p](int shift) {
                return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + shift));
            };
            const __m128i hits = _mm_and_si128(
                _mm_and_si128(_mm_cmpeq_epi8(at(0), less), _mm_cmpeq_epi8(at(1), dee)),
                _mm_cmpeq_epi8(at(6), pee));
            for (unsigned mask = unsigned(_mm_movemask_epi8(hits)); mask != 0; mask &= mask - 1) {
                const char* tag = p + __builtin_ctz(mask);
                if (std::memcmp(tag, kTag, kTagBytes) == 0 && EndsName(tag[kTagBytes])) ++m_count;
            }
        }
#endif
        while (p < waiting) {
            const auto* lt = static_cast<const char*>(std::memchr(p, '<', size_t(waiting - p)));
            if (!lt) break;
            if (std::memcmp(lt, kTag, kTagBytes) == 0 && EndsName(lt[kTagBytes])) ++m_count;
            p = lt + 1;
        }
    }

    // The last bytes of the whole stream so far.
    if (count >= size_t(kTagBytes)) {
        std::memcpy(m_carry, data + count - kTagBytes, kTagBytes);
        m_carried = kTagBytes;
    } else {
        const size_t keep = std::min<size_t>(joinedBytes, kTagBytes);
        std::memmove(m_carry, joined + joinedBytes - keep, keep);
        m_carried = int(keep);
    }
}
