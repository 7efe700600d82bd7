// Tables: rows, cells, spans, spacing, padding, borders and backgrounds. The
// measuring pass fills one cache entry per table; the drawing pass reads it.

#include <algorithm>
#include <memory>

#include "htmlbox/drawer/html_layout.h"
#include "htmlbox/drawer/html_table_parse.h"
#include "htmlbox/drawer/style_values.h"

namespace {

// Given sizes, paddings and spacings beyond this are read as this.
constexpr int kMaxTableSize = 10000;
// Tables nested deeper than this are left out, so a runaway markup cannot
// exhaust the stack.
constexpr int kMaxTableDepth = 16;

// The width a border takes across both sides: style 6 always takes 6 (3 a side, the inset
// DrawTable uses), any other style twice its width, so a border of 2 adds 4.
int BorderAllowance(const VelaStyle& s) {
    return s.borderStyle == 6 ? 6 : 2 * s.borderWidth;
}

}  // namespace

void CVelaHtmlLayout::ReadTableAttributes(const MarkupAttributes& attributes, bool isRowOrCell) {
    const VelaValueContext ctx = ValueContext();
    VelaStyle& s = m_style;
    for (const auto& [name, value] : attributes) {
        if (name == "cellpadding") {
            s.padding = ReadSize(value, s.padding, false, ctx);
        } else if (name == "cellspacing") {
            s.spacing = ReadSize(value, s.spacing, false, ctx);
        } else if (name == "background") {
            s.backImage = value;
        } else if (name == "border") {
            s.borderWidth = ReadSize(value, s.borderWidth, false, ctx);
            // A width alone turns a border on or off: border="0" clears the style, and a positive
            // width with no style gives style 1.
            if (s.borderWidth == 0) s.borderStyle = 0;
            if (s.borderWidth > 0 && s.borderStyle == 0) s.borderStyle = 1;
        } else if (name == "borderstyle") {
            s.borderStyle = ReadBorderStyle(value, s.borderStyle);
            if (s.borderStyle != 0 && s.borderWidth == 0) s.borderWidth = 1;
        } else if (name == "bordercolor") {
            s.borderLight = s.borderDark = ReadColour(value, s.borderLight, ctx);
        } else if (name == "bordercolorlight") {
            s.borderLight = ReadColour(value, s.borderLight, ctx);
        } else if (name == "bordercolordark") {
            s.borderDark = ReadColour(value, s.borderDark, ctx);
        } else if (name == "bgcolor") {
            s.backColour = ReadColour(value, s.backColour, ctx);
            // An effect of -1 draws no effect background in DrawTable, so a colour given here
            // switches it to effect 0 so that the colour is painted.
            if (s.backEffect == -1) s.backEffect = 0;
        } else if (name == "bgmidcolor") {
            s.backMiddle = ReadColour(value, s.backMiddle, ctx);
        } else if (name == "bgendcolor") {
            s.backEnd = ReadColour(value, s.backEnd, ctx);
        } else if (name == "bgeffect") {
            s.backEffect = CVelaDrawManager::EffectFromName(value, s.backEffect);
        } else if (name == "align") {
            s.align = ReadAlign(value, s.align);
        } else if (name == "valign") {
            s.valign = ReadVAlign(value, s.valign);
        } else if (name == "width") {
            s.width = std::clamp(ReadSize(value, s.width, false, ctx), 0, kMaxTableSize);
        } else if (name == "height") {
            s.height = std::clamp(ReadSize(value, s.height, false, ctx), 0, kMaxTableSize);
        }
    }
    // The border is then made consistent whatever order the attributes came in: style 0 and width
    // 0 go together, a style other than 0 or 1 is drawn 1 wide, and a row or cell with any border
    // is 1 wide, so border="3" frames a table 3 pixels wide but a cell only 1.
    if (s.borderStyle == 0) s.borderWidth = 0;
    if (s.borderWidth <= 0) {
        s.borderWidth = 0;
        s.borderStyle = 0;
    }
    if (s.borderStyle != 0 && s.borderStyle != 1) s.borderWidth = 1;
    if (isRowOrCell && s.borderStyle != 0) s.borderWidth = 1;
    s.padding = std::clamp(s.padding, 0, kMaxTableSize);
    s.spacing = std::clamp(s.spacing, 0, kMaxTableSize);
}

