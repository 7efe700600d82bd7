#include "recovery/stored_name.h"

#include <algorithm>
#include <vector>

#include "recovery/crc32.h"
#include "recovery/zip_cursor.h"
#include "recovery/zip_format.h"

namespace {

// Where the "\" bytes of `bytes` are second bytes of Shift-JIS characters,
// when the whole name reads as Shift-JIS; nothing otherwise. A name in
// another code page may read so too (a Latin-1 folder name ending in "é"
// before a "\" separator): the package then gets back the very bytes it
// held, only the working folder keeps the name in one level.
std::vector<int> ShiftJisBackslashes(const QByteArray& bytes) {
    std::vector<int> at;
    const auto lead = [](uint8_t b) {
        return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
    };
    const auto trail = [](uint8_t b) { return b >= 0x40 && b <= 0xFC && b != 0x7F; };
    for (int i = 0; i < bytes.size();) {
        const uint8_t b = uint8_t(bytes[i]);
        if (b < 0x80 || (b >= 0xA1 && b <= 0xDF)) {  // ASCII, half-width katakana
            ++i;
            continue;
        }
        if (!lead(b) || i + 1 >= bytes.size() || !trail(uint8_t(bytes[i + 1]))) return {};
        if (bytes[i + 1] == '\\') at.push_back(i + 1);
        i += 2;
    }
    return at;
}

int Separators(const QByteArray& bytes) {
    return int(bytes.count('/') + bytes.count('\\'));
}

}  // namespace

std::optional<QByteArray> UnicodePathOf(const unsigned char* extra, size_t size,
                                        const QByteArray& nameBytes) {
    const uint32_t nameCrc = Crc32(0, nameBytes.constData(), size_t(nameBytes.size()));
    zip::Cursor c(extra, size);
    while (c.Has(zip::kExtraRecordHeader)) {
        const uint16_t id = c.U16();
        const uint16_t dataSize = c.U16();
        const unsigned char* data = c.Bytes(dataSize);
        if (!data) break;
        if (id != zip::kUnicodePathExtraId || dataSize < 5) continue;
        zip::Cursor field(data, dataSize);
        const uint8_t version = field.U8();
        const uint32_t crc = field.U32();
        const size_t utf8Bytes = field.Remaining();
        const unsigned char* utf8 = field.Bytes(utf8Bytes);
        if (version != 1 || crc != nameCrc || !utf8 || utf8Bytes == 0) continue;
        const QByteArray name(reinterpret_cast<const char*>(utf8), int(utf8Bytes));
        // Text that is no UTF-8 is no better a name than the header's bytes.
        if (QString::fromUtf8(name).toUtf8() != name || name.contains('\0')) continue;
        return name;
    }
    return std::nullopt;
}

QString StoredNameOfBytes(const QByteArray& bytes, const NameEvidence& evidence, bool complete,
                          bool* byUnicodeField) {
    if (byUnicodeField) *byUnicodeField = false;
    if (complete && evidence.unicode) {
        if (byUnicodeField) *byUnicodeField = true;
        QString name = QString::fromLatin1(evidence.unicode->left(kMaxStoredNameChars));
        name.replace('/', '\\');
        return name;
    }

    std::vector<int> inCharacter;
    // Only a name that is neither ASCII nor UTF-8 can hold a double-byte
    // character: no UTF-8 byte after the first of a character is below 0x80.
    const bool legacy = !(evidence.flags & zip::kFlagUtf8Name) && bytes.contains('\\') &&
                        std::any_of(bytes.begin(), bytes.end(), [](char c) { return c & 0x80; }) &&
                        QString::fromUtf8(bytes).toUtf8() != bytes;
    if (legacy) {
        bool decided = false;
        if (evidence.unicode) {
            // The UTF-8 name has as many levels as the name really has: the
            // "\" bytes it has no separator for are parts of characters.
            const int levels = Separators(*evidence.unicode);
            const int slashes = int(bytes.count('/'));
            if (levels == Separators(bytes)) {
                decided = true;
            } else if (levels == slashes && !evidence.unicode->contains('\\')) {
                for (int i = 0; i < bytes.size(); ++i)
                    if (bytes[i] == '\\') inCharacter.push_back(i);
                decided = true;
            }
        }
        if (byUnicodeField) *byUnicodeField = decided;
        if (!decided) inCharacter = ShiftJisBackslashes(bytes);
    }

    QString name = QString::fromLatin1(bytes);
    name.replace('/', '\\');
    for (const int i : inCharacter) name[i] = QChar(kBackslashInCharacter);
    return name;
}

QString StoredNameOfBytes(const QByteArray& bytes) {
    return StoredNameOfBytes(bytes, NameEvidence{}, true);
}

bool NameBytesOfStored(const QString& stored, QByteArray* bytes) {
    bytes->clear();
    bytes->reserve(stored.size());
    for (const QChar c : stored) {
        if (c == u'\\' || c == u'/')
            bytes->append('/');
        else if (c.unicode() == kBackslashInCharacter)
            bytes->append('\\');
        else if (c.unicode() <= 0xFF)
            bytes->append(char(c.unicode()));
        else
            return false;
    }
    return true;
}
