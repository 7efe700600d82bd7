// Pictures in the text: stretched to their place, greyed, darkened or
// lightened, masked by a colour or by their own alpha, and shadowed.

#include <QPainter>
#include <algorithm>
#include <vector>

#include "htmlbox/drawer/vela_draw_manager.h"

namespace {

// Pictures without any alpha at all are opaque, as are 32-bit pictures whose
// alpha bytes are all zero (they never meant to carry one).
QImage WithAlpha(const QImage& source) {
    // Conversion gives opaque alpha to a source without an alpha channel, so such a picture
    // returns here unchanged.
    QImage image = source.convertToFormat(QImage::Format_ARGB32);
    if (!source.hasAlphaChannel()) return image;
    // A single non-zero alpha keeps the picture's alpha as it is; only when every pixel is fully
    // transparent is the alpha replaced.
    for (int y = 0; y < image.height(); ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(line[x]) != 0) return image;
        }
    }
    for (int y = 0; y < image.height(); ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        // Forces alpha to 255 and leaves the colour bits untouched.
        for (int x = 0; x < image.width(); ++x) line[x] |= 0xFF000000u;
    }
    return image;
}

// To `width` × `height` logical pixels; a picture with more device pixels to
// the pixel keeps them, so it is drawn sharp on a scaled screen.
QImage Stretched(const QImage& image, int width, int height) {
    const qreal ratio = image.devicePixelRatio();
    // For example, a ratio of 2 and a 10 × 8 place give 20 × 16 device pixels; an image already at
    // that size is returned unscaled.
    const int w = qRound(width * ratio), h = qRound(height * ratio);
    if (image.width() == w && image.height() == h) return image;
    // Nearest-pixel scaling, ignoring the aspect ratio, so the picture fills the place exactly.
    QImage out = image.scaled(w, h, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    out.setDevicePixelRatio(ratio);
    return out;
}

void ApplyColourEffects(QImage& image, int style, bool masked, COLORREF mask) {
    const QRgb maskRgb = qRgb(VelaRed(mask), VelaGreen(mask), VelaBlue(mask));
    for (int y = 0; y < image.height(); ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            QRgb p = line[x];
            // Only the colour bits are compared, so a mask-coloured pixel turns transparent
            // whatever its alpha.
            if (masked && (p & 0xFFFFFF) == (maskRgb & 0xFFFFFF)) {
                line[x] = 0;  // black and transparent
                continue;
            }
            int r = qRed(p), g = qGreen(p), b = qBlue(p);
            // Weighted luma, for example (200, 100, 50) gives 59.8 + 58.7 + 5.7, truncated to 124
            // for all three channels.
            if (style & kImageGrey) r = g = b = int(0.299 * r + 0.587 * g + 0.114 * b);
            if (style & kImageDarken) {
                r = int(r * 0.75);
                g = int(g * 0.75);
                b = int(b * 0.75);
            }
            // Both flags together compound: 200 darkens to 150 and then lightens to 187.
            if (style & kImageLighten) {
                r = std::min(255, int(r * 1.25));
                g = std::min(255, int(g * 1.25));
                b = std::min(255, int(b * 1.25));
            }
            line[x] = qRgba(r, g, b, qAlpha(p));
        }
    }
}

// The shadow's picture: `grey` where the picture covers, white elsewhere.
QImage Silhouette(const QImage& picture, int grey) {
    QImage s(picture.size(), QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y) {
        const QRgb* in = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
        QRgb* out = reinterpret_cast<QRgb*>(s.scanLine(y));
        for (int x = 0; x < picture.width(); ++x) {
            const int a = qAlpha(in[x]);
            // Blends from white to grey by alpha: with grey 128, a = 255 gives 128, a = 0 gives
            // 255, and a = 128 gives 255 − 127 × 128 / 255 = 192.
            const int v = 255 - (255 - grey) * a / 255;
            out[x] = qRgb(v, v, v);
        }
    }
    return s;
}

// A box filter of bx × by over a white surround.
QImage BoxBlur(const QImage& src, int bx, int by) {
    const int w = src.width(), h = src.height();
    const int hx = bx / 2, hy = by / 2;
    QImage out(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            int total = 0;
            for (int j = y - hy; j <= y + hy; ++j) {
                for (int i = x - hx; i <= x + hx; ++i) {
                    // Samples outside the image count as white, so edges fade toward white instead
                    // of darkening.
                    total += (i < 0 || j < 0 || i >= w || j >= h) ? 255 : qRed(src.pixel(i, j));
                }
            }
            // bx and by are odd, so the window from −h to +h covers exactly bx × by samples.
            const int v = total / (bx * by);
            reinterpret_cast<QRgb*>(out.scanLine(y))[x] = qRgb(v, v, v);
        }
    }
    return out;
}

}  // namespace