void CVelaHtmlLayout::ElementStyle(const QString& name, const QString& attributeText,
                                   bool isRowOrCell) {
    m_set.sheet.ApplyStyle(name, m_style, ValueContext());
    // A cell's style starts as a copy of its row's, which carries the table's own width and
    // height; clearing them keeps a cell from taking the whole table's size as its minimum.
    if (name == "td") m_style.width = m_style.height = 0;
    ReadTableAttributes(ReadAttributes(attributeText), isRowOrCell);
    SelectFont();
}

// A table past the depth limit takes no index and no room. Otherwise the raised counter is this
// table's index in the cache, so measuring and drawing must meet the tables in the same order for
// a drawing to find its measurement.
QSize CVelaHtmlLayout::LayoutTable(const QString& text, int left, int right, int wrapWidth) {
    if (m_nTableDepth >= kMaxTableDepth) return QSize(0, 0);
    ++m_nTableCounter;
    ++m_nTableDepth;
    const int top = m_y;
    // The table gives back the style it was met with; tags left open in its
    // cells end with it.
    const VelaStyle saved = m_style;
    const size_t depth = m_stack.size();
    QSize size = m_bMeasuring ? MeasureTable(text, wrapWidth) : DrawTable(text, left, right);
    m_stack.resize(depth);
    m_style = saved;
    SelectFont();
    m_y = top + size.height();
    --m_nTableDepth;
    return size;
}

