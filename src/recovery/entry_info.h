#pragma once

#include <QString>
#include <cstdint>

// One member found by the entry scanner: where its data lies and how long it is.
struct EntryInfo {
    uint32_t compressedSize = 0;
    uint32_t uncompressedSize = 0;
    QString name;             // stored name, one character per byte, every "/" turned into "\"
    uint64_t dataOffset = 0;  // first data byte, just after the extra field
    // What the header (or the descriptor after the data) records of the
    // member: how its bytes are to be read and what they must come to.
    uint16_t method = 0;
    uint16_t flags = 0;
    uint32_t crc = 0;  // the descriptor's when one was found, else the header's
    // The rest of the header, for a member written through as it was found.
    uint16_t versionNeeded = 0;
    uint16_t dosTime = 0;
    uint16_t dosDate = 0;
    uint16_t extraLength = 0;  // the extra field ends where the data starts

    // Whether a CRC-32 was written: one of 0 over data is one chance in four
    // thousand million, so a 0 there means none was.
    bool CrcRecorded() const { return crc != 0 || uncompressedSize == 0; }
};
