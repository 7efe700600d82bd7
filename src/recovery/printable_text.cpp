#include "recovery/printable_text.h"

#include "markup/control_characters.h"

// One spelling of control characters for every place a name is shown: the
// message box's drawer escapes them the same way.
bool IsControlCharacter(QChar c) {
    return IsShownAsEscape(c);
}

QString PrintableText(const QString& text, bool keepLineBreaks) {
    return EscapeControlCharacters(text, keepLineBreaks);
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
