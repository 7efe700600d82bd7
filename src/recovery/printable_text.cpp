#include "recovery/printable_text.h"

bool IsControlCharacter(QChar c) {
    const char16_t u = c.unicode();
    return u < 0x20 || (u >= 0x7F && u <= 0x9F);
}

QString PrintableText(const QString& text, bool keepLineBreaks) {
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (IsControlCharacter(c) && !(keepLineBreaks && c == u'\n'))
            out += QString("\\x%1").arg(int(c.unicode()), 2, 16, QChar('0'));
        else
            out += c;
    }
    return out;
}

QString PrintableLogLine(const QString& line) {
    qsizetype end = line.size();
    while (end > 0 && (line[end - 1] == '\n' || line[end - 1] == '\r')) --end;
    return PrintableText(line.left(end)) + line.mid(end);
}

bool IsNameControlCharacter(QChar c) {
    return c.unicode() < 0x20 || c.unicode() == 0x7F;
}

QString WithoutControlCharacters(const QString& name) {
    QString out = name;
    for (QChar& c : out)
        if (IsNameControlCharacter(c)) c = u'_';
    return out;
}
