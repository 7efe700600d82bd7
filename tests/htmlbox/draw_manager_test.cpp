// Backgrounds, lines and the palette picture, on real pictures where the
// colour of a pixel can be reasoned about.

#include <gtest/gtest.h>

#include <QPainter>
#include <algorithm>
#include <functional>
#include <tuple>
#include <vector>

#include "htmlbox/drawer/painter_canvas.h"
#include "htmlbox/drawer/vela_draw_manager.h"
#include "support/recording_canvas.h"

namespace {

QImage Paint(int w, int h, const std::function<void(CVelaCanvas&)>& draw) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    CVelaPainterCanvas canvas(p);
    draw(canvas);
    p.end();
    return image;
}

const COLORREF kYellow = VelaRGB(253, 236, 81);
const COLORREF kLight = VelaRGB(254, 243, 169);

TEST(DrawManager, OutOfRangeEffectsFillWithTheBeginColour) {
    CVelaDrawManager dm;
    for (int effect : {0, -1, 16, 99}) {
        RecordingCanvas dc;
        dm.DrawEffectBackground(dc, effect, QRect(2, 3, 40, 20), VelaRGB(10, 20, 30), 0, 0, 0, 0);
        ASSERT_EQ(dc.fills.size(), 1u) << effect;
        EXPECT_EQ(dc.fills[0].rect, QRect(2, 3, 40, 20));
        EXPECT_EQ(dc.fills[0].colour, QColor(10, 20, 30));
    }
}

TEST(DrawManager, ANarrowGradientPaintsEachColumnOnce) {
    CVelaDrawManager dm;
    RecordingCanvas dc;
    dm.DrawEffectBackground(dc, kEffectHGradient, QRect(0, 0, 10, 5), VelaRGB(0, 0, 0), 0,
                            VelaRGB(255, 255, 255), 0, 0);
    ASSERT_EQ(dc.fills.size(), 10u);
    for (int x = 0; x < 10; ++x) EXPECT_EQ(dc.fills[size_t(x)].rect, QRect(x, 0, 1, 5));
    // Column 0 is band 6, the first whose end reaches it: 255 × 6 / 64.
    EXPECT_EQ(dc.fills[0].colour, QColor(23, 23, 23));
}

TEST(DrawManager, GradientBandsOnAPicture) {
    CVelaDrawManager dm;
    const QImage image = Paint(128, 64, [&](CVelaCanvas& dc) {
        dm.DrawEffectBackground(dc, kEffectVGradient, QRect(0, 0, 128, 64), VelaRGB(255, 0, 0), 0,
                                VelaRGB(0, 0, 255), 0, 0);
    });
    // 64 rows: row i is band i, (255 × (64 − i)) >> 6 red and (255 × i) >> 6 blue.
    EXPECT_EQ(image.pixelColor(5, 0), QColor(255, 0, 0));
    EXPECT_EQ(image.pixelColor(5, 32), QColor(127, 0, 127));
    EXPECT_EQ(image.pixelColor(5, 63), QColor(3, 0, 251));

    const QImage centred = Paint(100, 10, [&](CVelaCanvas& dc) {
        dm.DrawEffectBackground(dc, kEffectHCGradient, QRect(0, 0, 100, 10), VelaRGB(0, 0, 0), 0,
                                VelaRGB(255, 255, 255), 0, 0);
    });
    // 50 columns: band 0 is empty, so column 0 already has band 1.
    EXPECT_EQ(centred.pixelColor(0, 0), QColor(3, 3, 3));
    EXPECT_EQ(centred.pixelColor(99, 0), QColor(3, 3, 3));
    EXPECT_GT(centred.pixelColor(49, 0).red(), 240);
}

TEST(DrawManager, VerticalBumpIsYellowAtTheSidesAndLightInTheMiddle) {
    CVelaDrawManager dm;
    const QImage image = Paint(200, 40, [&](CVelaCanvas& dc) {
        dm.DrawEffectBackground(dc, kEffectVBump, QRect(0, 0, 200, 40), kYellow, kLight, kYellow, 0,
                                0);
    });
    EXPECT_EQ(image.pixelColor(0, 10), QColor(253, 236, 81));  // 256 wraps to slot 0
    const QColor middle = image.pixelColor(100, 10);
    EXPECT_EQ(middle.blue(), (127 * 169 + 81) / 128);  // slot 128
    EXPECT_LT(image.pixelColor(199, 10).blue(), 90);
    for (int y = 0; y < 40; ++y) {
        // The noise is 0 but for the rare 32767: rows agree within one slot.
        EXPECT_NEAR(image.pixelColor(150, y).blue(), image.pixelColor(150, 0).blue(), 2) << y;
    }
}

