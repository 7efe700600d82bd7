/*
 * Lays out the drawer's markup in two passes that run the same code. A measuring pass, built
 * without a measured result, records each line's width, height, alignment, space count and justify
 * flag, along with the strip animations it meets. A drawing pass reads those records back in the
 * same order to place and justify each line, and it collects link areas as it draws. Run resets
 * the pass state and applies the body style; LayoutContent then splits the text into flows and
 * tables, LayoutFlow turns a flow into tags and text runs, and PlaceText breaks runs into lines
 * with StartLine and EndLine. Because m_nLineIndex pairs drawn lines with measured ones, both
 * passes must break at the same places.
 */
#include "htmlbox/drawer/html_layout.h"

#include <algorithm>
#include <utility>

#include "markup/control_characters.h"

namespace {

// A line may end just after one of these characters.
bool IsBreakAfter(QChar c) {
    switch (c.unicode()) {
        case ' ':
        case '-':
        case '.':
        case ',':
        case '!':
        case ':':
        case ';':
        case ')':
        case '}':
        case ']':
        case '?':
            return true;
        default:
            return false;
    }
}

// Transform 1 upper-cases, 2 lower-cases, and 3 lower-cases and then capitalises an ASCII letter
// at the start or after a space: "hello WORLD" gives "Hello World".
QString Transformed(const QString& run, int transform) {
    switch (transform) {
        case 1:
            return run.toUpper();
        case 2:
            return run.toLower();
        case 3: {
            QString t = run.toLower();
            for (int i = 0; i < t.size(); ++i) {
                const ushort u = t[i].unicode();
                // Subtracting 32 turns an ASCII lower-case letter into its capital.
                if (u >= 'a' && u <= 'z' && (i == 0 || t[i - 1] == ' ')) t[i] = QChar(u - 32);
            }
            return t;
        }
        default:
            return run;
    }
}

// A control character in a run (escaped plain text brings tabs and line
// feeds as references) is spelt as an escape, "\x09", as the file list and
// the log spell it: a font would draw it unpredictably, and a blank would
// hide it.
QString Printable(const QString& run) {
    return EscapeControlCharacters(run);
}

// Only spaces are trimmed; tabs and other blanks stay.
QString TrimmedRight(const QString& s) {
    int n = s.size();
    while (n > 0 && s[n - 1] == ' ') --n;
    return s.left(n);
}

QString TrimmedLeft(const QString& s) {
    int i = 0;
    while (i < s.size() && s[i] == ' ') ++i;
    return s.mid(i);
}

}  // namespace

CVelaHtmlLayout::CVelaHtmlLayout(const VelaLayoutSettings& settings, CVelaCanvas& dc,
                                 const VelaLayoutResult* measured)
    : m_set(settings), m_dc(dc), m_measured(measured), m_bMeasuring(measured == nullptr) {}

VelaValueContext CVelaHtmlLayout::ValueContext() {
    VelaValueContext ctx;
    ctx.dotsPerInchY = m_dc.DotsPerInchY();
    // The heights are measured only when a value needs them, in whatever font is selected at that
    // moment.
    ctx.fontHeight = [this] { return Measure(QString()).height; };
    ctx.xHeight = [this] { return Measure(QStringLiteral("x")).height; };
    ctx.colourNames = &m_set.colourNames;
    ctx.coloursEnabled = m_set.coloursEnabled;
    ctx.disabledColour = m_set.disabledColour;
    return ctx;
}

void CVelaHtmlLayout::SelectFont() {
    m_font = m_style.Font();
}

VelaLayoutResult CVelaHtmlLayout::Run(const QString& text, const QRect& rect) {
    m_out = VelaLayoutResult();
    m_nLineIndex = 0;
    m_nTableCounter = -1;
    // Counters start at -1 so the first element met gets index 0, matching between the two passes.
    m_nLinkCounter = -1;
    m_stack.clear();
    ResetToDefaultStyle(m_style);
    // The default font is selected first so that units in the body rule measure against it; it is
    // selected again so the body's font takes effect.
    SelectFont();
    m_set.sheet.ApplyStyle(QStringLiteral("body"), m_style, ValueContext());
    SelectFont();
    m_y = rect.top();
    // The right edge comes from the rect, but the wrap width comes from the settings' maxWidth.
    m_out.size = LayoutContent(text, rect.left(), rect.left() + rect.width(), m_set.maxWidth);
    return std::move(m_out);
}

