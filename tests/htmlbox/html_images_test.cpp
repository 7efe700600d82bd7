// Icons, bitmaps and strip frames in the flow, with their effects.

#include <gtest/gtest.h>

#include "htmlbox/drawer/vela_html_drawer.h"
#include "support/fake_vela_host.h"
#include "support/recording_canvas.h"

namespace {

QImage Filled(int w, int h, QColor colour) {
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}

class ImageTest : public ::testing::Test {
protected:
    void SetUp() override { drawer.SetHost(&host); }
    QString Handle(const QImage& image) { return host.Handle(image); }
    // Measures first and clears the canvas before drawing, so the recorded images and texts come
    // only from DrawHtml, while size keeps the measured extent for the checks.
    void Layout(const QString& markup, const QRect& rect = QRect(0, 0, 300, 100)) {
        size = drawer.MeasureHtml(dc, markup);
        dc.Clear();
        drawer.DrawHtml(dc, rect);
    }
    FakeVelaHost host;
    CVelaHtmlDrawer drawer;
    RecordingCanvas dc;
    QSize size;
};

TEST_F(ImageTest, AnIconSitsOnTheBaselineOfItsLine) {
    const QString h = Handle(Filled(20, 20, Qt::red));
    // "ab" takes 14 px, so the icon starts at x 14 and "c" follows it at 14 + 20 = 34; the
    // measured size carries one extra pixel each way.
    Layout("ab<icon handle=" + h + ">c");
    // Line: 20 high above the baseline, the text's 3 below.
    EXPECT_EQ(size, QSize(14 + 20 + 7 + 1, 23 + 1));
    ASSERT_EQ(dc.images.size(), 1u);
    EXPECT_EQ(dc.images[0].x, 14);
    EXPECT_EQ(dc.images[0].y, 0);
    EXPECT_EQ(dc.images[0].image.size(), QSize(20, 20));
    // The 13 px text has 3 px below its baseline, so its top sits at 20 - 10 = 10 to put its
    // baseline on the icon's bottom edge.
    EXPECT_EQ(dc.Find("ab")->y, 10);
    EXPECT_EQ(dc.Find("c")->x, 34);
}

TEST_F(ImageTest, MissingPicturesTakeNoSpace) {
    // An unknown handle, a missing file, a strip with no source and a bare icon all draw nothing,
    // leaving "a" and "b": 14 by 13, plus the extra pixel, gives 15 by 14.
    Layout("a<icon handle=0x7777><bmp file=/no/such.png><ilst>b<icon>");
    EXPECT_EQ(size, QSize(15, 14));
    EXPECT_TRUE(dc.images.empty());
}

TEST_F(ImageTest, IconFilesComeAtTheWantedShareOfTheSystemIconSize) {
    const QString file = "big.png";
    host.files[file] = Filled(64, 64, Qt::green);
    Layout("<icon file='" + file + "' width=50% height=50%>");
    ASSERT_EQ(dc.images.size(), 1u);
    // Half of the system icon size gives 16, so the full size, used when no width or height is
    // given, is 32.
    EXPECT_EQ(dc.images[0].image.size(), QSize(16, 16));
    Layout("<icon file='" + file + "'>");
    EXPECT_EQ(dc.images[0].image.size(), QSize(32, 32));
    // A bitmap keeps its own size, a percentage applying to it.
    Layout("<bmp file='" + file + "' width=25%>");
    // 25% of the bitmap's own 64 px width gives 16, and the height, given no share, stays at 64.
    EXPECT_EQ(dc.images[0].image.size(), QSize(16, 64));
}

TEST_F(ImageTest, MaskedBitmapsDrawTheirMaskColourClear) {
    QImage bitmap(2, 1, QImage::Format_RGB32);
    bitmap.setPixelColor(0, 0, QColor(255, 0, 255));
    bitmap.setPixelColor(1, 0, QColor(10, 20, 30));
    const QString h = Handle(bitmap);
    for (const QString mask : {"#ff00ff", "magenta"}) {
        Layout("<bmp handle=" + h + " mask=" + mask + ">");
        ASSERT_EQ(dc.images.size(), 1u);
        // The pixel in the mask colour is cleared to alpha 0 whether the mask is written in hex or
        // by name; the other pixel keeps its colour.
        EXPECT_EQ(qAlpha(dc.images[0].image.pixel(0, 0)), 0);
        EXPECT_EQ(dc.images[0].image.pixelColor(1, 0), QColor(10, 20, 30));
    }
    Layout("<bmp handle=" + h + ">");
    // Without a mask the same pixel stays opaque.
    EXPECT_EQ(qAlpha(dc.images[0].image.pixel(0, 0)), 255);
}

TEST_F(ImageTest, HotStyleAppliesWhileTheLinkIsHovered) {
    const QString h = Handle(Filled(10, 10, QColor(200, 0, 0)));
    const QString markup = "<a href=x><icon handle=" + h + " hotstyle=g></a>";
    Layout(markup);
    EXPECT_EQ(dc.images[0].image.pixelColor(5, 5), QColor(200, 0, 0));
    // Hovering the link must report true before the second layout can draw it in its hot style.
    ASSERT_TRUE(drawer.UpdateHoverCursor(QPoint(5, 5)));
    Layout(markup);
    // Only the red channel is non-zero, so the grey level is 0.299 × 200 = 59 on each channel.
    const int grey = int(0.299 * 200);
    EXPECT_EQ(dc.images[0].image.pixelColor(5, 5), QColor(grey, grey, grey));
}

TEST_F(ImageTest, AShadowAddsItsOffsetToThePlaceTaken) {
    const QString h = Handle(Filled(10, 10, Qt::blue));
    Layout("<icon handle=" + h + " style=s>x");
    // The icon's 10 px, the shadow's 4 px offset, the 7 px "x" and the extra pixel.
    EXPECT_EQ(size.width(), 10 + 4 + 7 + 1);
    ASSERT_EQ(dc.images.size(), 2u);
    // The shadow is recorded first, multiplied onto the canvas at the offset, and the icon is
    // drawn over it at x 0.
    EXPECT_EQ(dc.images[0].blend, VelaImageBlend::Multiply);
    EXPECT_EQ(dc.images[0].x, 4);
    EXPECT_EQ(dc.images[1].x, 0);
    EXPECT_EQ(dc.Find("x")->x, 14);
}

TEST_F(ImageTest, StripFramesCountRowByRow) {
    QImage strip(64, 16, QImage::Format_RGB32);
    // Frame f fills columns f × 16 to f × 16 + 15 with red f × 60, so each frame's colour tells
    // which one was cut out.
    for (int f = 0; f < 4; ++f) {
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) strip.setPixelColor(f * 16 + x, y, QColor(f * 60, 0, 0));
    }
    const QString h = Handle(strip);
    Layout("<ilst handle=" + h + " cx=16 index=3>");
    ASSERT_EQ(dc.images.size(), 1u);
    EXPECT_EQ(dc.images[0].image.size(), QSize(16, 16));
    EXPECT_EQ(dc.images[0].image.pixelColor(0, 0), QColor(180, 0, 0));
    Layout("<ilst handle=" + h + " cx=16 index=4>");
    // Index 4 lies past the last of the four frames, so nothing is drawn and the measured size is
    // only the extra pixel.
    EXPECT_TRUE(dc.images.empty());
    EXPECT_EQ(size, QSize(1, 1));
    // With a speed the strip is listed for animation; its frame is the listed one.
    Layout("<ilst handle=" + h + " index=1 speed=5>");
    ASSERT_EQ(drawer.Animations().size(), 1u);
    EXPECT_EQ(drawer.Animations()[0].frames, 4);
    EXPECT_EQ(dc.images[0].image.pixelColor(0, 0), QColor(60, 0, 0));
}

