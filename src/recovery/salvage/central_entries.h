#pragma once

#include <QByteArray>
#include <cstdint>
#include <optional>
#include <vector>

namespace platform {
class ReadOnlyFile;
}
struct WalkEnd;

// What one file header of the central directory says of its member: a
// second witness beside the local header and the data descriptor.
struct CentralEntry {
    QByteArray name;  // as stored, "/" between levels
    uint16_t flags = 0;
    uint16_t method = 0;
    uint32_t crc = 0;
    uint64_t compressedSize = 0;
    uint64_t uncompressedSize = 0;
    int64_t headerOffset = 0;  // its local header
};

// The file headers of the package's central directory that can be read, in
// directory order. The directory is found from the end record, by its offset
// or by its size when one of them lies; when the end record itself is
// damaged, every file header signature in the last bytes of the file is
// read. A header that does not fit the file is left out; the rest are only
// claims, each to be checked against the data it points at.
std::vector<CentralEntry> ReadCentralEntries(const platform::ReadOnlyFile& file, int64_t length);

// The same from what the walk kept of the end of the file, when that holds
// the whole directory and its end record; nothing otherwise.
std::optional<std::vector<CentralEntry>> CentralEntriesInTail(const WalkEnd& end, int64_t length);

// The same from the last `count` bytes of a file of `length` bytes, which
// start at `offset`.
std::vector<CentralEntry> CentralEntriesIn(const unsigned char* bytes, int64_t count,
                                           int64_t offset, int64_t length);
