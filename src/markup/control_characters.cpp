/*
 * Spells C0, DEL and C1 control characters as visible hex escapes, and can let line feeds pass
 * through unchanged.
 */
#include "markup/control_characters.h"

bool IsShownAsEscape(QChar c) {
    const char16_t u = c.unicode();
    return u < 0x20 || (u >= 0x7F && u <= 0x9F);
}

QString EscapeControlCharacters(const QString& text, bool keepLineBreaks) {
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        // Every escaped code is below 0xA0, so two hex digits always suffice: ESC becomes "\x1b".
        if (IsShownAsEscape(c) && !(keepLineBreaks && c == u'\n'))
            out += QString("\\x%1").arg(int(c.unicode()), 2, 16, QChar('0'));
        else
            out += c;
    }
    return out;
}