// Effect 4: the top half runs begin to end, the bottom half back from end to begin.
TEST(DrawManager, CentredVerticalGradientTurnsBackInTheLowerHalf) {
    CVelaDrawManager dm;
    const QImage image = Paint(10, 128, [&](CVelaCanvas& dc) {
        dm.DrawEffectBackground(dc, kEffectVCGradient, QRect(0, 0, 10, 128), VelaRGB(0, 0, 0), 0,
                                VelaRGB(255, 255, 255), 0, 0);
    });
    EXPECT_EQ(image.pixelColor(5, 0), QColor(0, 0, 0));
    EXPECT_EQ(image.pixelColor(5, 63), QColor(251, 251, 251));
    EXPECT_EQ(image.pixelColor(5, 64), QColor(255, 255, 255));
    EXPECT_EQ(image.pixelColor(5, 96), QColor(127, 127, 127));
    EXPECT_EQ(image.pixelColor(5, 127), QColor(3, 3, 3));
}

// Metal's strokes: each one runs down and to the left from (x0, y0) and, as
// its mirror image, up and to the right from (w - x0, y0). The generator is
// the manager's own, so the strokes can be followed from the same seed.
TEST(DrawManager, MetalStrokesAndTheirMirrorImages) {
    const int w = 64, h = 48;
    CVelaDrawManager dm;
    dm.SeedRandom(7);
    ASSERT_TRUE(dm.ComputeTexture(kEffectMetal, w, h, 0, 0, 0, 0, 0));
    std::uint32_t state = 7;
    auto random = [&state] {
        state = state * 214013u + 2531011u;
        return int((state >> 16) & 0x7FFF);
    };
    std::vector<int> stroke(size_t(w * h), 0);  // top-left coordinates
    int marked = 0, mirrored = 0;
    for (int n = 0; n < 200; ++n) {
        const int x0 = random() / (32767 / w), y0 = random() / (32767 / h);
        const int L = (random() / (32767 / std::min(w, h))) / 2;
        const int c = random() / 819;
        for (int k = 0; k < L; ++k) {
            if (x0 - k > 0 && y0 + k < h) stroke[size_t((y0 + k) * w + x0 - k)] = c, ++marked;
            // A point off the picture is left out, as the picture does.
            if (x0 + k < w && y0 - k > 0 && w - x0 + k < w)
                stroke[size_t((y0 - k) * w + w - x0 + k)] = c, ++mirrored;
        }
    }
    ASSERT_GT(marked, 50);
    ASSERT_GT(mirrored, 50);
    const int s = (255 - 40) / 2;
    int mismatches = 0;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const int R = h - 1 - y;
            const int value = (stroke[size_t(y * w + x)] + s * R / h + s * (w - x) / w) & 0xFF;
            const int got = dm.WorkBitmap().PixelIndex(x, y);
            // r / t adds 0, or 1 for the generator's 32767.
            if (got != value && got != ((value + 1) & 0xFF)) ++mismatches;
        }
    }
    EXPECT_EQ(mismatches, 0);
}

TEST(DrawManager, TexturePaletteRunsFromEndOverMiddleToBegin) {
    CVelaDrawManager dm;
    ASSERT_TRUE(dm.ComputeTexture(kEffectNoise, 8, 8, VelaRGB(200, 0, 0), VelaRGB(0, 100, 0),
                                  VelaRGB(0, 0, 50), 0, 0));
    const CPaletteDib& dib = dm.WorkBitmap();
    EXPECT_EQ(dib.Image().format(), QImage::Format_Indexed8);
    EXPECT_EQ(dib.Image().colorCount(), 256);
    EXPECT_EQ(dib.PaletteEntry(0), qRgb(0, 0, 50));
    EXPECT_EQ(dib.PaletteEntry(64), qRgb(0, 50, 25));
    EXPECT_EQ(dib.PaletteEntry(255), qRgb(200, 0, 0));
    EXPECT_EQ(dib.PaletteEntry(128), qRgb(200 * 1 / 128, 100 * 127 / 128, 0));
    EXPECT_EQ(dib.PixelIndex(3, 3), 128);  // noise of granularity 0 is 0

    ASSERT_TRUE(dm.ComputeTexture(kEffectNoise, 8, 8, VelaRGB(200, 0, 0), VelaRGB(0, 100, 0),
                                  VelaRGB(0, 0, 50), 0, 50));
    EXPECT_EQ(dm.WorkBitmap().PaletteEntry(0), qRgb(100, 0, 25));
}

