#pragma once

#include <QByteArray>
#include <QString>

// A member name as the working folder keeps it and as the text it spells.
// The scan keeps a name one character per stored byte, so that the package
// written from the folder gives back the very bytes it was read with.
// OpenDocument names are UTF-8: the stored bytes "Pictures/caf\xC3\xA9.png"
// spell "Pictures/café.png", which is how the document refers to the
// picture, how the manifest lists it and what a user expects to see.

// Whether `bytes` are valid UTF-8 with at least one byte beyond ASCII: the
// names a package marks as UTF-8.
bool IsUtf8BeyondAscii(const QByteArray& bytes);

// The text a name kept one character per byte spells: its bytes read as
// UTF-8 when they are UTF-8 beyond ASCII; any other name byte for byte (a
// "\" byte that is part of a character shown as "\").
QString DecodedMemberName(const QString& stored);

// The other way: a name given as text, one character per UTF-8 byte.
QString StoredMemberName(const QString& text);
