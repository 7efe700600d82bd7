#pragma once

#include <QImage>
#include <QString>
#include <map>
#include <utility>
#include <vector>

#include "htmlbox/drawer/vela_host.h"

// A host for the HTML drawer whose pictures and strings a test sets, and which
// records what the drawer asked of it ("icon 5", "bitmap 16", "file a.png",
// "handle 0x20", "string 3") and which addresses it was told to open.
class FakeVelaHost : public CVelaHost {
public:
    std::map<std::pair<VelaResourceKind, int>, QImage> resources;
    std::map<QString, QImage> files;
    std::map<quint32, QImage> handles;
    std::map<int, QString> strings;
    bool opens = true;  // what OpenAddress answers

    std::vector<QString> asked;
    std::vector<QString> opened;

    // Registers `image` under a new handle; gives the handle as markup writes it.
    QString Handle(const QImage& image);

    QImage ResourcePicture(VelaResourceKind kind, int id) override;
    QImage FilePicture(const QString& path) override;
    QImage HandlePicture(quint32 handle) override;
    QString ResourceString(int id) override;
    bool OpenAddress(const QString& address) override;
};
