#include "read_blocks.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace platform {

int64_t ReadBlocks::Read(int fd, int64_t offset, void* buffer, int64_t count) {
    if (count <= 0 || count > kLargest || offset < 0) return -1;
    std::lock_guard<std::mutex> hold(m_lock);
    const auto served = [&](const Block& b) -> int64_t {
        const int64_t n = std::min(count, b.start + b.length - offset);
        std::memcpy(buffer, b.bytes.data() + (offset - b.start), size_t(n));
        return n;
    };
    for (const Block& b : m_blocks) {
        if (b.start < 0 || offset < b.start) continue;
        // Whole within it, or a block that reaches the end of the file.
        if (offset + count <= b.start + b.length) return served(b);
        if (b.length < kBlock && offset <= b.start + b.length) return served(b);
    }
    Block& b = m_blocks[m_next];
    m_next = (m_next + 1) % m_blocks.size();
    b.start = -1;
    b.bytes.resize(size_t(kBlock));
    // Blocks start at multiples of their size, but for a read across an edge.
    int64_t start = offset / kBlock * kBlock;
    if (offset + count > start + kBlock) start = offset;
    int64_t got = 0;
    while (got < kBlock) {
        const ssize_t n = ::pread(fd, b.bytes.data() + got, size_t(kBlock - got), start + got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return -1;  // the caller's own read tells where it fails
        if (n == 0) break;
        got += n;
    }
    b.start = start;
    b.length = got;
    if (offset > start + got) return 0;  // past the end of the file
    return served(b);
}

void ReadBlocks::Clear() {
    std::lock_guard<std::mutex> hold(m_lock);
    for (Block& b : m_blocks) b.start = -1;
}

}  // namespace platform
