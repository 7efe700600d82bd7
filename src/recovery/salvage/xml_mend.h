#pragma once

#include <QByteArray>
#include <optional>

// An XML member that its producer wrote broken, mended.
struct MendedXml {
    QByteArray bytes;  // a well-formed document with every prefix declared
    // Only a bare "&" was escaped, an undeclared prefix declared or a
    // declaration with no prefix, or with a colon in it, dropped: the text
    // and the elements are all
    // the producer's. False when the parser's recovery had to drop or close
    // something (a stray end tag, a cut document), which may lose content.
    bool lossless = false;
};

// Mends `xml`: escapes every "&" that starts no reference, drops namespace
// declarations that name no prefix or one with a colon in it, lets libxml2's recovery mode rebuild
// the tree, declares every prefix used but not declared (the OpenDocument ones by their own names,
// any other by a name of its own), and checks the result. Nothing when no well-formed document
// comes of it.
std::optional<MendedXml> MendXml(const QByteArray& xml);
