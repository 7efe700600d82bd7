/*
 * Reads the message mini-markup: NextMarkupToken splits text into text runs and tag bodies,
 * advancing a caller-held position until it returns false. SplitTag separates a tag's name from
 * its attribute text, which ReadAttributes or ReadRepeatCount then interpret. DecodeEntities
 * expands named and numeric references in text runs and attribute values and copies anything
 * unrecognized literally.
 */
#include "markup/markup_tokens.h"

#include <algorithm>

namespace {

// Digits, ASCII letters and '.' may begin an attribute name; ReadAttributes skips any other
// character between attributes.
bool IsAttributeStart(QChar c) {
    const ushort u = c.unicode();
    return (u >= '0' && u <= '9') || (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || u == '.';
}

// "&#39;" or "&#x27;" at `pos`; the length read, or 0.
int ReadNumericReference(const QString& text, int pos, QString& out) {
    int i = pos + 2;
    const int n = text.size();
    int base = 10;
    if (i < n && (text[i] == 'x' || text[i] == 'X')) {
        base = 16;
        ++i;
    }
    const int digitsStart = i;
    quint32 value = 0;
    // At most eight digits are read, which keeps value within quint32; a ninth digit leaves i on a
    // non-semicolon, so "&#123456789;" is not decoded.
    while (i < n && i - digitsStart < 8) {
        const int d = QChar(text[i]).digitValue();
        const ushort u = text[i].unicode();
        int v = -1;
        // Non-ASCII digits are refused; in base 10 a letter leaves v at -1 and ends the scan.
        if (d >= 0 && d < 10 && u < 128) v = d;
        if (base == 16 && u >= 'a' && u <= 'f') v = u - 'a' + 10;
        if (base == 16 && u >= 'A' && u <= 'F') v = u - 'A' + 10;
        if (v < 0) break;
        value = value * base + v;
        ++i;
    }
    if (i == digitsStart || i >= n || text[i] != ';') return 0;
    // A control character comes back as itself (escaped plain text carries
    // tabs and line feeds this way); NUL and non-characters stay as written.
    if (value == 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
    // Above U+FFFF this gives a surrogate pair. The length counts from '&' through ';', so it is 5
    // for "&#39;".
    out = QString::fromUcs4(reinterpret_cast<const char32_t*>(&value), 1);
    return i + 1 - pos;
}

}  // namespace

// Each name includes its semicolon, so "&amp" without one is not decoded; no entry is a prefix of
// another, so the scan order does not change the result.
const std::vector<std::pair<QString, QString>>& EntityTable() {
    static const std::vector<std::pair<QString, QString>> kEntities = {
        {"&amp;", "&"},
        {"&bull;", QString(QChar(0x2022))},
        {"&copy;", QString(QChar(0x00A9))},
        {"&euro;", QString(QChar(0x20AC))},
        {"&gt;", ">"},
        {"&iquest;", QString(QChar(0x00BF))},
        {"&lt;", "<"},
        {"&nbsp;", " "},
        {"&para;", QString(QChar(0x00B6))},
        {"&pound;", QString(QChar(0x00A3))},
        {"&quot;", "\""},
        {"&reg;", QString(QChar(0x00AE))},
        {"&trade;", QString(QChar(0x2122))},
    };
    return kEntities;
}

QString DecodeEntities(const QString& text) {
    if (!text.contains('&')) return text;
    QString out;
    out.reserve(text.size());
    const int n = text.size();
    int i = 0;
    while (i < n) {
        if (text[i] != '&') {
            out += text[i++];
            continue;
        }
        bool replaced = false;
        if (i + 1 < n && text[i + 1] == '#') {
            QString ch;
            const int len = ReadNumericReference(text, i, ch);
            if (len > 0) {
                out += ch;
                i += len;
                replaced = true;
            }
        } else {
            for (const auto& [entity, replacement] : EntityTable()) {
                if (QStringView(text).mid(i).startsWith(entity)) {
                    out += replacement;
                    i += entity.size();
                    replaced = true;
                    break;
                }
            }
        }
        // An unrecognized or malformed reference keeps its '&' and scanning resumes at the next
        // character, so "&foo;" comes through unchanged.
        if (!replaced) out += text[i++];
    }
    return out;
}

bool NextMarkupToken(const QString& text, int& pos, MarkupToken& token) {
    const int n = text.size();
    if (pos >= n) return false;
    token.isTag = false;
    token.text.clear();
    // A tag starts at '<' followed by anything but '<' and needs a later '>'; "<<" instead goes to
    // the text loop below as a literal.
    if (text[pos] == '<' && pos + 1 < n && text[pos + 1] != '<') {
        const int close = text.indexOf('>', pos + 1);
        if (close >= 0) {
            token.isTag = true;
            token.text = text.mid(pos + 1, close - pos - 1);
            pos = close + 1;
            return true;
        }
        // No end to the tag: the "<" goes and the rest is text.
        ++pos;
    }
    // Text accumulates until a '<' that starts a tag; because "<<" ends the run, "a<<b" comes back
    // as the runs "a<" and "b".
    while (pos < n) {
        const QChar c = text[pos];
        if (c != '<') {
            token.text += c;
            ++pos;
            continue;
        }
        if (pos + 1 >= n) {  // a "<" at the very end is itself
            token.text += '<';
            ++pos;
            break;
        }
        if (text[pos + 1] == '<') {  // "<<" is one literal "<" and ends the run
            token.text += '<';
            pos += 2;
            break;
        }
        if (text.indexOf('>', pos + 1) < 0) {
            ++pos;  // dropped, the rest is read as text
            continue;
        }
        break;  // a tag follows
    }
    return true;
}

// The name ends at the first space or '=', so "br=2" gives name "br" and attribute text "=2"; a
// leading '/' marks a closing tag and is removed.
MarkupTag SplitTag(const QString& inside) {
    MarkupTag tag;
    int cut = 0;
    while (cut < inside.size() && inside[cut] != ' ' && inside[cut] != '=') ++cut;
    tag.name = inside.left(cut);
    int rest = cut;
    while (rest < inside.size() && inside[rest] == ' ') ++rest;
    tag.attributeText = inside.mid(rest);
    if (tag.name.startsWith('/')) {
        tag.closing = true;
        tag.name.remove(0, 1);
    }
    return tag;
}

// A value is quoted, or bare up to a space or '='; an unclosed quote takes the rest of the text.
// Only values are decoded: `href="a&amp;b" x` gives (href, a&b) and (x, empty).
MarkupAttributes ReadAttributes(const QString& text) {
    MarkupAttributes attributes;
    int i = 0;
    const int n = text.size();
    while (i < n) {
        while (i < n && !IsAttributeStart(text[i])) ++i;
        if (i >= n) break;
        const int nameStart = i;
        while (i < n && text[i] != ' ' && text[i] != '=') ++i;
        const QString name = text.mid(nameStart, i - nameStart);
        while (i < n && text[i] == ' ') ++i;
        QString value;
        if (i < n && text[i] == '=') {
            ++i;
            while (i < n && text[i] == ' ') ++i;
            if (i < n && (text[i] == '\'' || text[i] == '"')) {
                const QChar quote = text[i++];
                const int end = text.indexOf(quote, i);
                const int stop = end < 0 ? n : end;
                value = text.mid(i, stop - i);
                i = end < 0 ? n : end + 1;
            } else {
                const int valueStart = i;
                while (i < n && text[i] != ' ' && text[i] != '=') ++i;
                value = text.mid(valueStart, i - valueStart);
            }
        }
        attributes.emplace_back(name, DecodeEntities(value));
    }
    return attributes;
}

// A missing, non-numeric or zero count gives 1. Reading stops once the count reaches 10000, so
// "=123456" stops at 12345 and yields the 1000 cap without overflow.
int ReadRepeatCount(const QString& attributeText) {
    QString t = attributeText.trimmed();
    if (!t.startsWith('=')) return 1;
    t = t.mid(1).trimmed();
    int count = 0;
    int i = 0;
    while (i < t.size() && t[i].isDigit() && t[i].unicode() < 128 && count < 10000) {
        count = count * 10 + t[i].digitValue();
        ++i;
    }
    // A huge count could only push the text out of any picture.
    return count > 0 ? std::min(count, 1000) : 1;
}
