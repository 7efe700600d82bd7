/*
 * Reads whole zip decks through their end record and central directory, and keeps for each member
 * that passes its checks both the raw bytes it takes up on disk and its decoded content. AddDeck
 * follows each central entry to its local header, finds where the data starts and where the record
 * ends, then copies stored data or inflates Deflate data and compares the CRC-32. HeldBy then
 * searches a fuzz input for each kept record verbatim and drops any member whose name another,
 * differing local header in the input also carries.
 */
#include "deck_oracle.h"

#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <optional>

namespace {

// Little-endian read with no bounds check: the caller must first prove with Fits that both bytes
// lie inside `b`.
uint32_t U16(const QByteArray& b, qsizetype at) {
    return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8;
}

uint32_t U32(const QByteArray& b, qsizetype at) {
    return U16(b, at) | U16(b, at + 2) << 16;
}

// The subtraction runs only once `at <= size` holds, so it cannot wrap. With size 22: at 0 and
// count 22 fit, but at 1 and count 22 do not.
bool Fits(const QByteArray& b, uint64_t at, uint64_t count) {
    return at <= uint64_t(b.size()) && count <= uint64_t(b.size()) - at;
}

// The raw Deflate stream `data` inflated to exactly `size` bytes, or nothing.
std::optional<QByteArray> Inflate(const QByteArray& data, uint32_t size) {
    QByteArray out(qsizetype(size), '\0');
    z_stream z{};
    // Negative window bits select raw Deflate with no zlib header, which is how zip stores method
    // 8.
    if (inflateInit2(&z, -15) != Z_OK) return std::nullopt;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    z.avail_in = uInt(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(size);
    const int result = inflate(&z, Z_FINISH);
    // A stream longer than `size` stops with the output full instead of reaching Z_STREAM_END, and
    // a shorter one leaves total_out below `size`, so both are rejected.
    const bool whole = result == Z_STREAM_END && z.total_out == size;
    inflateEnd(&z);
    if (!whole) return std::nullopt;
    return out;
}

const char kLocal[] = "PK\x03\x04";
const char kCentral[] = "PK\x01\x02";
const char kEnd[] = "PK\x05\x06";
const char kDescriptor[] = "PK\x07\x08";

}  // namespace

bool DeckOracle::AddDeck(const QByteArray& deck) {
    // The end record is 22 bytes long and sits at the tail, so the search runs from the end.
    const qsizetype end = deck.lastIndexOf(QByteArray(kEnd, 4));
    if (end < 0 || !Fits(deck, uint64_t(end), 22)) return false;
    // Offset 10 holds the total entry count and offset 16 the central directory's start.
    const uint32_t count = U16(deck, end + 10);
    qsizetype at = qsizetype(U32(deck, end + 16));
    for (uint32_t i = 0; i < count; ++i) {
        if (!Fits(deck, uint64_t(at), 46) || deck.mid(at, 4) != QByteArray(kCentral, 4))
            return false;
        const uint32_t flags = U16(deck, at + 8), method = U16(deck, at + 10);
        const uint32_t crc = U32(deck, at + 16), packed = U32(deck, at + 20);
        const uint32_t size = U32(deck, at + 24);
        const uint32_t nameLength = U16(deck, at + 28);
        const uint32_t more = U16(deck, at + 30) + U16(deck, at + 32);
        const qsizetype local = qsizetype(U32(deck, at + 42));
        if (!Fits(deck, uint64_t(at) + 46, nameLength)) return false;
        const QByteArray name = deck.mid(at + 46, nameLength);
        // The cursor moves past the entry before any `continue` below, so a skipped member never
        // stalls the walk.
        at += 46 + nameLength + more;

        // A bad local header drops only this member, not the whole deck.
        if (!Fits(deck, uint64_t(local), 30) || deck.mid(local, 4) != QByteArray(kLocal, 4))
            continue;
        // The local name and extra lengths can differ from the central ones, so the data offset is
        // taken from the local header.
        const uint64_t data = uint64_t(local) + 30 + U16(deck, local + 26) + U16(deck, local + 28);
        if (!Fits(deck, data, packed)) continue;
        uint64_t recordEnd = data + packed;
        // Flag bit 3 means a data descriptor follows the data: 16 bytes with its optional
        // signature, 12 bytes without.
        if (flags & 8) {
            const bool signed_ = Fits(deck, recordEnd, 4) &&
                                 deck.mid(qsizetype(recordEnd), 4) == QByteArray(kDescriptor, 4);
            recordEnd += signed_ ? 16 : 12;
            if (!Fits(deck, 0, recordEnd)) continue;
        }
        const QByteArray stored = deck.mid(qsizetype(data), qsizetype(packed));
        std::optional<QByteArray> content;
        // Stored data counts only when its packed and unpacked sizes agree; any other method
        // leaves `content` empty and skips the member.
        if (method == 0 && packed == size) content = stored;
        if (method == 8) content = Inflate(stored, size);
        if (!content ||
            (crc32(0, reinterpret_cast<const Bytef*>(content->constData()), uInt(content->size())) &
             0xFFFFFFFFu) != crc)
            continue;
        // Folders hold nothing; the manifest is rewritten when pictures are lost.
        if (name.endsWith('/') || name == "META-INF/manifest.xml") continue;
        // The record runs from the local header through the descriptor, which is exactly the span
        // HeldBy searches for.
        m_members.push_back(
            {QString::fromLatin1(name), deck.mid(local, qsizetype(recordEnd) - local), *content});
    }
    // Returns true even when no member was taken.
    return true;
}

std::vector<const DeckOracle::Member*> DeckOracle::HeldBy(const QByteArray& input) const {
    // Every local header's name and where it starts.
    std::vector<std::pair<qsizetype, QByteArray>> headers;
    // Each search restarts one byte past the last hit, so every occurrence is found, and only
    // headers whose whole name fits are kept.
    for (qsizetype at = input.indexOf(QByteArray(kLocal, 4)); at >= 0;
         at = input.indexOf(QByteArray(kLocal, 4), at + 1))
        if (Fits(input, uint64_t(at), 30) && Fits(input, uint64_t(at) + 30, U16(input, at + 26)))
            headers.emplace_back(at, input.mid(at + 30, U16(input, at + 26)));

    std::vector<const Member*> held;
    for (const Member& member : m_members) {
        if (input.indexOf(member.record) < 0) continue;
        // Another member of the same name may take its place; a copy of the
        // same record may not.
        const QByteArray name = member.name.toLatin1();
        bool claimed = false;
        // A header claims the name only when the bytes starting at it differ from the record, so a
        // second identical copy of the record does not count.
        for (const auto& [at, other] : headers)
            if (other == name && input.mid(at, member.record.size()) != member.record)
                claimed = true;
        if (!claimed) held.push_back(&member);
    }
    return held;
}