TEST_F(ImageTest, StripFramesOfSeveralRowsCountAlongTheRowFirst) {
    // 2 x 2 frames of 8 x 8: 0 and 1 on top, 2 and 3 below.
    const QColor colours[4] = {Qt::red, Qt::green, Qt::blue, Qt::yellow};
    QImage strip(16, 16, QImage::Format_RGB32);
    for (int f = 0; f < 4; ++f) {
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                strip.setPixelColor(f % 2 * 8 + x, f / 2 * 8 + y, colours[f]);
    }
    const QString h = Handle(strip);
    for (int index = 0; index < 4; ++index) {
        Layout(QString("<ilst handle=%1 cx=8 index=%2>").arg(h).arg(index));
        ASSERT_EQ(dc.images.size(), 1u) << index;
        EXPECT_EQ(dc.images[0].image.size(), QSize(8, 8));
        EXPECT_EQ(dc.images[0].image.pixelColor(4, 4), colours[index]) << index;
    }
    // The default frame size is the smaller side: one frame of 16, index 1 is past it.
    Layout("<ilst handle=" + h + " index=1>");
    EXPECT_TRUE(dc.images.empty());
}

TEST_F(ImageTest, RunawaySizesAreBounded) {
    const QString h = Handle(Filled(10, 10, Qt::black));
    Layout("<bmp handle=" + h + " width=99999% height=1000000><font size=99999px>x</font>");
    ASSERT_EQ(dc.images.size(), 1u);
    // A width of 99999% and a height of 1000000 are both cut to 4096.
    EXPECT_EQ(dc.images[0].image.size(), QSize(4096, 4096));
    ASSERT_EQ(dc.texts.size(), 1u);
    // A font size of 99999 px is cut to 1000.
    EXPECT_EQ(dc.texts[0].font.size, 1000);
}

TEST_F(ImageTest, PicturesWrapLikeWords) {
    const QString h = Handle(Filled(30, 13, Qt::black));
    drawer.SetMaxWidth(50);
    // "abc" ends at 21 and the 30 px icon would end at 51, past the maximum of 50, so the icon
    // moves to the next line at x 0, y 13.
    Layout("abc<icon handle=" + h + ">", QRect(0, 0, 50, 100));
    ASSERT_EQ(dc.images.size(), 1u);
    EXPECT_EQ(dc.images[0].x, 0);
    EXPECT_EQ(dc.images[0].y, 13);
}

}  // namespace
