#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>

namespace platform {
class ReadOnlyFile;
}

// A member kept as found: one in a method this program does not read
// (bzip2, LZMA, Zstandard, Deflate64, PPMd, ...) or an encrypted one. Its
// compressed bytes are kept unread, beside the working folder, with what
// its local header records, so that the package writer can write the member
// through unchanged: same method, flags, time, CRC-32 and sizes.
struct AsFoundMember {
    uint16_t versionNeeded = 0;
    uint16_t flags = 0;
    uint16_t method = 0;
    uint16_t dosTime = 0;
    uint16_t dosDate = 0;
    uint32_t crc = 0;
    uint32_t uncompressedSize = 0;
    QByteArray extra;  // the local header's extra field (an AES member's keys live there)
};

// The file such a member is kept in starts with this header of its own; the
// member's compressed bytes follow it.
QByteArray AsFoundHeader(const AsFoundMember& member);

// Reads the header of a file kept as found; `dataOffset` gets where the
// member's bytes start. Nothing when the file holds no such header.
std::optional<AsFoundMember> ReadAsFoundHeader(const platform::ReadOnlyFile& file,
                                               int64_t* dataOffset);
