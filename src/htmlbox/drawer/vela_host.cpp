/*
 * Base host behaviour: every picture request returns a null image, every string request an empty
 * string, and no address opens.
 */
#include "htmlbox/drawer/vela_host.h"

QImage CVelaHost::ResourcePicture(VelaResourceKind, int) {
    return QImage();
}

QImage CVelaHost::FilePicture(const QString&) {
    return QImage();
}

QImage CVelaHost::HandlePicture(quint32) {
    return QImage();
}

QString CVelaHost::ResourceString(int) {
    return QString();
}

bool CVelaHost::OpenAddress(const QString&) {
    return false;
}
