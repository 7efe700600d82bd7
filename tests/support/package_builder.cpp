/*
 * Assembles ZIP package bytes in memory for tests, little-endian throughout. Each member call
 * appends a local header and its data and records the member's offsets, sizes, method and CRC in
 * m_members. CentralDirectory then writes one central record per recorded member, followed by the
 * end record. CentralRecord edits only the member added last and CentralDirectory covers only
 * members added before it, so call order shapes the package.
 */
#include "support/package_builder.h"

#include <zlib.h>

#include <QFile>
#include <random>

// Low byte first: 0x1234 is written as 0x34 then 0x12.
void PackageBuilder::Put16(uint16_t v) {
    m_bytes.append(char(v & 0xFF));
    m_bytes.append(char(v >> 8));
}

// Low half first, so the four bytes run least significant first.
void PackageBuilder::Put32(uint32_t v) {
    Put16(uint16_t(v & 0xFFFF));
    Put16(uint16_t(v >> 16));
}

PackageBuilder& PackageBuilder::Raw(const QByteArray& bytes) {
    m_bytes.append(bytes);
    return *this;
}

PackageBuilder& PackageBuilder::Garbage(int count, uint32_t seed) {
    std::mt19937 random(seed);
    for (int i = 0; i < count; ++i) {
        char c = char(random() & 0xFF);
        // No 'P' among the garbage bytes, so none of them can begin a signature.
        if (c == 'P') c = 'Q';
        m_bytes.append(c);
    }
    return *this;
}

PackageBuilder& PackageBuilder::Header(const LocalHeader& h) {
    // The record takes the offset before the signature, with dataOffset fixed once the name and
    // extra are written. Its CRC and sizes come from the header as given.
    m_members.push_back(
        {h.name, m_bytes.size(), 0, h.compressedSize, h.uncompressedSize, h.method, h.crc});
    m_bytes.append("PK\x03\x04", 4);
    Put16(h.version);
    Put16(h.flags);
    Put16(h.method);
    Put16(h.time);
    Put16(h.date);
    Put32(h.crc);
    Put32(h.compressedSize);
    Put32(h.uncompressedSize);
    // When nameLength and extraLength are set they override the real lengths, so a header's
    // lengths can disagree with the bytes that follow.
    Put16(h.nameLength.value_or(uint16_t(h.name.size())));
    Put16(h.extraLength.value_or(uint16_t(h.extra.size())));
    m_bytes.append(h.name);
    m_bytes.append(h.extra);
    m_members.back().dataOffset = m_bytes.size();
    return *this;
}

PackageBuilder& PackageBuilder::Member(const LocalHeader& header, const QByteArray& data) {
    Header(header);
    m_bytes.append(data);
    return *this;
}

// The method is left as LocalHeader sets it; the CRC and both sizes are the content's.
PackageBuilder& PackageBuilder::Stored(const QByteArray& name, const QByteArray& content) {
    LocalHeader h;
    h.name = name;
    h.crc = Crc32(content);
    h.compressedSize = h.uncompressedSize = uint32_t(content.size());
    return Member(h, content);
}

PackageBuilder& PackageBuilder::Deflated(const QByteArray& name, const QByteArray& content) {
    const QByteArray packed = RawDeflate(content);
    LocalHeader h;
    h.name = name;
    h.method = 8;
    h.crc = Crc32(content);
    h.compressedSize = uint32_t(packed.size());
    h.uncompressedSize = uint32_t(content.size());
    return Member(h, packed);
}

PackageBuilder& PackageBuilder::DeflatedWithDescriptor(const QByteArray& name,
                                                       const QByteArray& content,
                                                       bool writeDescriptor) {
    const QByteArray packed = RawDeflate(content);
    LocalHeader h;
    h.name = name;
    h.method = 8;
    // The header carries flag 0x0008 with its CRC and sizes unset. The real values go only to the
    // member's central record, and into a trailing descriptor when writeDescriptor is set.
    h.flags = 0x0008;
    Member(h, packed);
    m_members.back().compressedSize = uint32_t(packed.size());
    m_members.back().uncompressedSize = uint32_t(content.size());
    m_members.back().crc = Crc32(content);
    if (writeDescriptor)
        Descriptor(Crc32(content), uint32_t(packed.size()), uint32_t(content.size()));
    return *this;
}

PackageBuilder& PackageBuilder::StoredWithDescriptor(const QByteArray& name,
                                                     const QByteArray& content) {
    LocalHeader h;
    h.name = name;
    h.flags = 0x0008;
    Member(h, content);
    m_members.back().compressedSize = m_members.back().uncompressedSize = uint32_t(content.size());
    m_members.back().crc = Crc32(content);
    // Unlike the deflated form, this one always writes the descriptor.
    return Descriptor(Crc32(content), uint32_t(content.size()), uint32_t(content.size()));
}

