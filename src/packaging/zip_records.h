#pragma once

// The records of the zip layout packages are written in: one member's
// header fields and the bytes of its local header, its central directory
// header and the end record.

#include <QByteArray>
#include <cstdint>

#include "recovery/zip_format.h"

namespace zip {

struct MemberRecord {
    uint16_t flags = 0;
    uint16_t method = 0;
    uint16_t dosTime = 0;
    uint16_t dosDate = 0;
    uint32_t crc = 0;
    uint32_t compressedSize = 0;
    uint32_t uncompressedSize = 0;
    QByteArray name;
    uint32_t modificationTime = 0;  // the central extra field carries only this one
    uint32_t accessTime = 0;
    uint32_t creationTime = 0;
    uint32_t externalAttributes = 0;
    // The writer's system (high byte) and version, ours unless a member's
    // own is kept (its Unix mode, say, which goes with its system).
    uint16_t versionMadeBy = kVersionMadeByWritten;
    uint32_t offset = 0;
    bool plain = false;  // no extra field in either header
    // A member written through as it was found: the version it needs and
    // the extra field it came with, in both headers, in place of ours.
    uint16_t versionNeeded = kVersionNeededWritten;
    bool ownExtra = false;
    QByteArray extra;
};

// The length of the extra field the central header of `m` carries.
int CentralExtraLength(const MemberRecord& m);

QByteArray LocalHeader(const MemberRecord& m);
QByteArray CentralHeader(const MemberRecord& m);
// A data descriptor with its signature.
QByteArray Descriptor(uint32_t crc, uint32_t compressedSize, uint32_t uncompressedSize);
QByteArray EndRecord(uint32_t count, uint32_t directorySize, uint32_t directoryOffset,
                     const QByteArray& comment = QByteArray());

}  // namespace zip