// Parses the table, lays each cell's content out on its own to measure it, and builds the grid of
// cell sizes, column widths and row heights that DrawTable reads under the same index.
QSize CVelaHtmlLayout::MeasureTable(const QString& text, int wrapWidth) {
    const ParsedTable parsed = ParseTable(text);
    const size_t index = size_t(m_nTableCounter);
    if (m_out.tables.size() <= index) m_out.tables.resize(index + 1);
    m_out.tables[index] = std::make_unique<VelaTableCache>();
    VelaTableCache& t = *m_out.tables[index];

    ElementStyle(QStringLiteral("table"), parsed.attributes, false);
    const VelaStyle tableStyle = m_style;
    t.rows = int(parsed.rows.size());
    for (const ParsedRow& row : parsed.rows) {
        int sum = 0;
        // The grid is as wide as the row with the most columns counting colspans: a colspan-2 cell
        // and a plain one need 3. Rowspans from rows above are not added in, and the count is
        // capped at 1000.
        for (const ParsedCell& cell : row.cells) sum += Span(cell.attributes, "colspan");
        t.columns = std::max(t.columns, sum);
    }
    t.columns = std::min(t.columns, 1000);
    t.cells.assign(size_t(t.rows) * t.columns, VelaTableCell());
    t.columnWidths.assign(size_t(t.columns), 0);
    t.rowHeights.assign(size_t(t.rows), 0);
    t.columnFixed.assign(size_t(t.columns), false);
    t.cellColumns.assign(size_t(t.rows), {});

    for (int r = 0; r < t.rows; ++r) {
        const ParsedRow& row = parsed.rows[size_t(r)];
        m_style = tableStyle;
        ElementStyle(QStringLiteral("tr"), row.attributes, true);
        const VelaStyle rowStyle = m_style;
        // Where a cell's text wraps: what the line leaves once the other
        // cells' given widths, the spacing and the borders are taken off.
        int fixedOthers = 0;
        // Sums every given cell width in the row, this cell's own included; the cell's own width
        // is taken off again below.
        for (const ParsedCell& cell : row.cells) {
            for (const auto& [n, v] : ReadAttributes(cell.attributes)) {
                if (n == "width") fixedOthers += std::max(0, ReadSize(v, 0, false, ValueContext()));
            }
        }
        int c = 0;
        for (const ParsedCell& cell : row.cells) {
            while (c < t.columns && t.At(r, c).colSpan < 0) ++c;
            // A cell that finds no free slot left in its row ends the row; it and the cells after
            // it are not measured and get no column.
            if (c >= t.columns) break;
            m_style = rowStyle;
            ElementStyle(QStringLiteral("td"), cell.attributes, true);
            VelaTableCell& rec = t.At(r, c);
            // Spans are cut to what is left of the grid, so colspan 5 starting in column 2 of a
            // 4-column table becomes 2.
            rec.colSpan = std::min(Span(cell.attributes, "colspan"), t.columns - c);
            rec.rowSpan = std::min(Span(cell.attributes, "rowspan"), t.rows - r);
            // The slots a span covers to the right in this row and below in this column are marked
            // -1, so later cells skip them when taking a slot.
            for (int k = 1; k < rec.colSpan; ++k)
                t.At(r, c + k).colSpan = t.At(r, c + k).rowSpan = -1;
            for (int k = 1; k < rec.rowSpan; ++k)
                t.At(r + k, c).colSpan = t.At(r + k, c).rowSpan = -1;
            const int inset = m_style.padding + m_style.borderWidth;
            // With no wrap width the cell's wrapWidth stays 0 and its text does not wrap.
            if (wrapWidth > 0) {
                // Example: wrapWidth 300, a 2-cell row where the other cell has width 100, inset
                // 3, table spacing 2 and a border allowance of 2: others = 100 + 12 + 6 + 1 + 2 =
                // 121, so the text wraps at 179.
                const int others = fixedOthers - m_style.width + 2 * inset * int(row.cells.size()) +
                                   (t.columns + 1) * tableStyle.spacing + (t.columns - 1) +
                                   BorderAllowance(tableStyle);
                rec.wrapWidth = std::max(1, wrapWidth - others);
            }
            rec.explicitWidth = m_style.width;
            rec.fixed = m_style.width > 0;
            // Content is laid out from y 0 so its height is its own; tags it leaves open are
            // dropped before the next cell.
            m_y = 0;
            const size_t depth = m_stack.size();
            const QSize content = LayoutContent(cell.content, 0, 0, rec.wrapWidth);
            m_stack.resize(depth);
            const int contentWidth = std::max(m_style.width, content.width());
            rec.contentWidth = contentWidth;
            rec.width = contentWidth + 2 * inset;
            rec.contentHeight = std::max(m_style.height, content.height());
            rec.height = rec.contentHeight + 2 * inset;
            t.cellColumns[size_t(r)].push_back(c);
            c += rec.colSpan;
        }
    }

    // Columns, narrowest spans first; then rows the same way.
    for (int span = 1; span <= t.columns; ++span) {
        for (int r = 0; r < t.rows; ++r) {
            for (int c = 0; c < t.columns; ++c) {
                const VelaTableCell& cell = t.At(r, c);
                if (cell.colSpan != span) continue;
                if (span == 1) {
                    t.columnWidths[size_t(c)] = std::max(t.columnWidths[size_t(c)], cell.width);
                    // A column holding a fixed cell, or covered by a fixed spanning one, is marked
                    // fixed and gets no share of spare room when drawn.
                    if (cell.fixed) t.columnFixed[size_t(c)] = true;
                    continue;
                }
                int sum = 0;
                for (int k = 0; k < span; ++k) sum += t.columnWidths[size_t(c + k)];
                // A spanning cell widens its columns only when their sum is below its content
                // width, then by the gap to its full width: a gap of 7 over 3 columns adds 2, 2
                // and 3, the remainder going to the last.
                if (sum < cell.contentWidth) {
                    const int shortfall = cell.width - sum;
                    for (int k = 0; k < span; ++k)
                        t.columnWidths[size_t(c + k)] += shortfall / span;
                    t.columnWidths[size_t(c + span - 1)] += shortfall % span;
                }
                if (cell.fixed) {
                    for (int k = 0; k < span; ++k) t.columnFixed[size_t(c + k)] = true;
                }
            }
        }
    }
    for (int span = 1; span <= t.rows; ++span) {
        for (int r = 0; r < t.rows; ++r) {
            for (int c = 0; c < t.columns; ++c) {
                const VelaTableCell& cell = t.At(r, c);
                if (cell.rowSpan != span) continue;
                if (span == 1) {
                    t.rowHeights[size_t(r)] = std::max(t.rowHeights[size_t(r)], cell.height);
                    continue;
                }
                int sum = 0;
                for (int k = 0; k < span; ++k) sum += t.rowHeights[size_t(r + k)];
                if (sum < cell.height) {
                    const int shortfall = cell.height - sum;
                    for (int k = 0; k < span; ++k) t.rowHeights[size_t(r + k)] += shortfall / span;
                    // Rows grow the same way, but the remainder goes to the first row: a gap of 7
                    // over 2 rows adds 4 and 3.
                    t.rowHeights[size_t(r)] += shortfall % span;
                }
            }
        }
    }

    // Spacing sits before, between and after the columns, with one more pixel between neighbours,
    // matching DrawTable's positions: widths 50, 60 and 40 with spacing 2 give 8 + 2 + 150 = 160,
    // plus the border allowance.
    int width = (t.columns + 1) * tableStyle.spacing + std::max(0, t.columns - 1);
    for (int w : t.columnWidths) width += w;
    int height = (t.rows + 1) * tableStyle.spacing + std::max(0, t.rows - 1);
    for (int h : t.rowHeights) height += h;
    return QSize(width + BorderAllowance(tableStyle), height + BorderAllowance(tableStyle));
}

