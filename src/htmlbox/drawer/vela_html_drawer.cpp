/*
 * Drives the layout engine in two passes. MeasureHtml normalises the text, runs a layout against
 * the maximum width and keeps the result and size. DrawHtml reruns the layout inside the given
 * rectangle, passing the kept result, and stores the link areas it returns. Hover tracking, hit
 * tests and clicks all search those stored areas, so they follow the latest DrawHtml. Settings
 * gathers the sheet, colour names, draw manager, host and options for each run.
 */
#include "htmlbox/drawer/vela_html_drawer.h"

#include "htmlbox/drawer/html_layout.h"

CVelaHtmlDrawer::CVelaHtmlDrawer() : m_crDisabled(CVelaColourNames::ButtonShadow()) {}

CVelaHtmlDrawer::~CVelaHtmlDrawer() = default;

CVelaHost& CVelaHtmlDrawer::Host() {
    // With no host set, a shared default host stands in, so callers never test for null.
    static CVelaHost none;
    return m_pHost ? *m_pHost : none;
}

VelaLayoutSettings CVelaHtmlDrawer::Settings() {
    return VelaLayoutSettings{m_sheet,       m_colourNames, m_drawManager,     Host(),
                              m_nMaxWidth,   m_nTabWidth,   m_bColoursEnabled, m_crDisabled,
                              m_nHoveredLink};
}

QSize CVelaHtmlDrawer::MeasureHtml(CVelaCanvas& dc, const QString& text) {
    m_text = text;
    m_measured = VelaLayoutResult();
    if (m_text.isEmpty()) return QSize(0, 0);
    // Carriage returns are dropped in both modes, so "\r\n" counts as a single line feed.
    m_text.remove('\r');
    if (m_bNewlineTabAsTags) {
        m_text.replace('\n', QStringLiteral("<br>"));
        m_text.replace('\t', QStringLiteral("<t>"));
    } else {
        m_text.remove('\n');
        m_text.remove('\t');
    }
    const VelaLayoutSettings settings = Settings();
    // The measuring run's rectangle has height 0 and the maximum width, where 0 means no limit.
    m_measured = CVelaHtmlLayout(settings, dc).Run(m_text, QRect(0, 0, m_nMaxWidth, 0));
    QSize size = m_measured.size;
    if (size.width() <= 0 && size.height() <= 0) {
        // Clearing the text makes a later DrawHtml return at once, even though this call still
        // answers 1 × 1.
        m_text.clear();
        size = QSize(0, 0);
    }
    // For example, a maximum of 200 and a measured width of 250 give 200, and the call returns 201
    // wide.
    if (m_nMaxWidth > 0 && m_nMaxWidth < size.width()) size.setWidth(m_nMaxWidth);
    return QSize(size.width() + 1, size.height() + 1);
}

void CVelaHtmlDrawer::DrawHtml(CVelaCanvas& dc, const QRect& rect) {
    if (m_text.isEmpty()) return;
    const VelaLayoutSettings settings = Settings();
    // The kept measurement is passed in, so painting reuses the lines found when measuring.
    m_linkAreas = CVelaHtmlLayout(settings, dc, &m_measured).Run(m_text, rect).linkAreas;
}

void CVelaHtmlDrawer::SetRepaintTarget(std::function<void(int)> target) {
    m_repaintTarget = std::move(target);
}

void CVelaHtmlDrawer::SetLinkNotifyTarget(std::function<void(const QString&)> target) {
    m_linkNotifyTarget = std::move(target);
}

const VelaLinkArea* CVelaHtmlDrawer::AreaAt(QPoint point) const {
    for (const VelaLinkArea& area : m_linkAreas) {
        // Edges included: the right and bottom edge belong to the area too.
        if (point.x() >= area.rect.left() && point.x() <= area.rect.left() + area.rect.width() &&
            point.y() >= area.rect.top() && point.y() <= area.rect.top() + area.rect.height()) {
            return &area;
        }
    }
    return nullptr;
}

int CVelaHtmlDrawer::HitTest(QPoint point) const {
    const VelaLinkArea* area = AreaAt(point);
    return area ? area->index : -1;
}

bool CVelaHtmlDrawer::UpdateHoverCursor(QPoint point) {
    const VelaLinkArea* area = AreaAt(point);
    // −2 marks "no link", distinct from HitTest's −1, and it matches the starting value of
    // m_nHoveredLink.
    const int hovered = area ? area->index : -2;
    if (hovered != m_nHoveredLink) {
        m_nHoveredLink = hovered;
        // The repaint target is called only on a change, so moving within one link does not
        // repaint.
        if (m_repaintTarget) m_repaintTarget(m_nHoveredLink);
    }
    return area && !area->text.isEmpty();
}

void CVelaHtmlDrawer::ClickAt(QPoint point) {
    const VelaLinkArea* area = AreaAt(point);
    if (!area || area->text.isEmpty()) return;
    // Copied: the target may draw again, which rebuilds the areas.
    const QString text = area->text;
    // Kind 1 opens through the host; kind 2 goes to the notify target only when one is set; any
    // other kind does nothing.
    if (area->kind == 1) {
        Host().OpenAddress(text);
    } else if (area->kind == 2 && m_linkNotifyTarget) {
        m_linkNotifyTarget(text);
    }
}
