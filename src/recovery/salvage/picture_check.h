#pragma once

#include <QString>

// Whether a picture file that failed its CRC-32 may still show: its format's
// header is whole and its image data has begun (a JPEG's scan, a PNG's IDAT,
// a GIF's image descriptor, a BMP's pixel array). A JPEG cut or zeroed in its
// middle still shows its top part. Formats it cannot tell (EMF, SVG, ...)
// count as showing. Read with QtCore alone: the engine links no picture decoder.
bool PictureMayStillShow(const QString& path);

// Whether `name` has a picture extension (png, jpg, jpeg, gif, bmp, emf, wmf, svg, tif, tiff).
bool IsPictureName(const QString& name);