// The table is parsed again only for its styles and cell contents; column widths, row heights,
// spans and the column of each cell all come from the cache entry of the same index.
QSize CVelaHtmlLayout::DrawTable(const QString& text, int left, int right) {
    const size_t index = size_t(m_nTableCounter);
    // A table the measurement did not see is not drawn.
    const auto& tables = m_measured->tables;
    if (index >= tables.size() || !tables[index]) return QSize(0, 0);
    const VelaTableCache& t = *tables[index];
    const ParsedTable parsed = ParseTable(text);
    ElementStyle(QStringLiteral("table"), parsed.attributes, false);
    const VelaStyle tableStyle = m_style;
    const int spacing = tableStyle.spacing;

    // The drawing's own column widths: the cache stays as measured.
    std::vector<int> widths = t.columnWidths;
    auto tableWidth = [&] {
        int w =
            (t.columns + 1) * spacing + std::max(0, t.columns - 1) + BorderAllowance(tableStyle);
        for (int c : widths) w += c;
        return w;
    };
    int height = (t.rows + 1) * spacing + std::max(0, t.rows - 1) + BorderAllowance(tableStyle);
    for (int h : t.rowHeights) height += h;
    int offset = 0;
    // Room wider than the table goes to the columns not fixed, each taking what is left divided by
    // the columns left: 10 over 3 gives 3, 3 and 4. With every column fixed, align 1 centres the
    // table and 2 moves it right; narrower room keeps the measured width.
    int difference = (right - left) - tableWidth();
    if (difference > 0) {
        int loose = 0;
        for (int c = 0; c < t.columns; ++c) loose += t.columnFixed[size_t(c)] ? 0 : 1;
        if (loose > 0) {
            for (int c = 0; c < t.columns; ++c) {
                if (t.columnFixed[size_t(c)]) continue;
                const int share = difference / loose;
                widths[size_t(c)] += share;
                difference -= share;
                --loose;
            }
        } else if (m_style.align == 1) {
            offset = difference / 2;
        } else if (m_style.align == 2) {
            offset = difference;
        }
    }
    const QRect box(left + offset, m_y, tableWidth(), height);
    const COLORREF disabled = m_set.disabledColour;
    const bool colours = m_set.coloursEnabled;
    // Uses m_style when called, so it paints the table with the table's style and each cell with
    // its own; an effect wins over an image, and an image is tiled only with colours enabled.
    auto background = [&](const QRect& r) {
        if (m_style.backEffect >= 0) {
            m_set.drawManager.DrawEffectBackground(m_dc, m_style.backEffect, r, m_style.backColour,
                                                   m_style.backMiddle, m_style.backEnd, 5, 0);
        } else if (colours && !m_style.backImage.isEmpty()) {
            m_set.drawManager.TileBitmap(m_dc, r,
                                         LoadBackgroundImage(m_style.backImage, m_set.host));
        }
    };
    background(box);
    if (m_style.borderWidth > 0) {
        // The table passes the light colour then the dark; cells pass them the other way round and
        // are drawn 1 wide.
        m_set.drawManager.DrawStyledRectangle(m_dc, box, colours ? m_style.borderLight : disabled,
                                              colours ? m_style.borderDark : disabled,
                                              m_style.borderStyle, m_style.borderWidth);
    }
    const int inset = tableStyle.borderStyle == 6 ? 3 : tableStyle.borderWidth;
    const QRect inner = box.adjusted(inset, inset, -inset, -inset);

    // Each column or row starts after spacing plus one pixel past the one before, as in the
    // measured sizes: with inner left 10, spacing 2 and widths 50 and 60, columns start at 12, 65
    // and 128.
    std::vector<int> columnLeft(size_t(t.columns) + 1), rowTop(size_t(t.rows) + 1);
    columnLeft[0] = inner.left() + spacing;
    for (int c = 0; c < t.columns; ++c)
        columnLeft[size_t(c) + 1] = columnLeft[size_t(c)] + widths[size_t(c)] + spacing + 1;
    rowTop[0] = inner.top() + spacing;
    for (int r = 0; r < t.rows; ++r)
        rowTop[size_t(r) + 1] = rowTop[size_t(r)] + t.rowHeights[size_t(r)] + spacing + 1;

    for (int r = 0; r < t.rows && r < int(parsed.rows.size()); ++r) {
        const ParsedRow& row = parsed.rows[size_t(r)];
        m_style = tableStyle;
        ElementStyle(QStringLiteral("tr"), row.attributes, true);
        const VelaStyle rowStyle = m_style;
        const std::vector<int>& columns = t.cellColumns[size_t(r)];
        for (size_t k = 0; k < columns.size() && k < row.cells.size(); ++k) {
            const int c = columns[k];
            const VelaTableCell& cell = t.cells[size_t(r) * t.columns + c];
            m_style = rowStyle;
            ElementStyle(QStringLiteral("td"), row.cells[k].attributes, true);
            const int l = columnLeft[size_t(c)];
            int w = 0;
            // A spanning cell also covers the gaps between its columns: columns of 50 and 60 with
            // spacing 2 give 110 + 3 = 113.
            for (int s = 0; s < cell.colSpan; ++s) w += widths[size_t(c + s)];
            w += (cell.colSpan - 1) * (spacing + 1);
            int h = 0;
            for (int s = 0; s < cell.rowSpan; ++s) h += t.rowHeights[size_t(r + s)];
            h += (cell.rowSpan - 1) * (spacing + 1);
            const QRect rect(l, rowTop[size_t(r)], w, h);
            background(rect);
            if (m_style.borderWidth > 0) {
                m_set.drawManager.DrawStyledRectangle(
                    m_dc, rect, colours ? m_style.borderDark : disabled,
                    colours ? m_style.borderLight : disabled, m_style.borderStyle, 1);
            }
            const int pad = m_style.padding + m_style.borderWidth;
            const QRect content = rect.adjusted(pad, pad, -pad, -pad);
            int top = content.top();
            // Room left below the measured content: valign 1 centres the content, 2 puts it at the
            // bottom, any other value keeps it at the top.
            const int free = content.height() - cell.contentHeight;
            if (m_style.valign == 1) top += free / 2;
            if (m_style.valign == 2) top += free;
            m_y = top;
            const size_t depth = m_stack.size();
            // The measured wrap width is passed again so the content breaks into the same lines
            // the measurement recorded.
            LayoutContent(row.cells[k].content, content.left(), content.left() + content.width(),
                          cell.wrapWidth);
            m_stack.resize(depth);
        }
    }
    return QSize(box.width() + offset, height);
}
