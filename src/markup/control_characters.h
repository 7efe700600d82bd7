#pragma once

#include <QChar>
#include <QString>

// Names come from damaged packages and from the file system, and may hold
// control characters (ESC, BEL, tabs, line feeds) that a terminal would obey
// and a window would show as nothing, as a blank or as a missing-glyph box.
// Wherever a name is shown (the file list, the log, the message box, the
// status bar) each such character (U+0000..U+001F, U+007F, U+0080..U+009F)
// is spelt the same way, as an escape: "\x1b", "\x09".

// Whether `c` is such a control character.
bool IsShownAsEscape(QChar c);

// `text` with every control character escaped; with `keepLineBreaks`, a
// line feed stays (a message's own lines). PrintableText (recovery) is this.
QString EscapeControlCharacters(const QString& text, bool keepLineBreaks = false);
