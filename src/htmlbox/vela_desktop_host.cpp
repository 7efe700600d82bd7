/*
 * Serves the HTML drawer's requests for pictures, strings and opening links. Numbered pictures
 * come from the Qt resource tree, file pictures through QImageReader, handle pictures from
 * CVelaImageHandles, and strings from the loader the message box installs. OpenAddress reports
 * every failure through ReportOpenFailure before returning false.
 */
#include "htmlbox/vela_desktop_host.h"

#include <QDesktopServices>
#include <QFile>
#include <QImageReader>
#include <QUrl>

#include "htmlbox/open_failure.h"
#include "htmlbox/vela_image_handles.h"

QImage CVelaDesktopHost::ResourcePicture(VelaResourceKind kind, int id) {
    const QString folder =
        kind == VelaResourceKind::Icon ? QStringLiteral("icon") : QStringLiteral("bitmap");
    // PNG is tried before BMP, so id 5 resolves ":/icon/5.png" first, then ":/icon/5.bmp"; neither
    // gives a null image.
    for (const QString& ext : {QStringLiteral(".png"), QStringLiteral(".bmp")}) {
        const QString path = QStringLiteral(":/%1/%2%3").arg(folder).arg(id).arg(ext);
        if (QFile::exists(path)) return QImage(path);
    }
    return QImage();
}

QImage CVelaDesktopHost::FilePicture(const QString& path) {
    // An empty path gives a null image without touching the reader; an unreadable file also gives
    // a null image.
    if (path.isEmpty()) return QImage();
    QImageReader reader(path);
    return reader.read();
}

QImage CVelaDesktopHost::HandlePicture(quint32 handle) {
    return CVelaImageHandles::Find(handle);
}

QString CVelaDesktopHost::ResourceString(int id) {
    return m_stringLoader ? m_stringLoader(id) : QString();
}

bool CVelaDesktopHost::OpenAddress(const QString& address) {
    // A one-letter "scheme" is a drive letter.
    const QUrl url(address, QUrl::StrictMode);
    // Same rule as the failure text: only a scheme of two or more letters is a URL, so
    // "C:/doc.txt" opens as a local file.
    const bool opened = url.isValid() && url.scheme().size() > 1
                            ? QDesktopServices::openUrl(url)
                            : QDesktopServices::openUrl(QUrl::fromLocalFile(address));
    // A link that does nothing would leave the user guessing.
    if (!opened) ReportOpenFailure(address);
    return opened;
}
