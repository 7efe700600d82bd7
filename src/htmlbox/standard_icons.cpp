/*
 * Turns the icon bits of a style word into the current Qt style's standard message icon, rendered
 * for a given device pixel ratio. Only the four values 0x10 to 0x40 give an image; every other
 * value, a missing style or a null icon gives a null image.
 */
#include "htmlbox/standard_icons.h"

#include <QApplication>
#include <QIcon>
#include <QStyle>

QImage StandardMessageIcon(int style, qreal ratio) {
    QStyle::StandardPixmap which;
    switch (style & 0xF0) {
        case 0x10:
            which = QStyle::SP_MessageBoxCritical;
            break;
        case 0x20:
            which = QStyle::SP_MessageBoxQuestion;
            break;
        case 0x30:
            which = QStyle::SP_MessageBoxWarning;
            break;
        case 0x40:
            which = QStyle::SP_MessageBoxInformation;
            break;
        default:
            return QImage();
    }
    QStyle* s = QApplication::style();
    if (!s) return QImage();
    const QIcon icon = s->standardIcon(which);
    if (icon.isNull()) return QImage();
    // Ratios below 1 are raised to 1, so the icon never comes out smaller than 32 × 32.
    if (ratio < 1.0) ratio = 1.0;
    // With ratio 1.5 the side is qRound(48.0) = 48 device pixels.
    const int side = qRound(kSystemIconSize * ratio);
    // The pixmap may come back at a size other than the one asked for, so it is scaled to exactly
    // side × side and converted to one fixed format.
    QImage image = icon.pixmap(QSize(kSystemIconSize, kSystemIconSize), ratio)
                       .toImage()
                       .scaled(side, side, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                       .convertToFormat(QImage::Format_ARGB32);
    // With the ratio set, a painter places the 48-pixel image as 32 logical pixels.
    image.setDevicePixelRatio(ratio);
    return image;
}
