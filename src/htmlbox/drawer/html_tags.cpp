// The tags of the text flow: what each one does to the style and the pen.

#include <map>

#include "htmlbox/drawer/html_layout.h"
#include "htmlbox/drawer/style_values.h"

namespace {

// Values start at 1, and kLeft to kJustify run in a row, which the alignment case counts on.
enum Action {
    kBold = 1,
    kItalic,
    kUnderline,
    kStrikeout,
    kFont,
    kRule,
    kBreak,
    kTab,
    kLeft,
    kCenter,
    kRight,
    kJustify,
    kBaseline,
    kTop,
    kMiddle,
    kBottom,
    kBitmap,
    kIcon,
    kStrip,
    kString,
    kSheetEntry,
    kSpan,
    kLink,
};

// Tags sharing a group close each other: "</em>" ends an "<i>", and "</middle>" a "<vcenter>".
struct TagInfo {
    int action;
    const char* group;  // "" for tags that save no style
};

// Names are matched exactly: only lower-case tags are known.
const std::map<QString, TagInfo>& TagTable() {
    // Built once on first use; each sheet-entry tag is its own group and applies the sheet's style
    // of the same name.
    static const std::map<QString, TagInfo> kTags = [] {
        std::map<QString, TagInfo> t = {
            {"b", {kBold, "bold"}},
            {"i", {kItalic, "italic"}},
            {"em", {kItalic, "italic"}},
            {"u", {kUnderline, "underline"}},
            {"s", {kStrikeout, "strikeout"}},
            {"strike", {kStrikeout, "strikeout"}},
            {"font", {kFont, "font"}},
            {"hr", {kRule, ""}},
            {"br", {kBreak, ""}},
            {"t", {kTab, ""}},
            {"left", {kLeft, "left"}},
            {"center", {kCenter, "center"}},
            {"right", {kRight, "right"}},
            {"justify", {kJustify, "justify"}},
            {"baseline", {kBaseline, "baseline"}},
            {"top", {kTop, "top"}},
            {"vcenter", {kMiddle, "vcenter"}},
            {"middle", {kMiddle, "vcenter"}},
            {"bottom", {kBottom, "bottom"}},
            {"bmp", {kBitmap, ""}},
            {"icon", {kIcon, ""}},
            {"ilst", {kStrip, ""}},
            {"string", {kString, ""}},
            {"span", {kSpan, "span"}},
            {"a", {kLink, "link"}},
        };
        for (const char* name : {"body", "h1", "h2", "h3", "h4", "h5", "h6", "code", "pre", "big",
                                 "small", "sub", "sup"}) {
            t.emplace(QString::fromLatin1(name), TagInfo{kSheetEntry, name});
        }
        return t;
    }();
    return kTags;
}

}  // namespace

// Unknown and empty names are ignored. A tag with a group saves the whole style when opened and
// restores it when closed; the group is set on m_style before the push so the saved copy carries
// it, and cleared afterwards so no later style inherits it.
void CVelaHtmlLayout::Tag(const MarkupTag& tag) {
    if (tag.name.isEmpty()) return;
    const auto it = TagTable().find(tag.name);
    if (it == TagTable().end()) return;
    const TagInfo& info = it->second;
    const QString group = QString::fromLatin1(info.group);
    m_style.group = group;
    if (group.isEmpty()) {
        // No style saved: the closing form acts like the opening one.
        OpeningAction(info.action, tag);
        return;
    }
    if (!tag.closing) {
        m_stack.push_back(m_style);
        OpeningAction(info.action, tag);
        m_style.group.clear();
        SelectFont();
        return;
    }
    // Tags close in order: a closing tag that does not match the last opened
    // group is ignored.
    if (!m_stack.empty() && m_stack.back().group == group) {
        // Example: in "<b><i>x</b>y", the "</b>" finds "italic" on top and is ignored, so "y"
        // stays bold and italic until "</i>".
        m_style = m_stack.back();
        m_stack.pop_back();
        m_style.group.clear();
        SelectFont();
    }
    m_style.group.clear();
}

