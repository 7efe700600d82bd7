// The drawer takes pictures and strings from its host, never from files,
// resources or handles of its own; a host with nothing leaves them out.

#include <gtest/gtest.h>

#include "htmlbox/drawer/vela_html_drawer.h"
#include "support/fake_vela_host.h"
#include "support/opened_urls.h"
#include "support/recording_canvas.h"

namespace {

QImage Filled(QColor colour, int w = 8, int h = 8) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

class HostTest : public ::testing::Test {
protected:
    void SetUp() override {
        host.resources[{VelaResourceKind::Icon, 5}] = Filled(Qt::red);
        host.resources[{VelaResourceKind::Bitmap, 5}] = Filled(Qt::green);
        host.resources[{VelaResourceKind::Bitmap, 16}] = Filled(Qt::blue);
        host.files["a.png"] = Filled(Qt::yellow);
        host.files["t.png"] = Filled(Qt::cyan, 40, 40);
        handle = host.Handle(Filled(Qt::magenta));
        drawer.SetHost(&host);
    }
    void Layout(const QString& markup) {
        drawer.MeasureHtml(dc, markup);
        dc.Clear();
        drawer.DrawHtml(dc, QRect(0, 0, 300, 100));
    }
    FakeVelaHost host;
    CVelaHtmlDrawer drawer;
    RecordingCanvas dc;
    QString handle;
};

TEST_F(HostTest, EachPictureSourceIsAskedOfTheHostFirstSetFirst) {
    struct Case {
        QString markup;
        QString asked;  // what one pass asks
        QColor drawn;
    };
    const std::vector<Case> cases = {
        // The resource number wins over a file and a handle, the file over a handle.
        {"<icon idres=5 file=a.png handle=%1>", "icon 5", Qt::red},
        {"<icon file=a.png handle=%1>", "file a.png", Qt::yellow},
        {"<icon handle=%1>", "handle %1", Qt::magenta},
        {"<bmp idres=5>", "bitmap 5", Qt::green},
        {"<bmp idres=0x10 handle=%1>", "bitmap 16", Qt::blue},
        {"<bmp file=a.png>", "file a.png", Qt::yellow},
        {"<ilst handle=%1 cx=8>", "handle %1", Qt::magenta},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.markup.toStdString());
        host.asked.clear();
        Layout(c.markup.arg(handle));
        // Once while measuring, once while drawing.
        EXPECT_EQ(host.asked, (std::vector<QString>{c.asked.arg(handle), c.asked.arg(handle)}));
        ASSERT_EQ(dc.images.size(), 1u);
        EXPECT_EQ(dc.images[0].image.pixelColor(0, 0), c.drawn);
    }
}

TEST_F(HostTest, TableBackgroundsAreAskedOfTheHostWhileDrawing) {
    for (const auto& [value, asked] : std::vector<std::pair<QString, QString>>{
             {"idres:5", "bitmap 5"}, {"file:'t.png'", "file t.png"}}) {
        SCOPED_TRACE(value.toStdString());
        host.asked.clear();
        drawer.MeasureHtml(dc, "<table background=\"" + value +
                                   "\"><tr><td width=20 height=20></td></tr></table>");
        EXPECT_TRUE(host.asked.empty());
        dc.Clear();
        drawer.DrawHtml(dc, QRect(0, 0, 20, 20));
        // The table's and the cell's backgrounds.
        EXPECT_EQ(host.asked, (std::vector<QString>{asked, asked}));
        ASSERT_FALSE(dc.images.empty());
    }
}

TEST_F(HostTest, WithoutAHostPicturesAndStringsAreMissingAndLinksGoNowhere) {
    CVelaHtmlDrawer bare;
    const QSize size =
        bare.MeasureHtml(dc, "a<icon idres=5><bmp file=a.png><string idres=1><a href=/tmp>b</a>");
    // Only "a" and "b": 7 px each, 13 high.
    EXPECT_EQ(size, QSize(14 + 1, 13 + 1));
    dc.Clear();
    bare.DrawHtml(dc, QRect(0, 0, 100, 20));
    EXPECT_TRUE(dc.images.empty());
    // Nothing falls back to the desktop.
    OpenedUrls desktop;
    ASSERT_EQ(bare.HitTest(QPoint(10, 5)), 0);
    bare.ClickAt(QPoint(10, 5));
    EXPECT_TRUE(desktop.urls.isEmpty());
}

TEST_F(HostTest, AClickedAddressReachesTheHostAsWritten) {
    Layout("<a href='/home/ann/R&amp;D out'>here</a>");
    drawer.ClickAt(QPoint(3, 3));
    EXPECT_EQ(host.opened, std::vector<QString>{"/home/ann/R&D out"});
}

}  // namespace