QSize CVelaHtmlLayout::LayoutContent(const QString& text, int left, int right, int wrapWidth) {
    int width = 0;
    const int top = m_y;
    int pos = 0;
    const int n = text.size();
    while (pos < n) {
        // Text before each table is laid out as a flow, and each table below it; every piece moves
        // m_y down, and the widest sets the width.
        const int table = FindTag(text, QStringLiteral("table"), pos);
        const int flowEnd = table < 0 ? n : table;
        if (flowEnd > pos) {
            width = std::max(
                width, LayoutFlow(text.mid(pos, flowEnd - pos), left, right, wrapWidth).width());
        }
        if (table < 0) break;
        // A table without its end runs to the end of the text.
        const int close = FindTableEnd(text, table + 6);
        int end = n;
        if (close >= 0) {
            // The table runs through the '>' of its closing tag; with no '>' it runs to the end of
            // the text.
            const int gt = text.indexOf('>', close);
            end = gt < 0 ? n : gt + 1;
        }
        width = std::max(width,
                         LayoutTable(text.mid(table, end - table), left, right, wrapWidth).width());
        pos = end;
    }
    return QSize(width, m_y - top);
}

QSize CVelaHtmlLayout::LayoutFlow(const QString& text, int left, int right, int wrapWidth) {
    m_left = left;
    m_right = right;
    m_wrapWidth = wrapWidth;
    m_nWidest = 0;
    const int top = m_y;
    StartLine();
    int pos = 0;
    MarkupToken token;
    // Tags change the style or place objects; text between them is entity-decoded and has its
    // control characters escaped before it is placed.
    while (NextMarkupToken(text, pos, token)) {
        if (token.isTag) {
            Tag(SplitTag(token.text));
        } else {
            PlaceText(Printable(DecodeEntities(token.text)));
        }
    }
    // A trailing line is ended only when it holds something, so an empty last line adds no height.
    if (m_bLineHasContent) EndLine(1);
    return QSize(m_nWidest, m_y - top);
}

void CVelaHtmlLayout::StartLine() {
    m_nLineTop = m_y;
    m_bLineHasContent = false;
    m_nJustifyExtra = 0;
    m_nJustifySpaces = 0;
    if (m_bMeasuring) {
        m_line = VelaLineRecord();
        m_line.align = m_style.align;
        m_x = m_left;
        m_nLineStart = m_x;
        return;
    }
    const auto& lines = m_measured->lines;
    // A drawing that runs past the measured lines (another text, other
    // fonts) lays the rest out as empty lines instead of reading past them.
    m_line = m_nLineIndex < int(lines.size()) ? lines[size_t(m_nLineIndex)] : VelaLineRecord();
    const int available = m_right - m_left;
    // Used width is the measured width plus the line's percent share of the room: with 300 pixels
    // available, a width of 200 and a percent of 20, used is 260.
    const int used = m_line.width + m_line.percent * available / 100;
    // Justification applies only to lines marked justify, which are those ended by wrapping, and
    // only when there are spaces and room to spare; 300 available and 260 used leave 40 pixels for
    // the spaces.
    if (m_line.align == 3 && m_line.justify && m_line.spaces > 0 && available > used) {
        m_nJustifyExtra = available - used;
        m_nJustifySpaces = m_line.spaces;
    }
    // 1 centres, 2 aligns right, and anything else, justified lines included, starts at the left
    // edge; centring 260 used in 300 starts 20 pixels in.
    switch (m_line.align) {
        case 1:
            m_x = m_left + (available - used) / 2;
            break;
        case 2:
            m_x = m_left + available - used;
            break;
        default:
            m_x = m_left;
    }
    m_nLineStart = m_x;
}

