#include "recovery/slide_counter.h"

#include <algorithm>
#include <cstring>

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
        for (const char* p = data; p < waiting;) {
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
