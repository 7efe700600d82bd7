#pragma once

#include <array>
#include <cstdint>
#include <mutex>
#include <vector>

namespace platform {

// The last few blocks a file was read in, for the many small reads of
// headers, names and descriptors that the repair makes near each other (a
// directory of a million entries is otherwise a million times some tens of
// system calls). Reads of more than kLargest bytes go straight to the file.
// Safe to share between threads.
class ReadBlocks {
public:
    static constexpr int64_t kLargest = 1024;

    // Copies the `count` bytes at `offset` of the file behind `fd` into
    // `buffer` from a block that holds all of them, reading that block first
    // when none does; the bytes copied (all of them, or as many as the file
    // holds before its end), or -1 when the block could not be read whole up
    // to them: the caller then reads them itself, and meets the failure at
    // the byte it asked for.
    int64_t Read(int fd, int64_t offset, void* buffer, int64_t count);
    void Clear();

private:
    static constexpr int64_t kBlock = 16 * 1024;
    struct Block {
        int64_t start = -1;
        int64_t length = 0;  // short of kBlock only at the end of the file
        std::vector<char> bytes;
    };
    std::mutex m_lock;
    std::array<Block, 4> m_blocks;
    size_t m_next = 0;  // the block filled next
};

}  // namespace platform
