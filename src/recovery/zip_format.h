#pragma once

// The zip format, written down once: the records' signatures, sizes and
// field offsets, the methods, the flags and the extra field ids. The scan,
// the salvage, the central directory's reader and the package writer all
// take them from here; records are read through zip::Cursor.

#include <cstdint>
#include <initializer_list>

namespace zip {

// Every record starts with "PK" and two bytes that tell what follows.
constexpr int kSignatureBytes = 4;
constexpr unsigned char kSignatureP = 'P';
constexpr unsigned char kSignatureK = 'K';

enum class RecordKind : uint32_t {
    LocalHeader = 0x04034B50,      // "PK", 3, 4
    CentralHeader = 0x02014B50,    // "PK", 1, 2
    EndRecord = 0x06054B50,        // "PK", 5, 6
    Descriptor = 0x08074B50,       // "PK", 7, 8
    Zip64EndRecord = 0x06064B50,   // "PK", 6, 6
    Zip64EndLocator = 0x07064B50,  // "PK", 6, 7
};

constexpr uint32_t Signature(RecordKind kind) {
    return uint32_t(kind);
}

// Whether the four bytes at `p` are the signature of `kind`.
inline bool IsSignature(const unsigned char* p, RecordKind kind) {
    const uint32_t s = Signature(kind);
    return p[0] == (s & 0xFF) && p[1] == ((s >> 8) & 0xFF) && p[2] == ((s >> 16) & 0xFF) &&
           p[3] == (s >> 24);
}

// Whether the four bytes at `p` start a record that may follow a member's
// data: the next local header, the central directory, its end records or a
// data descriptor. A claim that ends there has a size that fits.
inline bool StartsRecordAfterData(const unsigned char* p) {
    for (const RecordKind kind :
         {RecordKind::LocalHeader, RecordKind::CentralHeader, RecordKind::EndRecord,
          RecordKind::Descriptor, RecordKind::Zip64EndRecord})
        if (IsSignature(p, kind)) return true;
    return false;
}

// The local file header: 30 bytes, then the name, then the extra field.
namespace local {
constexpr int kVersionNeeded = 4;
constexpr int kFlags = 6;
constexpr int kMethod = 8;
constexpr int kTime = 10;
constexpr int kDate = 12;
constexpr int kCrc = 14;
constexpr int kCompressedSize = 18;
constexpr int kUncompressedSize = 22;
constexpr int kNameLength = 26;
constexpr int kExtraLength = 28;
constexpr int kSize = 30;
}  // namespace local

// The data descriptor that may follow a member's data: its signature, then
// the CRC-32 and the two sizes.
namespace descriptor {
constexpr int kCrc = 4;
constexpr int kCompressedSize = 8;
constexpr int kUncompressedSize = 12;
constexpr int kSize = 16;
// Writers may leave the signature out: the CRC-32 and sizes alone.
constexpr int kBareSize = kSize - kSignatureBytes;
}  // namespace descriptor

// The central directory's file header: 46 bytes, then the name, the extra
// field and the comment.
namespace central {
constexpr int kVersionMadeBy = 4;
constexpr int kVersionNeeded = 6;
constexpr int kFlags = 8;
constexpr int kMethod = 10;
constexpr int kTime = 12;
constexpr int kDate = 14;
constexpr int kCrc = 16;
constexpr int kCompressedSize = 20;
constexpr int kUncompressedSize = 24;
constexpr int kNameLength = 28;
constexpr int kExtraLength = 30;
constexpr int kCommentLength = 32;
constexpr int kDiskStart = 34;
constexpr int kInternalAttributes = 36;
constexpr int kExternalAttributes = 38;
constexpr int kLocalHeaderOffset = 42;
constexpr int kSize = 46;
}  // namespace central

// The end of central directory record: 22 bytes, then the comment.
namespace end_record {
constexpr int kDisk = 4;
constexpr int kDirectoryDisk = 6;
constexpr int kEntriesOnDisk = 8;
constexpr int kEntries = 10;
constexpr int kDirectorySize = 12;
constexpr int kDirectoryOffset = 16;
constexpr int kCommentLength = 20;
constexpr int kSize = 22;
}  // namespace end_record

// The zip64 end record (its size field counts the bytes after itself) and
// the locator that follows it.
namespace zip64_end {
constexpr int kRecordSize = 4;  // 8 bytes
constexpr int kEntries = 32;    // 8 bytes
constexpr int kDirectorySize = 40;
constexpr int kFixedSize = 56;
constexpr int kLeadingBytes = 12;  // the signature and the size field
constexpr int kLocatorSize = 20;
}  // namespace zip64_end

constexpr uint16_t kMethodStored = 0;
constexpr uint16_t kMethodDeflated = 8;

constexpr uint16_t kFlagEncrypted = 0x0001;
constexpr uint16_t kFlagMaxCompression = 0x0002;  // Deflate at level 8 or 9
constexpr uint16_t kFlagDeflateOptions = 0x0006;  // both Deflate option bits
constexpr uint16_t kFlagSizesFollow = 0x0008;     // sizes and CRC-32 in a descriptor
constexpr uint16_t kFlagUtf8Name = 0x0800;        // the name is UTF-8

// A 32-bit size or offset holding this is in the zip64 extra field instead;
// a 16-bit count holding kZip64Count is in the zip64 end record.
constexpr uint32_t kZip64Marker = 0xFFFFFFFF;
constexpr uint16_t kZip64Count = 0xFFFF;

// Extra field records: an id and a data size, 2 bytes each, then the data.
constexpr int kExtraRecordHeader = 4;
constexpr uint16_t kZip64ExtraId = 0x0001;
constexpr uint16_t kExtendedTimestampId = 0x5455;  // "UT"
constexpr uint16_t kUnicodePathExtraId = 0x7075;   // "up": the name in UTF-8

// What the package writer puts in its records.
constexpr uint16_t kVersionNeededWritten = 20;
constexpr uint16_t kVersionMadeByWritten = 0x0B17;
constexpr int kMaxNameBytes = 259;
constexpr uint64_t kMaxArchiveBytes = 0xFFFFFFFFull;  // offsets and sizes are 32-bit
constexpr int kLocalExtraSize = 17;                   // extended timestamp with all three times
constexpr int kCentralExtraSize = 9;  // extended timestamp with the modification time
constexpr uint8_t kTimestampAllThree = 0x07;
constexpr int kCentralHeaderSize = central::kSize;

}  // namespace zip
