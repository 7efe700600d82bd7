#pragma once

#include <QString>
#include <utility>
#include <vector>

// Reading the message mini-markup: entities, the split into text runs and
// tags, and tag attributes. The drawer paints what these read; the terminal
// program prints it as plain text.

// Replaces the named entities (&amp;, &lt;, &bull;, ...) and numeric
// references (&#39;, &#x27;, &#9;) in one pass from left to right; what one
// replacement yields is never read again, so "&amp;lt;" shows as "&lt;".
// Anything else after an "&" stays as written.
QString DecodeEntities(const QString& text);

// The entity table, in ascending order of the names.
const std::vector<std::pair<QString, QString>>& EntityTable();

struct MarkupToken {
    bool isTag = false;
    QString text;  // a text run (entities still encoded) or the inside of a tag
};

// Reads the next token from `pos`; false at the end. A "<<" and a "<" at the
// very end are a literal "<" in the run; a "<" with no ">" after it is dropped.
bool NextMarkupToken(const QString& text, int& pos, MarkupToken& token);

struct MarkupTag {
    QString name;  // without the "/" of a closing tag
    bool closing = false;
    QString attributeText;
};
MarkupTag SplitTag(const QString& inside);

using MarkupAttributes = std::vector<std::pair<QString, QString>>;
// name=value pairs; values quoted with ' or ", or bare up to a space or "=";
// a name without "=" has an empty value. Values have their entities decoded.
MarkupAttributes ReadAttributes(const QString& attributeText);

// The count of br=2 and t=3: missing or not positive means 1.
int ReadRepeatCount(const QString& attributeText);

// The markup as plain text, like MarkupToPlainText (markup.h), for markup
// held as a string (a message box's resolved text); with `printable`,
// control characters of the text are spelt "\x09" as the message box shows
// them (the line breaks and tabs of tags stay).
QString MarkupTextToPlain(const QString& markupText, bool printable = false);