void CVelaDrawManager::DrawPictureWithEffects(CVelaCanvas& dc, int x, int y, const QImage& picture,
                                              const QImage*, int style, bool withShadow) {
    if (picture.isNull()) return;
    if (withShadow && (style & (kImageShadow | kImageGradientShadow)) &&
        (m_shadow.offsetX != 0 || m_shadow.offsetY != 0)) {
        const int darkness = std::clamp(m_shadow.darkness, 0, 100);
        // Adding 50 rounds to the nearest value: darkness 50 gives (12750 + 50) / 100 = 128, and
        // darkness 100 gives 0.
        const int grey = (255 * (100 - darkness) + 50) / 100;
        QImage shadow = Silhouette(picture, grey);
        shadow.setDevicePixelRatio(picture.devicePixelRatio());
        if (style & kImageGradientShadow) {
            // OR with 1 makes the box odd so it has a centre: blur 4 becomes 5 and 0 becomes 1,
            // while negative values fall to 1.
            const int bx = std::max(1, m_shadow.blurX | 1);
            const int by = std::max(1, m_shadow.blurY | 1);
            QImage canvas(picture.size(), QImage::Format_RGB32);
            canvas.fill(Qt::white);
            // The shadow is shrunk by half a box on each side so the blur stays inside the
            // picture's size: a 40-wide picture with a box of 5 gets 36 drawn from x = 2. When the
            // picture is narrower than the box, the canvas stays white.
            const int iw = picture.width() - 2 * (bx / 2), ih = picture.height() - 2 * (by / 2);
            if (iw > 0 && ih > 0) {
                QPainter p(&canvas);
                p.drawImage(QRect(bx / 2, by / 2, iw, ih), shadow);
            }
            shadow = BoxBlur(canvas, bx, by);
            // BoxBlur builds a new image, so the device-pixel ratio has to be set again.
            shadow.setDevicePixelRatio(picture.devicePixelRatio());
        }
        // The shadow is drawn first and the picture second, so the picture lies over its own
        // shadow.
        dc.DrawImage(x + m_shadow.offsetX, y + m_shadow.offsetY, shadow, VelaImageBlend::Multiply);
    }
    dc.DrawImage(x, y, picture, VelaImageBlend::Over);
}

void CVelaDrawManager::DrawIconWithEffects(CVelaCanvas& dc, int x, int y, int width, int height,
                                           const QImage& icon, int style, bool withShadow) {
    if (icon.isNull() || width <= 0 || height <= 0) return;
    // Converted to ARGB32 first because ApplyColourEffects reads each scan line as 32-bit pixels.
    QImage picture = Stretched(icon.convertToFormat(QImage::Format_ARGB32), width, height);
    ApplyColourEffects(picture, style, false, 0);
    DrawPictureWithEffects(dc, x, y, picture, nullptr, style, withShadow);
}

void CVelaDrawManager::DrawBitmapWithEffects(CVelaCanvas& dc, int x, int y, int width, int height,
                                             const QImage& bitmap, bool masked, COLORREF maskColour,
                                             int style, bool withShadow) {
    if (bitmap.isNull() || width <= 0 || height <= 0) return;
    QImage picture = Stretched(WithAlpha(bitmap), width, height);
    ApplyColourEffects(picture, style, masked, maskColour);
    DrawPictureWithEffects(dc, x, y, picture, nullptr, style, withShadow);
}

void CVelaDrawManager::DrawStripFrame(CVelaCanvas& dc, int x, int y, int width, int height,
                                      const QImage& strip, int frame, int frameWidth,
                                      int frameHeight, bool masked, COLORREF maskColour, int style,
                                      bool withShadow) {
    if (strip.isNull() || frameWidth <= 0 || frameHeight <= 0 || frame < 0) return;
    const int columns = strip.width() / frameWidth;
    const int rows = strip.height() / frameHeight;
    // For a 96 × 32 strip of 32 × 32 frames: 3 columns, 1 row, frames 0 to 2, and frame 2 is cut
    // at (64, 0). A strip smaller than one frame has no frames, which also keeps the modulo from
    // dividing by zero.
    if (frame >= columns * rows) return;
    const QImage cut = strip.copy((frame % columns) * frameWidth, (frame / columns) * frameHeight,
                                  frameWidth, frameHeight);
    DrawBitmapWithEffects(dc, x, y, width, height, cut, masked, maskColour, style, withShadow);
}

void CVelaDrawManager::TileBitmap(CVelaCanvas& dc, const QRect& rect, const QImage& bitmap) {
    if (bitmap.isNull() || rect.isEmpty()) return;
    const int bw = bitmap.width(), bh = bitmap.height();
    for (int ty = rect.top(); ty <= rect.bottom(); ty += bh) {
        for (int tx = rect.left(); tx <= rect.right(); tx += bw) {
            // QRect's right() is left + width − 1, hence the + 1. A 50-wide rect with 20-wide
            // tiles draws at 0, 20 and 40, and the last tile is cropped to 10.
            const int w = std::min(bw, rect.right() + 1 - tx);
            const int h = std::min(bh, rect.bottom() + 1 - ty);
            // Partial tiles are taken from the bitmap's top-left corner, and full tiles are drawn
            // without copying.
            dc.DrawImage(tx, ty, (w == bw && h == bh) ? bitmap : bitmap.copy(0, 0, w, h));
        }
    }
}
