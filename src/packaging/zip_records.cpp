/*
 * Serializes the zip records of one package as little-endian byte arrays through the Bytes
 * accumulator. LocalHeader and CentralHeader both take one MemberRecord, share PutMemberFields for
 * their common span, and then choose the extra field in the same order: the member's own extra
 * when ownExtra is set, none when plain, and otherwise an extended timestamp begun by
 * PutTimestampStart. The central extra length is written before the name and extra bytes, so
 * CentralExtraLength must agree with what CentralHeader appends. Descriptor and EndRecord are
 * standalone records, each with its own signature.
 */
#include "packaging/zip_records.h"

namespace zip {

namespace {

class Bytes {
public:
    void U8(uint8_t v) { m_data.append(static_cast<char>(v)); }
    // Low byte first: U16(0x1234) appends 0x34 and then 0x12.
    void U16(uint16_t v) {
        U8(v & 0xFF);
        U8(v >> 8);
    }
    // Built from two U16 calls, so 0x11223344 appends 44 33 22 11.
    void U32(uint32_t v) {
        U16(v & 0xFFFF);
        U16(v >> 16);
    }
    void Append(const QByteArray& bytes) { m_data.append(bytes); }
    const QByteArray& Data() const { return m_data; }

private:
    QByteArray m_data;
};

// The fields both headers share, from the flags to the name length.
void PutMemberFields(Bytes* b, const MemberRecord& m) {
    b->U16(m.flags);
    b->U16(m.method);
    b->U16(m.dosTime);
    b->U16(m.dosDate);
    b->U32(m.crc);
    b->U32(m.compressedSize);
    b->U32(m.uncompressedSize);
    // Only the name length is written here, because the name itself follows fields that differ
    // between the two headers.
    b->U16(static_cast<uint16_t>(m.name.size()));
}

// The start of an extended timestamp extra field of `extraSize` bytes in all,
// up to and including the modification time.
void PutTimestampStart(Bytes* b, int extraSize, const MemberRecord& m) {
    b->U16(kExtendedTimestampId);
    // The size field counts only what follows the ID and the size, hence the four bytes subtracted
    // from the total.
    b->U16(static_cast<uint16_t>(extraSize - 4));
    b->U8(kTimestampAllThree);
    b->U32(m.modificationTime);
}

}  // namespace

int CentralExtraLength(const MemberRecord& m) {
    // ownExtra is tested before plain, so a member with both set reports its own extra's size, as
    // the branch order in CentralHeader does.
    return m.ownExtra ? int(m.extra.size()) : m.plain ? 0 : kCentralExtraSize;
}

QByteArray LocalHeader(const MemberRecord& m) {
    Bytes b;
    b.U32(Signature(RecordKind::LocalHeader));
    b.U16(m.versionNeeded);
    PutMemberFields(&b, m);
    // The member's own extra goes unchanged into the local header in place of the timestamp.
    if (m.ownExtra) {
        b.U16(static_cast<uint16_t>(m.extra.size()));
        b.Append(m.name);
        b.Append(m.extra);
        return b.Data();
    }
    // The length precedes the name, so it must match the bytes appended below: zero when plain,
    // else the full three-time field.
    b.U16(m.plain ? 0 : kLocalExtraSize);
    b.Append(m.name);
    if (m.plain) return b.Data();
    PutTimestampStart(&b, kLocalExtraSize, m);
    b.U32(m.accessTime);
    b.U32(m.creationTime);
    return b.Data();
}

QByteArray CentralHeader(const MemberRecord& m) {
    Bytes b;
    b.U32(Signature(RecordKind::CentralHeader));
    b.U16(m.versionMadeBy);
    b.U16(m.versionNeeded);
    PutMemberFields(&b, m);
    // Derived from CentralExtraLength so the announced length matches whichever branch below runs.
    b.U16(static_cast<uint16_t>(CentralExtraLength(m)));
    b.U16(0);  // comment length
    b.U16(0);  // disk number start
    b.U16(0);  // internal attributes
    b.U32(m.externalAttributes);
    // The position of this member's local header in the archive.
    b.U32(m.offset);
    b.Append(m.name);
    if (m.ownExtra) {
        b.Append(m.extra);
        return b.Data();
    }
    if (m.plain) return b.Data();
    // The flags still announce all three times although only one follows.
    PutTimestampStart(&b, kCentralExtraSize, m);
    return b.Data();
}

QByteArray Descriptor(uint32_t crc, uint32_t compressedSize, uint32_t uncompressedSize) {
    Bytes b;
    b.U32(Signature(RecordKind::Descriptor));
    b.U32(crc);
    b.U32(compressedSize);
    b.U32(uncompressedSize);
    return b.Data();
}

QByteArray EndRecord(uint32_t count, uint32_t directorySize, uint32_t directoryOffset,
                     const QByteArray& comment) {
    Bytes b;
    b.U32(Signature(RecordKind::EndRecord));
    // Both disk numbers are zero: the archive is a single volume.
    b.U16(0);
    b.U16(0);
    // The entries on this disk and the entries in total are the same count.
    b.U16(static_cast<uint16_t>(count));
    b.U16(static_cast<uint16_t>(count));
    b.U32(directorySize);
    b.U32(directoryOffset);
    b.U16(static_cast<uint16_t>(comment.size()));
    b.Append(comment);
    return b.Data();
}

}  // namespace zip
