#pragma once

#include <QString>

// What kind of package a working folder holds, told from what was recovered:
// the media type in `mimetype`, or an Office Open XML `[Content_Types].xml`
// with its main folder (ppt/, word/, xl/). A package whose kind cannot be told
// is taken for a presentation, which is what users bring.
struct PackageKind {
    // An OpenDocument presentation (or its template), or a kind that cannot be told.
    bool presentation = true;
    bool officeOpenXml = false;
    // No office package at all (a .zip, a .jar): repaired as the plain zip
    // it is, with nothing added to it.
    bool plainZip = false;
    // The extension its kind is saved under ("odt", "pptx"); empty for a
    // presentation, which keeps the name it came with.
    QString extension;
    // The OpenDocument media type as recovered; empty for Office Open XML.
    QString mediaType;
    // For the log: "an OpenDocument text document", ...
    QString description;
};

// With `fileName` (the damaged file's name, given with the completion
// switch), the kind is read from the members first: a folder with no sign of
// an office package (a mimetype, a manifest, content.xml, styles.xml or
// meta.xml, the office namespace in an XML member, an Office Open XML parts
// list) is a plain zip, unless the file is named as a presentation and no
// member contradicts it (only pictures came back, say).
PackageKind DetectPackageKind(const QString& workingFolder, const QString& fileName = QString());

// The name a package of `kind` is saved under, from the damaged file's name:
// its own extension in place of the file's last one.
QString PackageFileName(const QString& fileName, const PackageKind& kind);