void CVelaHtmlLayout::EndLine(int count) {
    if (m_bMeasuring) {
        // A line with nothing in it takes the font's height, so blank lines still move down.
        if (m_line.height == 0) m_line.height = Measure(QString()).height;
        m_nWidest = std::max(m_nWidest, m_x - m_left);
        m_line.width = m_x - m_left;
        // The stored height is the tallest ascent plus the deepest descent, since PlaceText tracks
        // the two apart.
        m_line.height += m_line.descent;
        m_out.lines.push_back(m_line);
    } else {
        // Drawing takes the width measured for this line instead of where the pen ended.
        m_nWidest = std::max(m_nWidest, m_line.width);
    }
    ++m_nLineIndex;
    // The count repeats the line's height, so EndLine(2) moves down two lines.
    m_y += m_line.height * count;
    StartLine();
}

bool CVelaHtmlLayout::NeedsWrapBefore(int width) const {
    // Nothing wraps at the start of a line, so an object wider than the whole line is still placed
    // there.
    return m_wrapWidth > 0 && m_x > m_nLineStart && m_x + width > m_nLineStart + m_wrapWidth;
}

void CVelaHtmlLayout::PlaceText(const QString& run) {
    QString text = Transformed(run, m_style.transform);
    while (!text.isEmpty()) {
        const VelaTextExtent whole = Measure(text);
        QString part = text;
        QString rest;
        // The room left is the line's right end less the pen, the right end
        // lying the maximum width after where the line starts.
        const int spaceLeft = m_nLineStart + m_wrapWidth - m_x;
        // With no wrap width, or when the run fits, it is placed whole.
        if (m_wrapWidth > 0 && whole.width > spaceLeft) {
            // The longest piece that ends just after a break character and fits.
            std::vector<int> breaks;
            for (int i = 0; i < text.size(); ++i) {
                if (IsBreakAfter(text[i])) breaks.push_back(i + 1);
            }
            // A binary search over the break positions: a longer prefix is taken to be no
            // narrower, and found ends up as the last break that fits.
            int lo = 0, hi = int(breaks.size()) - 1, found = -1;
            while (lo <= hi) {
                const int mid = (lo + hi) / 2;
                if (Measure(text.left(breaks[size_t(mid)])).width <= spaceLeft) {
                    found = mid;
                    lo = mid + 1;
                } else {
                    hi = mid - 1;
                }
            }
            if (found >= 0) {
                const int cut = breaks[size_t(found)];
                // Spaces on both sides of the break are dropped, so the next line does not start
                // with a blank.
                part = TrimmedRight(text.left(cut));
                rest = TrimmedLeft(text.mid(cut));
            } else if (m_x <= m_nLineStart) {
                // A word wider than the whole line is cut where it must be.
                int a = 1, b = text.size() - 1, fits = 1;
                while (a <= b) {
                    const int mid = (a + b) / 2;
                    if (Measure(text.left(mid)).width <= spaceLeft) {
                        fits = mid;
                        a = mid + 1;
                    } else {
                        b = mid - 1;
                    }
                }
                part = text.left(fits);
                rest = text.mid(fits);
            } else {
                // Nothing fits on a line that already holds something, so the whole run moves to
                // the next line.
                part.clear();
                rest = text;
            }
        }
        if (!part.isEmpty()) {
            // The whole run's extent is reused when it was not split.
            const VelaTextExtent extent = part.size() == text.size() ? whole : Measure(part);
            if (m_bMeasuring) {
                m_line.align = m_style.align;
                // The spaces are counted so that the drawing pass can share the extra width among
                // them.
                m_line.spaces += int(part.count(' '));
                // The ascent and the descent are tracked apart, so runs in different fonts share
                // one baseline.
                m_line.height = std::max(m_line.height, extent.ascent);
                m_line.descent = std::max(m_line.descent, extent.height - extent.ascent);
                m_x += extent.width;
            } else {
                const int top = TextTop(extent);
                DrawTextPart(part, top, extent, !rest.isEmpty());
            }
            m_bLineHasContent = true;
        }
        if (rest.isEmpty()) break;
        // A line ended by wrapping is marked for justification; the last line of a paragraph is
        // never marked, so it keeps its alignment.
        if (m_bMeasuring) m_line.justify = true;
        EndLine(1);
        text = rest;
    }
}

