#pragma once

#include <QImage>
#include <QString>
#include <QtGlobal>

// Which resource folder a numbered picture comes from.
enum class VelaResourceKind { Icon, Bitmap };

// Everything the HTML drawer needs from outside its text: pictures by
// resource number, file or handle, strings by number, and the opening of a
// clicked address. The drawer itself only lays out and paints; the program
// gives it a host that reaches the desktop, tests give it one that records.
// This base host has nothing: pictures and strings are missing (they draw
// nothing and take no space) and addresses do not open.
class CVelaHost {
public:
    virtual ~CVelaHost() = default;

    // A picture of the program's own resources; null when there is none.
    virtual QImage ResourcePicture(VelaResourceKind kind, int id);
    // The picture in a file, at its own size; null when it cannot be read.
    virtual QImage FilePicture(const QString& path);
    // A picture handed to the markup by number; null when the number is unknown.
    // The host only lends it: whoever handed it over keeps it.
    virtual QImage HandlePicture(quint32 handle);
    // A string of the program's string table; empty when there is none.
    virtual QString ResourceString(int id);
    // Opens an address (or a local file or folder) the user clicked; false
    // when it could not be opened.
    virtual bool OpenAddress(const QString& address);
};
