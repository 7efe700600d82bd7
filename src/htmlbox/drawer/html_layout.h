#pragma once

// One measuring or drawing pass of the HTML drawer over its text. The pass
// state (pen, current line, style and its stack) lives here for the length of
// one pass; what the pass found is handed back as a VelaLayoutResult.

#include <QImage>
#include <QSize>
#include <QString>
#include <vector>

#include "htmlbox/drawer/colour_names.h"
#include "htmlbox/drawer/html_layout_result.h"
#include "htmlbox/drawer/html_markup.h"
#include "htmlbox/drawer/style_record.h"
#include "htmlbox/drawer/style_sheet.h"
#include "htmlbox/drawer/vela_canvas.h"
#include "htmlbox/drawer/vela_draw_manager.h"
#include "htmlbox/drawer/vela_host.h"

// What a pass reads of its drawer: the options, the tables it looks names up
// in, the draw manager it paints backgrounds and pictures with, and the index
// of the hovered link.
struct VelaLayoutSettings {
    const CVelaStyleSheet& sheet;
    const CVelaColourNames& colourNames;
    CVelaDrawManager& drawManager;
    CVelaHost& host;
    int maxWidth = 0;  // 0: no wrapping
    int tabWidth = 32;
    bool coloursEnabled = true;
    COLORREF disabledColour = 0;
    int hoveredLink = -2;
};

class CVelaHtmlLayout {
public:
    // A measuring pass without `measured`; a drawing pass reads the lines,
    // tables and animations of the measuring pass `measured`.
    CVelaHtmlLayout(const VelaLayoutSettings& settings, CVelaCanvas& dc,
                    const VelaLayoutResult* measured = nullptr);

    // The whole text inside `rect` (measuring: only the top left counts).
    VelaLayoutResult Run(const QString& text, const QRect& rect);

private:
    // Text flows and tables one below the other, from (left, y).
    QSize LayoutContent(const QString& text, int left, int right, int wrapWidth);
    QSize LayoutFlow(const QString& text, int left, int right, int wrapWidth);

    // Lines.
    void StartLine();
    void EndLine(int count);
    int LineTop() const { return m_nLineTop; }
    int LineHeight() const { return m_line.height; }

    // Things in the flow.
    void PlaceText(const QString& run);
    void PlaceObjectHeight(int height);
    int ObjectTop(int height) const;
    // Where a run in the current font starts on the current line.
    int TextTop(const VelaTextExtent& extent) const;
    bool NeedsWrapBefore(int width) const;
    void AddLinkArea(const QRect& rect);
    void DrawTextPart(const QString& part, int top, const VelaTextExtent& extent, bool endsLine);

    // Tags (html_tags.cpp).
    void Tag(const MarkupTag& tag);
    void OpeningAction(int action, const MarkupTag& tag);
    void FontAttributes(const MarkupAttributes& attributes);
    void LinkTag(const MarkupAttributes& attributes);
    void Rule(const MarkupAttributes& attributes);
    void Tab(int count);
    void ResourceString(const MarkupAttributes& attributes);
    void SelectFont();

    // Pictures (html_images.cpp).
    void Picture(int action, const MarkupAttributes& attributes);

    // Tables (html_tables.cpp).
    QSize LayoutTable(const QString& text, int left, int right, int wrapWidth);
    QSize MeasureTable(const QString& text, int wrapWidth);
    QSize DrawTable(const QString& text, int left, int right);
    void ReadTableAttributes(const MarkupAttributes& attributes, bool isRowOrCell);
    void ElementStyle(const QString& name, const QString& attributeText, bool isRowOrCell);

    VelaValueContext ValueContext();
    VelaTextExtent Measure(const QString& text) { return m_dc.MeasureText(m_font, text); }

    const VelaLayoutSettings& m_set;
    CVelaCanvas& m_dc;
    const VelaLayoutResult* const m_measured;
    const bool m_bMeasuring;
    // What this pass found.
    VelaLayoutResult m_out;

    VelaStyle m_style;
    std::vector<VelaStyle> m_stack;
    VelaFont m_font;

    // Pen and the current flow's edges.
    int m_x = 0;
    int m_y = 0;
    int m_left = 0;
    int m_right = 0;
    int m_wrapWidth = 0;  // 0: no wrapping
    int m_nWidest = 0;
    // Where the current line starts: the left edge while measuring, moved by
    // the line's alignment while drawing. The room left on a line counts from
    // here, so both passes break the text at the same places.
    int m_nLineStart = 0;

    // The current line: while measuring it is built here and stored at its
    // end; while drawing it is the stored record.
    VelaLineRecord m_line;
    int m_nLineIndex = 0;
    int m_nLineTop = 0;
    bool m_bLineHasContent = false;
    int m_nJustifyExtra = 0;
    int m_nJustifySpaces = 0;

    int m_nLinkCounter = -1;
    int m_nTableCounter = -1;
    int m_nTableDepth = 0;
    int m_nAnimationCounter = -1;
};

// The picture a table's background="file:name" or "idres:316" names, asked of
// the host; null when there is none.
QImage LoadBackgroundImage(const QString& value, CVelaHost& host);