void CVelaHtmlLayout::DrawTextPart(const QString& text, int top, const VelaTextExtent& extent,
                                   bool endsLine) {
    QString part = text;
    // A space ending a wrapped line is neither drawn nor given any of the extra width.
    if (endsLine && part.endsWith(' ')) {
        part.chop(1);
        if (m_nJustifySpaces > 0) --m_nJustifySpaces;
    }
    const QColor colour = VelaToQColor(m_style.textColour);
    // A background is painted only in back mode 2 and only while colours are enabled.
    const bool opaque = m_style.backMode == 2 && m_set.coloursEnabled;
    const QColor background = VelaToQColor(m_style.backColour);
    const int startX = m_x;
    if (m_nJustifySpaces > 0 && part.contains(' ')) {
        // The line's extra width goes into its spaces, shared out as evenly
        // as whole pixels allow.
        int from = 0;
        while (from < part.size()) {
            int to = part.indexOf(' ', from);
            to = to < 0 ? part.size() : to + 1;
            const QString piece = part.mid(from, to - from);
            m_dc.DrawText(m_font, m_x, top, piece, colour, opaque, background);
            m_x += Measure(piece).width;
            if (piece.endsWith(' ') && m_nJustifySpaces > 0) {
                // The remaining extra is split over the remaining spaces: 10 pixels over 3 spaces
                // gives 3, then 7 / 2 = 3, then 4, adding up to 10 exactly.
                const int add = m_nJustifyExtra / m_nJustifySpaces;
                m_nJustifyExtra -= add;
                --m_nJustifySpaces;
                m_x += add;
            }
            from = to;
        }
    } else {
        m_dc.DrawText(m_font, m_x, top, part, colour, opaque, background);
        // The given extent still fits when no trailing space was chopped.
        m_x += part.size() == text.size() ? extent.width : Measure(part).width;
    }
    const int width = m_x - startX;
    // The overline runs along the run's top edge and is 2 pixels thick for weights of 700 and up.
    if (m_style.overline && width > 0) {
        m_dc.DrawLine(QPoint(startX, top), QPoint(startX + width - 1, top), colour,
                      m_style.weight >= 700 ? 2 : 1, VelaPenStyle::Solid);
    }
    // The link area covers the drawn width, justification gaps included.
    AddLinkArea(QRect(startX, top, width, extent.height));
}

void CVelaHtmlLayout::AddLinkArea(const QRect& rect) {
    // Link areas are collected only while drawing and only inside a link.
    if (m_bMeasuring || m_style.linkKind == 0) return;
    m_out.linkAreas.push_back({rect, m_style.linkKind, m_nLinkCounter, m_style.linkText});
}

void CVelaHtmlLayout::PlaceObjectHeight(int height) {
    // Only measuring grows the line; drawing keeps the stored height.
    if (m_bMeasuring) m_line.height = std::max(m_line.height, height);
}

// Valign 0 aligns the run with the line's top and 1 centres it. Valign 2 puts the run's ascent on
// the line's bottom edge, and any other value puts its baseline on the line's baseline, which lies
// the line's descent above the bottom edge.
int CVelaHtmlLayout::TextTop(const VelaTextExtent& extent) const {
    switch (m_style.valign) {
        case 0:
            return m_nLineTop;
        case 1:
            return m_nLineTop + (m_line.height - extent.height) / 2;
        case 2:
            return m_nLineTop + m_line.height - extent.ascent;
        default:
            return m_nLineTop + m_line.height - m_line.descent - extent.ascent;
    }
}

// Objects follow the same rules as text, but the baseline case stands the whole object on the
// baseline.
int CVelaHtmlLayout::ObjectTop(int h) const {
    switch (m_style.valign) {
        case 0:
            return m_nLineTop;
        case 1:
            return m_nLineTop + (m_line.height - h) / 2;
        case 2:
            return m_nLineTop + m_line.height - h;
        default:
            return m_nLineTop + m_line.height - m_line.descent - h;
    }
}
