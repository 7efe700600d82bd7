#include "recovery/member_name_text.h"

#include "recovery/stored_name.h"

bool IsUtf8BeyondAscii(const QByteArray& bytes) {
    bool beyond = false;
    for (const char c : bytes)
        if (static_cast<unsigned char>(c) > 0x7F) {
            beyond = true;
            break;
        }
    // Decoding replaces every byte that is no UTF-8, so such bytes do not
    // come back the same.
    return beyond && QString::fromUtf8(bytes).toUtf8() == bytes;
}

QString DecodedMemberName(const QString& stored) {
    bool beyond = false;
    QByteArray bytes;
    bytes.reserve(stored.size());
    for (const QChar c : stored) {
        // A "\" byte that is part of a character is shown as the byte it is.
        if (c.unicode() == kBackslashInCharacter) {
            bytes.append('\\');
            beyond = true;
            continue;
        }
        if (c.unicode() > 0xFF) return stored;  // text already, not bytes
        beyond = beyond || c.unicode() > 0x7F;
        bytes.append(char(c.unicode()));
    }
    if (!beyond) return stored;
    return IsUtf8BeyondAscii(bytes) ? QString::fromUtf8(bytes) : QString::fromLatin1(bytes);
}

QString StoredMemberName(const QString& text) {
    return QString::fromLatin1(text.toUtf8());
}
