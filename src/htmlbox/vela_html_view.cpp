/*
 * Wraps the HTML drawer behind the VelaHtmlView interface the message box uses. Each view owns its
 * own desktop host and drawer, so the three drawers of a box load strings and report repaints
 * independently. Help links go through a replaceable opener, with the desktop as the default.
 */
#include "htmlbox/vela_html_view.h"

#include <QDesktopServices>
#include <QImage>
#include <QPainter>
#include <QUrl>

#include "htmlbox/drawer/painter_canvas.h"
#include "htmlbox/drawer/vela_html_drawer.h"
#include "htmlbox/vela_desktop_host.h"

namespace {

// Stored in a function-local static; an empty function means the desktop opens help.
std::function<bool(const QString&)>& HelpOpener() {
    static std::function<bool(const QString&)> opener;
    return opener;
}

class DrawerView : public VelaHtmlView {
public:
    // The drawer keeps a pointer to m_host, which is declared first, so it is built before the
    // drawer and outlives it.
    DrawerView() { m_drawer.SetHost(&m_host); }

    void SetRepaintTarget(std::function<void()> repaint) override {
        // The drawer's callback carries an int the box does not need; it is dropped, and an empty
        // repaint function is skipped.
        m_drawer.SetRepaintTarget([repaint = std::move(repaint)](int) {
            if (repaint) repaint();
        });
    }

    void SetStringLoader(std::function<QString(int)> loader) override {
        m_host.SetStringLoader(std::move(loader));
    }

    QSize MeasureHtml(const QString& text) override {
        // The same kind of device the box paints on: a picture in memory.
        QImage device(1, 1, QImage::Format_ARGB32_Premultiplied);
        QPainter painter(&device);
        CVelaPainterCanvas canvas(painter);
        return m_drawer.MeasureHtml(canvas, text);
    }

    void DrawHtml(QPainter& painter, const QRect& rect) override {
        CVelaPainterCanvas canvas(painter);
        m_drawer.DrawHtml(canvas, rect);
    }

    bool UpdateHoverCursor(const QPoint& point) override {
        return m_drawer.UpdateHoverCursor(point);
    }

    void ClickAt(const QPoint& point) override { m_drawer.ClickAt(point); }

private:
    CVelaDesktopHost m_host;
    CVelaHtmlDrawer m_drawer;
};

}  // namespace

// Each call gives a separate view with its own host and drawer.
std::unique_ptr<VelaHtmlView> CreateVelaHtmlView() {
    return std::make_unique<DrawerView>();
}

void SetVelaHelpOpener(std::function<bool(const QString& url)> opener) {
    HelpOpener() = std::move(opener);
}

bool OpenVelaHelp(const QString& url) {
    // When a hook is set, its answer is final and the desktop is not tried.
    if (HelpOpener()) return HelpOpener()(url);
    return QDesktopServices::openUrl(QUrl(url));
}