PackageBuilder& PackageBuilder::Descriptor(uint32_t crc, uint32_t compressedSize,
                                           uint32_t uncompressedSize) {
    m_bytes.append("PK\x07\x08", 4);
    Put32(crc);
    Put32(compressedSize);
    Put32(uncompressedSize);
    return *this;
}

// A header with no data after it.
PackageBuilder& PackageBuilder::Folder(const QByteArray& name) {
    LocalHeader h;
    h.name = name;
    return Header(h);
}

PackageBuilder& PackageBuilder::CentralDirectory() {
    const int64_t start = m_bytes.size();
    // Each record points back at its member's local header through headerOffset.
    for (const Placed& m : m_members) {
        m_bytes.append("PK\x01\x02", 4);
        Put16(m.madeBy);
        Put16(20);  // needed
        Put16(0);   // flags
        Put16(m.method);
        Put16(0);
        Put16(0);
        Put32(m.crc);
        Put32(m.compressedSize);
        Put32(m.uncompressedSize);
        Put16(uint16_t(m.name.size()));
        Put16(uint16_t(m.centralExtra.size()));
        Put16(0);  // comment
        Put16(0);  // disk
        Put16(0);  // internal attributes
        Put32(m.externalAttributes);
        Put32(uint32_t(m.headerOffset));
        m_bytes.append(m.name);
        m_bytes.append(m.centralExtra);
    }
    // The end record gives the member count twice, the directory's size and start offset, and a
    // zero comment length.
    const int64_t size = m_bytes.size() - start;
    m_bytes.append("PK\x05\x06", 4);
    Put16(0);
    Put16(0);
    Put16(uint16_t(m_members.size()));
    Put16(uint16_t(m_members.size()));
    Put32(uint32_t(size));
    Put32(uint32_t(start));
    Put16(0);
    return *this;
}

PackageBuilder& PackageBuilder::CentralRecord(uint16_t madeBy, uint32_t externalAttributes,
                                              const QByteArray& extra) {
    // With no member added yet it changes nothing.
    if (!m_members.empty()) {
        m_members.back().madeBy = madeBy;
        m_members.back().externalAttributes = externalAttributes;
        m_members.back().centralExtra = extra;
    }
    return *this;
}

QByteArray PackageBuilder::UnicodePathField(const QByteArray& headerName, const QByteArray& utf8) {
    // Lays out an ID, a little-endian size of 1 + 4 + the UTF-8 length, a byte 1, the CRC-32 of
    // the header's name, then the UTF-8 name; a 10-byte name gives size 15.
    QByteArray field("\x75\x70", 2);
    const int size = 1 + 4 + int(utf8.size());
    field.append(char(size & 0xFF)).append(char(size >> 8)).append('\x01');
    const uint32_t crc = Crc32(headerName);
    for (int i = 0; i < 4; ++i) field.append(char((crc >> (8 * i)) & 0xFF));
    return field + utf8;
}

PackageBuilder& PackageBuilder::Cut(int64_t bytes) {
    // Cutting more than the size empties the bytes.
    m_bytes.chop(int(std::min<int64_t>(bytes, m_bytes.size())));
    return *this;
}

bool PackageBuilder::WriteTo(const QString& path) const {
    // A fresh file rather than a truncated one: ext4 flushes a file rewritten
    // in place when it is closed, which would make the tests wait on the disk.
    QFile::remove(path);
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(m_bytes) == m_bytes.size();
}

QByteArray PackageBuilder::RawDeflate(const QByteArray& data, int level, int strategy) {
    z_stream z{};
    // Window bits of -15 give raw Deflate without a zlib header, and an output sized by
    // deflateBound lets one Z_FINISH call finish. A failed init gives an empty array.
    if (deflateInit2(&z, level, Z_DEFLATED, -15, 8, strategy) != Z_OK) return {};
    QByteArray out(int(deflateBound(&z, uLong(data.size()))), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    z.avail_in = uInt(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    deflate(&z, Z_FINISH);
    out.resize(int(z.total_out));
    deflateEnd(&z);
    return out;
}

uint32_t PackageBuilder::Crc32(const QByteArray& data) {
    return uint32_t(crc32(0, reinterpret_cast<const Bytef*>(data.constData()), uInt(data.size())));
}

QByteArray PackageBuilder::Incompressible(int count, uint32_t seed) {
    // The same seed gives the same bytes.
    std::mt19937 random(seed);
    QByteArray bytes;
    for (int i = 0; i < count; ++i) bytes.append(char(random() & 0xFF));
    return bytes;
}
