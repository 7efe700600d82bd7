#pragma once

#include <cstddef>

// Counts the slides of a content.xml in its bytes as they go by, in pieces
// of any size, without parsing it: every "<draw:page" followed by a byte
// that ends the element name ("<draw:page-thumbnail" is no slide). A tag at
// the very end, with nothing after it, is not counted.
class SlideCounter {
public:
    void Feed(const char* data, size_t count);
    int Count() const { return m_count; }

private:
    static constexpr int kTagBytes = 10;  // "<draw:page"
    // The last bytes fed, where a tag whose next byte is not here yet may start.
    char m_carry[kTagBytes] = {};
    int m_carried = 0;
    int m_count = 0;
};
