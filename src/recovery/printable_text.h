#pragma once

#include <QString>

// Names come from damaged packages and from the file system, and may hold
// control characters (ESC, BEL, line feeds) that a terminal would obey and
// a window would show as nothing. Shown to the user, each such character
// (U+0000..U+001F, U+007F, U+0080..U+009F) becomes an escape: "\x1b".

// Whether `c` is such a control character.
bool IsControlCharacter(QChar c);

// `text` with every control character escaped; with `keepLineBreaks`, a
// line feed stays (a message's own lines).
QString PrintableText(const QString& text, bool keepLineBreaks = false);

// A log line: the line breaks that end it stay, everything before them is
// made printable (a name's own line feed included).
QString PrintableLogLine(const QString& line);

// Names made on disk hold no control character of their encoding (C0 and
// DEL, the bytes a terminal obeys when the name is listed): each becomes "_".
// Characters U+0080..U+009F stay, since they stand for bytes of multi-byte
// names that must come back byte for byte when the package is written.
bool IsNameControlCharacter(QChar c);
QString WithoutControlCharacters(const QString& name);
