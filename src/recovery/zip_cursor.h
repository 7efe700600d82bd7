#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "recovery/zip_format.h"

namespace zip {

// Reads little-endian fields from bytes in hand, never past their end. The
// first read that does not fit fails the cursor for good: every later read
// gives 0 and Ok() stays false, so a record can be read field by field and
// checked once at the end.
class Cursor {
public:
    Cursor(const unsigned char* data, size_t size) : m_data(data), m_size(size) {}
    Cursor(const char* data, size_t size)
        : Cursor(reinterpret_cast<const unsigned char*>(data), size) {}

    bool Ok() const { return m_ok; }
    size_t Position() const { return m_position; }
    size_t Size() const { return m_size; }
    size_t Remaining() const { return m_ok ? m_size - m_position : 0; }
    // Whether `count` more bytes can be read from here.
    bool Has(size_t count) const { return m_ok && count <= m_size - m_position; }

    uint8_t U8() { return uint8_t(Take(1)); }
    uint16_t U16() { return uint16_t(Take(2)); }
    uint32_t U32() { return uint32_t(Take(4)); }
    uint64_t U64() { return Take(8); }

    // The next `count` bytes, or null (and the cursor failed) when fewer remain.
    const unsigned char* Bytes(size_t count) {
        if (!Has(count)) return Fail();
        const unsigned char* p = m_data + m_position;
        m_position += count;
        return p;
    }
    void Skip(size_t count) { Bytes(count); }
    // Moves to `position` from the start; past the end fails the cursor.
    void Seek(size_t position) {
        if (!m_ok || position > m_size) {
            Fail();
            return;
        }
        m_position = position;
    }

    // Reads a signature and tells whether it is that of `kind`; a mismatch
    // does not fail the cursor (the caller decides what it means).
    bool Signature(RecordKind kind) { return U32() == zip::Signature(kind) && m_ok; }

    // The field of `width` bytes at `offset` from the start, without moving;
    // 0 (and the cursor failed) when it does not fit.
    uint64_t At(size_t offset, int width) {
        if (!m_ok || offset > m_size || size_t(width) > m_size - offset) {
            Fail();
            return 0;
        }
        return Le(m_data + offset, width);
    }

    static uint64_t Le(const unsigned char* p, int width) {
        uint64_t v = 0;
        for (int i = width - 1; i >= 0; --i) v = (v << 8) | p[i];
        return v;
    }

private:
    uint64_t Take(int width) {
        const unsigned char* p = Bytes(size_t(width));
        return p ? Le(p, width) : 0;
    }
    const unsigned char* Fail() {
        m_ok = false;
        m_position = m_size;
        return nullptr;
    }

    const unsigned char* m_data;
    size_t m_size;
    size_t m_position = 0;
    bool m_ok = true;
};

// One local header's fixed fields, as the first 30 bytes hold them.
struct LocalHeaderFields {
    uint16_t versionNeeded = 0;
    uint16_t flags = 0;
    uint16_t method = 0;
    uint16_t time = 0;
    uint16_t date = 0;
    uint32_t crc = 0;
    uint32_t compressedSize = 0;
    uint32_t uncompressedSize = 0;
    uint16_t nameLength = 0;
    uint16_t extraLength = 0;
};

// Reads the fields after a local header's signature; the cursor stands just
// past the signature and ends just before the name.
inline LocalHeaderFields ReadLocalHeaderFields(Cursor& c) {
    LocalHeaderFields f;
    f.versionNeeded = c.U16();
    f.flags = c.U16();
    f.method = c.U16();
    f.time = c.U16();
    f.date = c.U16();
    f.crc = c.U32();
    f.compressedSize = c.U32();
    f.uncompressedSize = c.U32();
    f.nameLength = c.U16();
    f.extraLength = c.U16();
    return f;
}

// One data descriptor's fields after its signature.
struct DescriptorFields {
    uint32_t crc = 0;
    uint32_t compressedSize = 0;
    uint32_t uncompressedSize = 0;
};

inline DescriptorFields ReadDescriptorFields(Cursor& c) {
    DescriptorFields f;
    f.crc = c.U32();
    f.compressedSize = c.U32();
    f.uncompressedSize = c.U32();
    return f;
}

// The zip64 sizes in an extra field: the uncompressed size, then the
// compressed size, each present only when its 32-bit field holds the marker.
// False when the extra field holds no zip64 record with room for them.
bool ReadZip64Sizes(const unsigned char* extra, size_t extraLength, bool wantUncompressed,
                    bool wantCompressed, uint64_t* uncompressed, uint64_t* compressed);

}  // namespace zip