void CVelaHtmlLayout::OpeningAction(int action, const MarkupTag& tag) {
    switch (action) {
        case kBold:
            // 400 becomes 800, and a nested bold reaches the cap of 900.
            m_style.weight = std::min(m_style.weight * 2, 900);
            break;
        case kItalic:
            // Toggles, so a nested "<i>" turns italic off again until it closes.
            m_style.italic = !m_style.italic;
            break;
        case kUnderline:
            m_style.underline = !m_style.underline;
            break;
        case kStrikeout:
            m_style.strikeout = !m_style.strikeout;
            break;
        case kFont:
            FontAttributes(ReadAttributes(tag.attributeText));
            break;
        case kRule:
            Rule(ReadAttributes(tag.attributeText));
            break;
        case kBreak:
            // The line a break ends is recorded with justify off.
            m_line.justify = false;
            EndLine(ReadRepeatCount(tag.attributeText));
            break;
        case kTab:
            Tab(ReadRepeatCount(tag.attributeText));
            break;
        case kLeft:
        case kCenter:
        case kRight:
        case kJustify:
            // Align 0 is left, 1 centre, 2 right, 3 justify.
            m_style.align = action - kLeft;
            break;
        case kBaseline:
            // Valign 0 is top, 1 middle, 2 bottom, 3 baseline; table cells read 1 and 2 the same
            // way.
            m_style.valign = 3;
            break;
        case kTop:
            m_style.valign = 0;
            break;
        case kMiddle:
            m_style.valign = 1;
            break;
        case kBottom:
            m_style.valign = 2;
            break;
        case kBitmap:
        case kIcon:
        case kStrip:
            // Picture kinds: 0 bitmap, 1 icon, 2 strip.
            Picture(action == kBitmap ? 0
                    : action == kIcon ? 1
                                      : 2,
                    ReadAttributes(tag.attributeText));
            break;
        case kString:
            ResourceString(ReadAttributes(tag.attributeText));
            break;
        case kSheetEntry:
            m_set.sheet.ApplyStyle(tag.name, m_style, ValueContext());
            break;
        case kSpan:
            for (const auto& [name, value] : ReadAttributes(tag.attributeText)) {
                // Each class names the sheet entry "." plus the class; several class attributes
                // apply in turn.
                if (name == "class") m_set.sheet.ApplyStyle("." + value, m_style, ValueContext());
            }
            break;
        case kLink:
            LinkTag(ReadAttributes(tag.attributeText));
            break;
        default:
            break;
    }
}

void CVelaHtmlLayout::FontAttributes(const MarkupAttributes& attributes) {
    const VelaValueContext ctx = ValueContext();
    for (const auto& [name, value] : attributes) {
        if (name == "face") {
            if (!value.isEmpty()) m_style.face = value;
        } else if (name == "size") {
            m_style.fontSize = ReadSize(value, m_style.fontSize, true, ctx);
        } else if (name == "color") {
            m_style.textColour = ReadColour(value, m_style.textColour, ctx);
        } else if (name == "style") {
            // Each letter turns its attribute on, or off when "-" stands right before it: "b-iu"
            // gives bold, upright and underlined; "-b" sets weight 400 and plain "b" 700.
            bool off = false;
            for (const QChar c : value) {
                switch (c.unicode()) {
                    case '-':
                        off = true;
                        continue;
                    case 'b':
                        m_style.weight = off ? 400 : 700;
                        break;
                    case 'i':
                        m_style.italic = !off;
                        break;
                    case 'u':
                        m_style.underline = !off;
                        break;
                    case 's':
                        m_style.strikeout = !off;
                        break;
                    case 'o':
                        m_style.overline = !off;
                        break;
                    default:
                        break;
                }
                off = false;
            }
        } else if (name == "weight") {
            m_style.weight = ReadWeight(value, m_style.weight);
        } else if (name == "bkgnd") {
            // Mode 1 is no background, taken when colours are disabled, the value is empty or it
            // is "transparent"; mode 2 fills with the colour.
            if (!m_set.coloursEnabled || value.isEmpty() || value == "transparent") {
                m_style.backMode = 1;
            } else {
                m_style.backMode = 2;
                m_style.backColour = ReadColour(value, m_style.backColour, ctx);
            }
        }
    }
}

// Kind defaults to 2 with no text; href gives kind 1 and msg kind 2, the later attribute winning.
// Links are numbered in the order met, and the one whose number equals the hovered link takes the
// sheet's "a:hover" style, the others "a:link".
void CVelaHtmlLayout::LinkTag(const MarkupAttributes& attributes) {
    m_style.linkKind = 2;
    m_style.linkText.clear();
    for (const auto& [name, value] : attributes) {
        if (name == "href") {
            m_style.linkKind = 1;
            m_style.linkText = value;
        } else if (name == "msg") {
            m_style.linkKind = 2;
            m_style.linkText = value;
        }
    }
    ++m_nLinkCounter;
    m_set.sheet.ApplyStyle(m_nLinkCounter == m_set.hoveredLink ? "a:hover" : "a:link", m_style,
                           ValueContext());
}