TEST(DrawManager, EveryTextureFillsItsRectangle) {
    CVelaDrawManager dm;
    for (int effect = kEffectNoise; effect <= kEffectMetal; ++effect) {
        for (QSize size : {QSize(1, 1), QSize(5, 3), QSize(120, 60)}) {
            RecordingCanvas dc;
            dm.DrawEffectBackground(dc, effect, QRect(QPoint(4, 6), size), kYellow, kLight,
                                    VelaRGB(0, 0, 0), 5, 0);
            ASSERT_EQ(dc.images.size(), 1u) << effect;
            EXPECT_EQ(dc.images[0].image.size(), size);
            EXPECT_EQ(dc.images[0].x, 4);
            EXPECT_EQ(dc.images[0].y, 6);
        }
    }
}

// The palette index of the texture pixel at (x, y), y counted from the top.
// Granularity 0 makes the noise 0 except for the generator's rare 32767, which
// adds 1: a pixel may be one above its value.
void ExpectTexturePixels(CVelaDrawManager& dm, int effect, QSize size,
                         const std::vector<std::tuple<int, int, int>>& pixels) {
    ASSERT_TRUE(dm.ComputeTexture(effect, size.width(), size.height(), 0, 0, 0, 0, 0));
    for (const auto& [x, y, value] : pixels) {
        const int got = dm.WorkBitmap().PixelIndex(x, y);
        EXPECT_TRUE(got == value || got == ((value + 1) & 0xFF))
            << "effect " << effect << " at " << x << "," << y << ": " << got << ", not " << value;
    }
}

TEST(DrawManager, TextureFormulasGiveTheirValuesAtChosenPixels) {
    CVelaDrawManager dm;
    // 8 x 4: R (rows from the bottom) is 3 on the top row; l = 0, u = 255.
    // cube(d) = d^3 / 16384: cube(-127) = -125, cube(-96) = -54, cube(-64) = -16,
    // cube(64) = 16, cube(128) = 128.
    const QSize small(8, 4);
    // diagshade, v = 127: 127 R / 4 + 127 (8 - X) / 8.
    ExpectTexturePixels(dm, kEffectDiagShade, small,
                        {{0, 0, 95 + 127}, {7, 3, 15}, {3, 1, 63 + 79}});
    // vshade: 255 (8 - X) / 8.
    ExpectTexturePixels(dm, kEffectVShade, small, {{0, 2, 255}, {3, 2, 159}, {7, 2, 31}});
    // hbump: cube(R 255 / 4 - 127) + 128, by rows: 191, 127, 63, 0 less 127.
    ExpectTexturePixels(dm, kEffectHBump, small,
                        {{5, 0, 144}, {5, 1, 128}, {5, 2, 112}, {5, 3, 3}});
    // vbump: cube((8 - X) 255 / 8 - 127) + 128; column 0 gives 256, which wraps.
    ExpectTexturePixels(dm, kEffectVBump, small, {{0, 1, 0}, {4, 1, 128}, {7, 1, 74}});
    // softbump: both cubes added, then kept within l to u.
    ExpectTexturePixels(dm, kEffectSoftBump, small,
                        {{0, 0, 255}, {7, 3, 0}, {4, 1, 128}, {4, 3, 3}, {0, 3, 131}});
    // hardbump, 24 x 4: rows as hbump, then e = 4, q = 4, E = 8 + dy^2: columns
    // past E from the middle become (24 - X) 32, those before it 255 - 32 X.
    ExpectTexturePixels(dm, kEffectHardBump, QSize(24, 4),
                        {{0, 1, 255},
                         {3, 1, 159},
                         {4, 1, 128},
                         {20, 1, 128},
                         {21, 1, 96},
                         {23, 1, 32},
                         {2, 0, 191},
                         {3, 0, 144},
                         {21, 0, 144},
                         {22, 0, 64},
                         {0, 3, 3},
                         {23, 3, 3}});
}

