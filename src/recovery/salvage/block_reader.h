#pragma once

#include <cstdint>
#include <vector>

namespace platform {
class ReadOnlyFile;
}

// The bytes of one stretch of a file through one block, read again only
// where a look leaves it: a search that moves forward reads each byte once.
class BlockReader {
public:
    BlockReader(const platform::ReadOnlyFile& file, int64_t length)
        : m_file(file), m_length(length) {}

    // Bytes are read up to `end` and no further.
    void Limit(int64_t end);

    // The bytes from `at` that the block holds, `*got` of them, reading the
    // block again from `at` when it holds fewer than `want` (at most a
    // block); fewer at the limit or where a read fails.
    const unsigned char* At(int64_t at, int64_t want, int64_t* got);

    // The first local header signature that starts at `from` or later and
    // ends by the limit, or -1.
    int64_t FindHeader(int64_t from);

private:
    const platform::ReadOnlyFile& m_file;
    const int64_t m_length;
    std::vector<unsigned char> m_block;
    int64_t m_end = 0;
    int64_t m_start = 0;
    int64_t m_bytes = 0;
};
