#pragma once

#include <QByteArray>
#include <cstdint>
#include <vector>

namespace platform {
class ReadOnlyFile;
}

// A central directory larger than this is not read as one: it is searched
// like any other bytes, and its entries are not taken as witnesses.
constexpr int64_t kMaxCentralDirectoryBytes = int64_t(64) << 20;

// A member as a central directory file header names it.
struct DirectoryEntry {
    QByteArray name;    // as stored, "/" between levels
    uint64_t size = 0;  // uncompressed
};

// True when the bytes [begin, end) of `file` are a whole central directory
// and nothing else: its file headers back to back from `begin`, then the end
// records (zip64 ones too), the last ending exactly at `end`, which count as
// many headers and as many bytes as there are. Such bytes hold no member.
// When they are, and `entries` is given, the members the headers name are
// added to it in their order.
bool IsWholeCentralDirectory(const platform::ReadOnlyFile& file, int64_t begin, int64_t end,
                             std::vector<DirectoryEntry>* entries = nullptr);
// The same for bytes already read: `length` bytes from `bytes`.
bool IsWholeCentralDirectory(const unsigned char* bytes, int64_t length,
                             std::vector<DirectoryEntry>* entries = nullptr);