// The sheet's "hr" entry is applied to a copy, so it sets only the rule's default colour and
// leaves the following text alone. Width is a percentage (default 100) or pixels, whichever
// attribute came last.
void CVelaHtmlLayout::Rule(const MarkupAttributes& attributes) {
    VelaStyle rule = m_style;
    const VelaValueContext ctx = ValueContext();
    m_set.sheet.ApplyStyle(QStringLiteral("hr"), rule, ctx);
    int percent = 100;
    int pixels = 0;
    int thickness = 1;
    COLORREF colour = rule.textColour;
    for (const auto& [name, value] : attributes) {
        if (name == "width") {
            if (value.endsWith('%')) {
                percent = ReadSize(value, 100, false, ctx);
                pixels = 0;
            } else if (!value.isEmpty()) {
                pixels = std::max(0, ReadSize(value, 0, false, ctx));
                percent = 0;
            }
        } else if (name == "size") {
            // 0 (or less) is a rule of no thickness: it takes its line, and
            // nothing is drawn, as a styled line of width 0 draws nothing.
            thickness = std::max(0, ReadSize(value, thickness, false, ctx));
        } else if (name == "color") {
            colour = ReadColour(value, colour, ctx);
        }
    }
    m_bLineHasContent = true;
    if (m_bMeasuring) {
        // Measuring reserves thickness + 8 for the line; a percentage width is added to the line
        // record and advances the pen by only 1.
        m_line.height = std::max(m_line.height, thickness + 8);
        if (percent > 0) {
            m_line.percent += percent;
            m_x += 1;
        } else {
            m_x += pixels;
        }
        return;
    }
    // Drawing turns the percentage into pixels of the room, so 50% of a 400-wide room is 200, and
    // the rule runs across the middle of the line.
    const int width = percent > 0 ? (m_right - m_left) * percent / 100 : pixels;
    const int y = m_nLineTop + m_line.height / 2;
    if (width > 0 && thickness > 0) {
        m_dc.DrawLine(QPoint(m_x, y), QPoint(m_x + width - 1, y), VelaToQColor(colour), thickness,
                      VelaPenStyle::Solid);
    }
    m_x += width;
}

void CVelaHtmlLayout::Tab(int count) {
    const int tab = m_set.tabWidth > 0 ? m_set.tabWidth : 32;
    // Stops count from where the line starts, the same in both passes (a
    // mend): counted from the left edge, a centred or right-aligned line
    // drawn at its offset would meet other stops than it was measured with,
    // grow by up to a tab, and run past the right edge of the rectangle.
    const int offset = m_x - m_nLineStart;
    // A pen off a stop first moves to the next one, which uses up one tab: with tab 32, offset 40
    // and two tabs the pen goes to 64, then 96; on a stop every tab is a full width.
    if (offset % tab != 0) {
        m_x = m_nLineStart + (offset / tab + 1) * tab;
        --count;
    }
    m_x += count * tab;
    m_bLineHasContent = true;
}

void CVelaHtmlLayout::ResourceString(const MarkupAttributes& attributes) {
    QString text;
    for (const auto& [name, value] : attributes) {
        if (name == "idres")
            text = m_set.host.ResourceString(ReadSize(value, 0, false, ValueContext()));
    }
    if (text.isEmpty()) return;
    // Measuring lifts the line's height by the ascent and its descent by the rest; drawing places
    // the text with TextTop, fills its background only in mode 2 with colours enabled, and passes
    // its rectangle to AddLinkArea.
    const VelaTextExtent extent = Measure(text);
    if (m_bMeasuring) {
        m_line.height = std::max(m_line.height, extent.ascent);
        m_line.descent = std::max(m_line.descent, extent.height - extent.ascent);
    } else {
        const int top = TextTop(extent);
        m_dc.DrawText(m_font, m_x, top, text, VelaToQColor(m_style.textColour),
                      m_style.backMode == 2 && m_set.coloursEnabled,
                      VelaToQColor(m_style.backColour));
        AddLinkArea(QRect(m_x, top, extent.width, extent.height));
    }
    m_x += extent.width;
    m_bLineHasContent = true;
}
