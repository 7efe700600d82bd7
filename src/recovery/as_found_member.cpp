/*
 * Writes and reads the header in front of a member kept as found: four magic bytes, the
 * local-header fields little-endian, then the extra field after its 16-bit length. AsFoundHeader
 * builds it with Put16 and Put32. ReadAsFoundHeader reads the fixed 24 bytes at offset 0 through a
 * zip::Cursor, then the extra field, and reports where the member's bytes begin.
 */
#include "recovery/as_found_member.h"

#include <vector>

#include "platform/files.h"
#include "recovery/zip_cursor.h"

namespace {

const char kMagic[] = "PMAF";  // Pelmark, as found
constexpr int kMagicBytes = 4;
// The magic, five 16-bit fields, two 32-bit ones and the extra field's length.
constexpr int kFixedBytes = kMagicBytes + 5 * 2 + 2 * 4 + 2;

// Low byte first, whatever the host's byte order; Put32 writes its low half first the same way, so
// 0x12345678 becomes 78 56 34 12.
void Put16(QByteArray* b, uint16_t v) {
    b->append(char(v & 0xFF));
    b->append(char(v >> 8));
}

void Put32(QByteArray* b, uint32_t v) {
    Put16(b, uint16_t(v & 0xFFFF));
    Put16(b, uint16_t(v >> 16));
}

}  // namespace

QByteArray AsFoundHeader(const AsFoundMember& m) {
    QByteArray b(kMagic, kMagicBytes);
    Put16(&b, m.versionNeeded);
    Put16(&b, m.flags);
    Put16(&b, m.method);
    Put16(&b, m.dosTime);
    Put16(&b, m.dosDate);
    Put32(&b, m.crc);
    Put32(&b, m.uncompressedSize);
    Put16(&b, uint16_t(m.extra.size()));
    b.append(m.extra);
    return b;
}

std::optional<AsFoundMember> ReadAsFoundHeader(const platform::ReadOnlyFile& file,
                                               int64_t* dataOffset) {
    unsigned char fixed[kFixedBytes];
    if (file.ReadAt(0, fixed, kFixedBytes) != kFixedBytes) return std::nullopt;
    zip::Cursor c(fixed, kFixedBytes);
    const unsigned char* magic = c.Bytes(kMagicBytes);
    if (!magic || QByteArray(reinterpret_cast<const char*>(magic), kMagicBytes) != kMagic)
        return std::nullopt;
    AsFoundMember m;
    m.versionNeeded = c.U16();
    m.flags = c.U16();
    m.method = c.U16();
    m.dosTime = c.U16();
    m.dosDate = c.U16();
    m.crc = c.U32();
    m.uncompressedSize = c.U32();
    const uint16_t extraLength = c.U16();
    if (!c.Ok()) return std::nullopt;
    m.extra.resize(extraLength);
    if (extraLength > 0 && file.ReadAt(kFixedBytes, m.extra.data(), extraLength) != extraLength)
        return std::nullopt;
    *dataOffset = kFixedBytes + extraLength;
    return m;
}
