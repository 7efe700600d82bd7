/*
 * Reads style-sheet text into a map from lower-cased selector to the raw text of its block, and
 * later applies a block's declarations to a VelaStyle on demand. Parse only splits selectors from
 * blocks. ApplyStyle looks a selector up and hands its block to ApplyDeclarations, which splits
 * name and value pairs and routes each through ApplyProperty into one style field. Parsing is
 * lenient: text it cannot use is skipped, and unknown properties are ignored. Loading a sheet
 * clears the map first, and a selector that repeats within a sheet keeps its last block.
 */
#include "htmlbox/drawer/style_sheet.h"

#include <QRegularExpression>
#include <QStringList>

namespace {

// Only ASCII digits, letters and '.' can start a selector or property name, so text such as '}',
// ';', ':' or blanks between entries is skipped until one of these appears.
bool IsNameStart(QChar c) {
    const ushort u = c.unicode();
    return (u >= '0' && u <= '9') || (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || u == '.';
}

void ApplyDecoration(const QString& value, VelaStyle& s) {
    // Words are split on blanks and commas and applied in order, so "none underline" leaves only
    // underline set, while "underline none" clears all three; unknown words change nothing.
    const QStringList words = value.split(QRegularExpression("[ ,]"), Qt::SkipEmptyParts);
    if (words.isEmpty()) {
        s.underline = s.strikeout = s.overline = false;
        return;
    }
    for (const QString& w : words) {
        if (w == "none") {
            s.underline = s.strikeout = s.overline = false;
        } else if (w == "underline") {
            s.underline = true;
        } else if (w == "line-through") {
            s.strikeout = true;
        } else if (w == "overline") {
            s.overline = true;
        }
    }
}

// Property names are matched exactly, after ApplyDeclarations has lower-cased them; any other name
// leaves the style unchanged.
void ApplyProperty(const QString& name, const QString& value, VelaStyle& s,
                   const VelaValueContext& ctx) {
    if (name == "font-size") {
        s.fontSize = ReadSize(value, s.fontSize, true, ctx);
    } else if (name == "font-family") {
        // An empty family keeps the current face. The value reaching here is already lower-case,
        // so "Verdana" in a sheet arrives as "verdana".
        if (!value.isEmpty()) s.face = value;
    } else if (name == "font-style") {
        s.italic = ReadItalic(value, s.italic);
    } else if (name == "font-weight") {
        s.weight = ReadWeight(value, s.weight);
    } else if (name == "text-align") {
        s.align = ReadAlign(value, s.align);
    } else if (name == "text-transform") {
        s.transform = ReadTransform(value, s.transform);
    } else if (name == "color") {
        s.textColour = ReadColour(value, s.textColour, ctx);
    } else if (name == "background-color") {
        // A clear background only switches the mode to transparent; the previous back colour stays
        // stored for a later opaque setting.
        if (value.isEmpty() || value == "transparent") {
            s.backMode = 1;
        } else {
            s.backMode = 2;
            s.backColour = ReadColour(value, s.backColour, ctx);
        }
    } else if (name == "text-decoration") {
        ApplyDecoration(value, s);
    } else if (name == "vertical-align") {
        s.valign = ReadVAlign(value, s.valign);
    } else if (name == "border-color") {
        // One value sets both border colours, and the current light colour is the fallback for
        // both when the value is not read.
        s.borderLight = s.borderDark = ReadColour(value, s.borderLight, ctx);
    } else if (name == "border-width" || name == "size") {
        if (value == "thin") {
            // "thin" and "thick" scale the current width rather than setting one: a width of 4
            // becomes 3 (4 × 75 / 100) or 5 (4 × 125 / 100), and "medium" keeps it.
            s.borderWidth = s.borderWidth * 75 / 100;
        } else if (value == "thick") {
            s.borderWidth = s.borderWidth * 125 / 100;
        } else if (value != "medium") {
            s.borderWidth = ReadSize(value, s.borderWidth, false, ctx);
        }
        // Keeps width and style consistent: a zero width turns the border off, and a positive
        // width on a style-less border makes it solid.
        if (s.borderWidth == 0) s.borderStyle = 0;
        if (s.borderWidth > 0 && s.borderStyle == 0) s.borderStyle = 1;
    } else if (name == "border-style") {
        s.borderStyle = ReadBorderStyle(value, s.borderStyle);
        // The reverse rule: choosing a visible style on a zero-width border gives it a width of 1.
        if (s.borderStyle != 0 && s.borderWidth == 0) s.borderWidth = 1;
    } else if (name == "margin") {
        s.padding = ReadSize(value, s.padding, false, ctx);
    } else if (name == "padding") {
        s.spacing = ReadSize(value, s.spacing, false, ctx);
    }
}

}  // namespace

CVelaStyleSheet::CVelaStyleSheet() {
    // Starts with the built-in sheet, so FindStyle answers for body, p, h1 and the rest before any
    // sheet is loaded.
    LoadStyleSheet(std::nullopt);
}

QString CVelaStyleSheet::DefaultStyleSheet() {
    return QStringLiteral(
        "body {font-size: 10pt; color:black; font-family:Verdana}\r\n"
        "p {font-size: 10pt; color:black; font-family:Verdana; font-weight:bold}\r\n"
        "h1 {font-size: 14pt; color:black; font-family:Verdana; font-weight:bold}\r\n"
        "h2 {font-size: 13pt; color:#ff9900; font-family:Verdana; font-weight:bold}\r\n"
        "h3 {font-size: 12pt; color:#ff9900; font-family:Arial; font-weight:bold}\r\n"
        "h4 {font-size: 10pt; color:black; font-family:Verdana; font-weight:bold}\r\n"
        "h5 {font-size: 9pt; color:#ff9900; font-family:Verdana; font-weight:bold}\r\n"
        "h6 {font-size: 65%; color:#626262; font-family:Verdana; font-weight:normal}\r\n"
        "pre {font-size: 9pt; font-family:\"Courier\"; background-color:#fbedbb}\r\n"
        "code {color:#990000; font-family:Arial}\r\n"
        "a:link {text-decoration:none; color:blue}\r\n"
        "a:hover {text-decoration:underline; color:blue}\r\n"
        "sub {font-size:65%; vertical-align:bottom}\r\n"
        "sup {font-size:65%; vertical-align:top}\r\n"
        "big {font-size:125%}\r\n"
        "small {font-size:75%}\r\n"
        ".cpp-comment {color:green; font-style:italic}\r\n");
}

void CVelaStyleSheet::LoadStyleSheet(const std::optional<QString>& text) {
    // Clearing first means a loaded sheet replaces the built-in one entirely; selectors it lacks
    // are no longer found.
    m_selectors.clear();
    Parse(text ? *text : DefaultStyleSheet());
}

void CVelaStyleSheet::Parse(const QString& text) {
    const int n = text.size();
    int i = 0;
    while (i < n) {
        while (i < n && !IsNameStart(text[i])) ++i;
        if (i >= n) break;
        const int start = i;
        while (i < n && text[i] != ' ' && text[i] != '{') ++i;
        const QString selector = text.mid(start, i - start).toLower();
        // A missing '{' or '}' ends parsing; entries already stored stay, and the rest of the text
        // is dropped.
        const int open = text.indexOf('{', i);
        if (open < 0) break;
        const int close = text.indexOf('}', open + 1);
        if (close < 0) break;
        const QString block = text.mid(open + 1, close - open - 1);
        // A block of blanks is a block: it replaces an earlier one and sets nothing.
        if (!selector.isEmpty() && !block.isEmpty()) m_selectors[selector] = block;
        // Scanning resumes after the '}', so braces inside a block are not handled as nesting.
        i = close + 1;
    }
}

std::optional<QString> CVelaStyleSheet::FindStyle(const QString& name) const {
    // Lookups are lower-cased as the stored selectors are, so "H1" finds "h1".
    const auto it = m_selectors.find(name.toLower());
    if (it == m_selectors.end()) return std::nullopt;
    return it->second;
}

void CVelaStyleSheet::ApplyStyle(const QString& name, VelaStyle& style,
                                 const VelaValueContext& ctx) const {
    if (const auto block = FindStyle(name)) ApplyDeclarations(*block, style, ctx);
}

void CVelaStyleSheet::ApplyDeclarations(const QString& text, VelaStyle& style,
                                        const VelaValueContext& ctx) {
    // The whole block is lower-cased, values included, so colour names, keywords and quoted font
    // names are all compared in lower case.
    const QString block = text.toLower();
    const int n = block.size();
    int i = 0;
    while (i < n) {
        while (i < n && !IsNameStart(block[i])) ++i;
        if (i >= n) break;
        const int start = i;
        while (i < n && block[i] != ' ' && block[i] != ':') ++i;
        const QString name = block.mid(start, i - start);
        while (i < n && block[i] == ' ') ++i;
        QString value;
        if (i < n && block[i] == ':') {
            ++i;
            while (i < n && block[i] == ' ') ++i;
            // A quoted value is the text between the quotes: font-family:"Courier" gives courier.
            // An unclosed quote leaves the value empty and consumes the rest of the block.
            if (i < n && block[i] == '"') {
                const int close = block.indexOf('"', i + 1);
                if (close >= 0) value = block.mid(i + 1, close - i - 1);
                i = close < 0 ? n : close + 1;
                // What follows the quotes up to the ";" belongs to nothing.
                const int semi = block.indexOf(';', i);
                i = semi < 0 ? n : semi + 1;
            } else {
                const int semi = block.indexOf(';', i);
                const int stop = semi < 0 ? n : semi;
                // As written up to the ";": "red " is not a colour name.
                value = block.mid(i, stop - i);
                i = semi < 0 ? n : semi + 1;
            }
        } else {
            // No ":": the entry has an empty value and ends at the next ";".
            const int semi = block.indexOf(';', i);
            i = semi < 0 ? n : semi + 1;
        }
        ApplyProperty(name, value, style, ctx);
    }
}
