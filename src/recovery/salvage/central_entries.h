#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

#include "recovery/salvage/byte_range.h"

namespace platform {
class ReadOnlyFile;
}
struct WalkEnd;
struct LocalHeaderRecord;

// What one file header of the central directory says of its member: a
// second witness beside the local header and the data descriptor.
struct CentralEntry {
    QByteArray name;  // as stored, "/" between levels
    // The UTF-8 name of its Unicode path field, when it has one for `name`.
    QByteArray unicodeName;
    uint16_t versionMadeBy = 0;  // the writer's system in the high byte
    uint16_t flags = 0;
    uint16_t method = 0;
    uint32_t crc = 0;
    uint64_t compressedSize = 0;
    uint64_t uncompressedSize = 0;
    int64_t headerOffset = 0;  // its local header
    uint32_t externalAttributes = 0;
};

// The file headers of the package's central directory that can be read, in
// directory order. The directory is found from the end record, by its offset
// or by its size when one of them lies; when the end record itself is
// damaged, every file header signature in the last bytes of the file is
// read. A header that does not fit the file is left out; the rest are only
// claims, each to be checked against the data it points at.
std::vector<CentralEntry> ReadCentralEntries(const platform::ReadOnlyFile& file, int64_t length);

// Where the package's central directory lies when it is whole: from its
// first file header to the end of its end record's comment, which is the
// end of the file, every header back to back and counted by the end record
// (IsWholeCentralDirectory). Nothing otherwise.
std::optional<ByteRange> WholeCentralDirectory(const platform::ReadOnlyFile& file, int64_t length);

// The file headers of the package at `packagePath`, from what the walk kept
// of its end (`end`) when that holds the whole directory, else read from the
// file; none when it cannot be opened.
std::vector<CentralEntry> CentralEntriesOfPackage(const QString& packagePath, const WalkEnd& end);

// The same from what the walk kept of the end of the file, when that holds
// the whole directory and its end record; nothing otherwise.
std::optional<std::vector<CentralEntry>> CentralEntriesInTail(const WalkEnd& end, int64_t length);

// The same from the last `count` bytes of a file of `length` bytes, which
// start at `offset`.
std::vector<CentralEntry> CentralEntriesIn(const unsigned char* bytes, int64_t count,
                                           int64_t offset, int64_t length);

// The stored name (as the entry table keeps it) of the member an entry
// names. At a header the walk read (`walkedAt`, else null) whose name has
// the entry's bytes, the walk's name: a Unicode path field in only one of
// the two never makes two members of one. Otherwise the entry's own, its
// Unicode path field counting as in the walk (`complete` is the completion
// switch, under which such a field names a member).
QString StoredNameOfEntry(const CentralEntry& entry, const LocalHeaderRecord* walkedAt,
                          bool complete);