TEST(DrawManager, TextureNoiseStaysWithinTheGranularity) {
    CVelaDrawManager dm;
    const int w = 60, h = 40, l = 5;
    auto spread = [&](int effect, const std::function<int(int, int)>& base) {
        EXPECT_TRUE(dm.ComputeTexture(effect, w, h, 0, 0, 0, l, 0));
        int low = 255, high = -255;
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                const int d = dm.WorkBitmap().PixelIndex(x, y) - base(x, h - 1 - y);
                low = std::min(low, d);
                high = std::max(high, d);
            }
        }
        return std::make_pair(low, high);
    };
    // noise = r / (32767 / 2l) - l with t = 3276: from -5 to 5, the 5 only
    // for r from 32760 up.
    auto [low, high] = spread(kEffectNoise, [](int, int) { return 128; });
    EXPECT_EQ(low, -l);
    EXPECT_GE(high, l - 1);
    EXPECT_LE(high, l);
    // hshade: l + (u - l) R / h with u = 255 - 2l = 245.
    std::tie(low, high) = spread(kEffectHShade, [&](int, int R) { return l + 240 * R / h; });
    EXPECT_EQ(low, -l);
    EXPECT_GE(high, l - 1);
    EXPECT_LE(high, l);
    // metal: strokes of 0 to 40, then s R / h + s (w - X) / w with s = (245 - 5 - 40) / 2
    // and r / t from 0 to 10, and l is not taken off.
    std::tie(low, high) =
        spread(kEffectMetal, [&](int X, int R) { return 100 * R / h + 100 * (w - X) / w; });
    EXPECT_EQ(low, 0);
    EXPECT_LE(high, 40 + 10);
    EXPECT_GT(high, 10);  // there are strokes
}

TEST(DrawManager, HorizontalShadeRisesFromTheBottomRow) {
    CVelaDrawManager dm;
    ASSERT_TRUE(dm.ComputeTexture(kEffectHShade, 4, 10, 0, 0, 0, 0, 0));
    // Rows count from the bottom: 255 × R / 10.
    EXPECT_EQ(dm.WorkBitmap().PixelIndex(0, 9), 0);
    EXPECT_EQ(dm.WorkBitmap().PixelIndex(0, 0), 255 * 9 / 10);
}

TEST(PaletteDib, PixelsAndPaletteStayInBounds) {
    CPaletteDib dib;
    ASSERT_TRUE(dib.Create(4, 3));
    dib.Clear(7);
    dib.SetPixelIndex(-1, 0, 9);
    dib.SetPixelIndex(0, -1, 9);
    dib.SetPixelIndex(4, 0, 9);
    dib.SetPixelIndex(1, 2, 9);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(dib.PixelIndex(x, y), (x == 1 && y == 2) ? 9 : 7);
    dib.SetPaletteIndex(300, 1, 2, 3);
    dib.SetPaletteIndex(5, 10, 20, 30);
    EXPECT_EQ(dib.PaletteEntry(5), qRgb(10, 20, 30));
    dib.BlendPalette(VelaRGB(110, 120, 130), 250);  // clamped to 100
    EXPECT_EQ(dib.PaletteEntry(5), qRgb(110, 120, 130));
    EXPECT_EQ(dib.GetStride(), 4);
    EXPECT_FALSE(dib.Create(0, 5));
}

TEST(DrawManager, StyledLinesAndRectangles) {
    CVelaDrawManager dm;
    RecordingCanvas dc;
    dm.DrawStyledLine(dc, 0, 5, 50, 5, VelaRGB(1, 2, 3), 0, 1);
    dm.DrawStyledLine(dc, 0, 5, 50, 5, VelaRGB(1, 2, 3), 1, 0);
    EXPECT_TRUE(dc.lines.empty());
    dm.DrawStyledLine(dc, 0, 5, 50, 5, VelaRGB(1, 2, 3), 6, 2);
    dm.DrawStyledLine(dc, 7, 0, 7, 30, VelaRGB(1, 2, 3), 6, 1);
    dm.DrawStyledLine(dc, 0, 0, 9, 9, 0, 3, 1);
    ASSERT_EQ(dc.lines.size(), 5u);
    EXPECT_EQ(dc.lines[1].from, QPoint(0, 9));  // double: 2 × width below
    EXPECT_EQ(dc.lines[3].from, QPoint(9, 0));  // and right of a vertical line
    EXPECT_EQ(dc.lines[4].style, VelaPenStyle::Dot);

    dc.Clear();
    dm.DrawStyledRectangle(dc, QRect(0, 0, 10, 8), VelaRGB(255, 255, 255), VelaRGB(0, 0, 0), 1, 1);
    ASSERT_EQ(dc.lines.size(), 4u);
    EXPECT_EQ(dc.lines[0].from, QPoint(0, 7));
    EXPECT_EQ(dc.lines[0].to, QPoint(0, 0));
    EXPECT_EQ(dc.lines[0].colour, QColor(255, 255, 255));
    EXPECT_EQ(dc.lines[2].from, QPoint(9, 0));
    EXPECT_EQ(dc.lines[2].colour, QColor(0, 0, 0));
    dc.Clear();
    dm.DrawStyledRectangle(dc, QRect(0, 0, 20, 20), 0, 0, 6, 1);
    ASSERT_EQ(dc.lines.size(), 8u);
    EXPECT_EQ(dc.lines[4].from, QPoint(2, 17));
}

