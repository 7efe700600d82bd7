#include "recovery/salvage/picture_check.h"

#include <QFile>

namespace {

// The first bytes are enough: the header and the start of the image data.
constexpr qint64 kLookBytes = 1 << 20;

}  // namespace

bool IsPictureName(const QString& name) {
    const QString ext = name.section('.', -1).toLower();
    return name.contains('.') &&
           (ext == "png" || ext == "jpg" || ext == "jpeg" || ext == "gif" || ext == "bmp" ||
            ext == "emf" || ext == "wmf" || ext == "svg" || ext == "tif" || ext == "tiff");
}

bool PictureMayStillShow(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    const QByteArray head = file.read(kLookBytes);
    if (head.isEmpty()) return false;
    const QString ext = path.section('.', -1).toLower();
    if (ext == "jpg" || ext == "jpeg")  // start of image, then a start of scan
        return head.startsWith("\xFF\xD8") && head.indexOf("\xFF\xDA") > 2;
    if (ext == "png")  // the signature and header chunk, then image data
        return head.startsWith("\x89PNG\r\n\x1A\n") && head.mid(12, 4) == "IHDR" &&
               head.indexOf("IDAT") > 12;
    if (ext == "gif")  // an image descriptor after the header
        return head.startsWith("GIF8") && head.size() > 13 && head.indexOf(',', 13) > 0;
    if (ext == "bmp")  // the two headers
        return head.startsWith("BM") && head.size() > 54;
    return true;
}
