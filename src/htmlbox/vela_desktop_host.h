#pragma once

#include <functional>
#include <utility>

#include "htmlbox/drawer/vela_host.h"

// The HTML drawer's host in the program: numbered pictures from the program's
// resources (":/icon/N", ":/bitmap/N", PNG or BMP), pictures from files,
// pictures handed over through CVelaImageHandles, strings from a loader the
// message box sets, and addresses opened with the desktop.
class CVelaDesktopHost : public CVelaHost {
public:
    // Where ResourceString reads; without a loader there are no strings.
    void SetStringLoader(std::function<QString(int id)> loader) {
        m_stringLoader = std::move(loader);
    }

    QImage ResourcePicture(VelaResourceKind kind, int id) override;
    QImage FilePicture(const QString& path) override;
    QImage HandlePicture(quint32 handle) override;
    QString ResourceString(int id) override;
    // An address with a scheme opens as it is; anything else is a local file
    // or folder.
    bool OpenAddress(const QString& address) override;

private:
    std::function<QString(int)> m_stringLoader;
};