TEST(DrawManager, PlainShadowFallsByTheOffset) {
    CVelaDrawManager dm;
    dm.Shadow().gradient = false;
    QImage red(10, 10, QImage::Format_ARGB32);
    red.fill(QColor(255, 0, 0));
    const QImage image = Paint(30, 30, [&](CVelaCanvas& dc) {
        dm.DrawIconWithEffects(dc, 2, 2, 10, 10, red, kImageShadow, true);
    });
    EXPECT_EQ(image.pixelColor(5, 5), QColor(255, 0, 0));
    EXPECT_EQ(image.pixelColor(14, 14), QColor(128, 128, 128));  // in the shadow only
    EXPECT_EQ(image.pixelColor(16, 16), QColor(255, 255, 255));
    EXPECT_EQ(image.pixelColor(13, 3), QColor(255, 255, 255));
}

TEST(DrawManager, ImageEffectsGreyMaskAndBlur) {
    CVelaDrawManager dm;
    QImage picture(4, 1, QImage::Format_RGB32);
    picture.setPixelColor(0, 0, QColor(255, 0, 255));
    picture.setPixelColor(1, 0, QColor(200, 100, 0));
    picture.setPixelColor(2, 0, QColor(200, 100, 40));
    picture.setPixelColor(3, 0, QColor(240, 240, 240));
    QImage image = Paint(4, 1, [&](CVelaCanvas& dc) {
        dm.DrawBitmapWithEffects(dc, 0, 0, 4, 1, picture, true, VelaRGB(255, 0, 255), kImageGrey,
                                 false);
    });
    EXPECT_EQ(image.pixelColor(0, 0), QColor(255, 255, 255));  // the mask colour is clear
    const int grey = int(0.299 * 200 + 0.587 * 100);
    EXPECT_EQ(image.pixelColor(1, 0), QColor(grey, grey, grey));
    image = Paint(4, 1, [&](CVelaCanvas& dc) {
        dm.DrawBitmapWithEffects(dc, 0, 0, 4, 1, picture, false, 0, kImageDarken | kImageLighten,
                                 false);
    });
    EXPECT_EQ(image.pixelColor(0, 0), QColor(238, 0, 238));    // 255 × 0.75 × 1.25, truncated
    EXPECT_EQ(image.pixelColor(3, 0), QColor(225, 225, 225));  // 240 × 0.75 × 1.25
    // Lightening alone stops at 255 for each component on its own.
    image = Paint(4, 1, [&](CVelaCanvas& dc) {
        dm.DrawBitmapWithEffects(dc, 0, 0, 4, 1, picture, false, 0, kImageLighten, false);
    });
    EXPECT_EQ(image.pixelColor(1, 0), QColor(250, 125, 0));  // 200 × 1.25, 100 × 1.25
    EXPECT_EQ(image.pixelColor(2, 0), QColor(250, 125, 50));
    EXPECT_EQ(image.pixelColor(3, 0), QColor(255, 255, 255));  // 300 capped

    // The gradient shadow of a picture is blurred: lighter at its rim than inside.
    QImage block(20, 20, QImage::Format_ARGB32);
    block.fill(Qt::black);
    RecordingCanvas dc;
    dm.DrawIconWithEffects(dc, 0, 0, 20, 20, block, kImageGradientShadow, true);
    ASSERT_EQ(dc.images.size(), 2u);
    EXPECT_EQ(dc.images[0].blend, VelaImageBlend::Multiply);
    EXPECT_EQ(dc.images[0].x, 4);
    const QImage& shadow = dc.images[0].image;
    EXPECT_EQ(qRed(shadow.pixel(10, 10)), 128);
    EXPECT_GT(qRed(shadow.pixel(0, 10)), qRed(shadow.pixel(5, 10)));
    EXPECT_EQ(qRed(shadow.pixel(0, 0)), (48 * 255 + 128) / 49);  // one grey pixel in its box
}

TEST(DrawManager, EffectNames) {
    EXPECT_EQ(CVelaDrawManager::EffectFromName("vbump", -1), 12);
    EXPECT_EQ(CVelaDrawManager::EffectFromName("transparent", 3), -1);
    EXPECT_EQ(CVelaDrawManager::EffectFromName("3hgradient", -1), 5);
    EXPECT_EQ(CVelaDrawManager::EffectFromName("9", -1), 9);
    EXPECT_EQ(CVelaDrawManager::EffectFromName("", 4), 4);
}

}  // namespace
