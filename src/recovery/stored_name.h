#pragma once

// How the bytes of a member name become the name the entry table keeps,
// and back. A name is kept one character per byte with "/" turned into "\",
// and both "/" and "\" separate folder levels below the working folder.
//
// Two things a name's bytes alone do not say are taken from the package:
// - the Unicode path extra field (0x7075) holds the name in UTF-8 for a
//   header whose bytes are in some old code page; it counts only when the
//   CRC-32 it carries is that of the header's bytes;
// - in a double-byte code page (Shift-JIS) the second byte of a character
//   may be 0x5C, the code of "\": such a byte is part of a character, never
//   a separator. It is kept as kBackslashInCharacter, which no byte gives,
//   so that neither the folders made from the name nor the package written
//   back split the name there; the package gets the 0x5C byte again.

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <optional>

// A 0x5C byte that is the second byte of a double-byte character.
constexpr char16_t kBackslashInCharacter = u'\uF05C';

// The longest name the entry table keeps (its record has room for this many
// characters and a terminating zero); the rest of a longer name is dropped.
constexpr int kMaxStoredNameChars = 1023;

// The UTF-8 name of a Unicode path extra field (id 0x7075, version 1) in
// `extra` that was written for a header name whose bytes are `nameBytes`
// (its CRC-32 is theirs); nothing when there is none, or it is no UTF-8.
std::optional<QByteArray> UnicodePathOf(const unsigned char* extra, size_t size,
                                        const QByteArray& nameBytes);

// What the package says of a name besides its bytes.
struct NameEvidence {
    uint16_t flags = 0;                 // the header's general-purpose flags
    std::optional<QByteArray> unicode;  // from UnicodePathOf, for these bytes
};

// The stored name of the header name `bytes` (the bytes the name is read
// from, up to its end or zero byte). With `complete` (the completion
// switch), a Unicode path field names the member. Without it, the field
// only says which "\" bytes are part of characters: the name is otherwise
// the header's bytes, as the package holds them. `byUnicodeField` tells
// whether the field decided anything.
QString StoredNameOfBytes(const QByteArray& bytes, const NameEvidence& evidence, bool complete,
                          bool* byUnicodeField = nullptr);

// The stored name of name bytes a witness gives ("/" between levels) with
// nothing else known of them, the completion switch on.
QString StoredNameOfBytes(const QByteArray& bytes);

// The bytes a package holds for a stored name: "/" between levels, and a
// "\" that is part of a character as the 0x5C byte it was. Characters above
// 0xFF other than that one give nothing (false).
bool NameBytesOfStored(const QString& stored, QByteArray* bytes);
