#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

#include "recovery/zip_format.h"

struct WalkEnd;

namespace platform {
class ReadOnlyFile;
}

enum class SignatureFound { Header, Descriptor, Nothing, Stopped };

// The first window at or after `p` and before `end` that starts with "PK",
// or null. The byte after each window start is read, so `end[0]` must be
// readable.
const unsigned char* FindPk(const unsigned char* p, const unsigned char* end);

// Finds the next four-byte window holding a signature. A window starts at
// every byte position whose four bytes lie within the file, in turn; the
// block keeps the last three bytes of the previous one so no window is lost
// at a block boundary.
class SignatureFinder {
public:
    SignatureFinder(const platform::ReadOnlyFile& file, int64_t length, size_t blockSize,
                    const std::function<bool()>& keepRunning);

    // The first window at `from` or later that is a local header, or also a
    // data descriptor when `descriptorsToo` is set.
    SignatureFound Next(int64_t from, bool descriptorsToo, int64_t* at);

    // Keeps the bytes from `from` to the end of the file: from the block
    // when it holds them (the search that found nothing ended there), else
    // with one read when they fit a block. Only those bytes are kept, so
    // the block goes back to the allocator for the extraction after it.
    void TakeTail(int64_t from, WalkEnd* end) const;

    // Bytes that could not be read and were searched as zeros.
    int64_t UnreadableBytes() const { return m_unreadableBytes; }

private:
    bool Load(int64_t from);

    const platform::ReadOnlyFile& m_file;
    const int64_t m_length;
    const int64_t m_blockSize;
    const std::function<bool()>& m_keepRunning;
    std::unique_ptr<unsigned char[]> m_block;
    int64_t m_blockCapacity = 0;
    int64_t m_blockStart = 0;
    int64_t m_blockBytes = 0;
    int64_t m_unreadableBytes = 0;
};
