#include "recovery/package_kind.h"

#include <QFile>

#include "platform/files.h"
#include "platform/folders.h"
#include "recovery/work_area.h"

namespace {

const QString kOpenDocumentPrefix = "application/vnd.oasis.opendocument.";

// A media type is one short line; the content types list of an office
// package is a few kilobytes. Neither is read further than this.
constexpr qint64 kMaxMediaTypeBytes = 1024;
constexpr qint64 kMaxContentTypesBytes = 1 << 20;

QByteArray ReadStart(const QString& path, qint64 limit) {
    if (!platform::FileExists(path)) return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.read(limit);
}

struct OpenDocumentKind {
    const char* subtype;
    const char* extension;
    const char* description;
};

const OpenDocumentKind kOpenDocumentKinds[] = {
    {"text", "odt", "an OpenDocument text document"},
    {"text-template", "ott", "an OpenDocument text template"},
    {"text-master", "odm", "an OpenDocument master document"},
    {"text-web", "oth", "an OpenDocument web page"},
    {"spreadsheet", "ods", "an OpenDocument spreadsheet"},
    {"spreadsheet-template", "ots", "an OpenDocument spreadsheet template"},
    {"graphics", "odg", "an OpenDocument drawing"},
    {"graphics-template", "otg", "an OpenDocument drawing template"},
    {"chart", "odc", "an OpenDocument chart"},
    {"formula", "odf", "an OpenDocument formula"},
    {"image", "odi", "an OpenDocument image"},
    {"base", "odb", "an OpenDocument database"},
    {"database", "odb", "an OpenDocument database"},
};

// A member that marks an archive of another kind than an office package:
// a jar's manifest or a compiled class, or a mimetype of another media type
// (an EPUB's, say).
bool MarksAnotherKind(const QString& folder, const QString& name) {
    if (name == QLatin1String("META-INF/MANIFEST.MF") ||
        name.endsWith(QLatin1String(".class"), Qt::CaseInsensitive))
        return true;
    if (name != QLatin1String("mimetype")) return false;
    const QByteArray type = ReadStart(folder + "/mimetype", kMaxMediaTypeBytes).trimmed();
    return !type.isEmpty() && !type.startsWith(kOpenDocumentPrefix.toLatin1());
}

// Whether any XML member among the first few holds the office namespace.
bool HasOfficeNamespace(const QString& folder, const QStringList& files) {
    static const QByteArray kOffice = "urn:oasis:names:tc:opendocument:xmlns:office:1.0";
    int looked = 0;
    for (const QString& name : files) {
        if (!name.endsWith(QLatin1String(".xml"), Qt::CaseInsensitive)) continue;
        if (++looked > 16) break;
        if (ReadStart(folder + '/' + name, 64 * 1024).contains(kOffice)) return true;
    }
    return false;
}

// Read from the members, for a folder that holds no mimetype of an
// OpenDocument package and no Office Open XML parts list.
bool IsPlainZip(const QString& folder, const QString& fileName) {
    for (const char* part : {"META-INF/manifest.xml", "content.xml", "styles.xml", "meta.xml"})
        if (platform::FileExists(folder + '/' + QLatin1String(part))) return false;
    const QStringList files = FilesBelow(folder);
    if (HasOfficeNamespace(folder, files)) return false;
    const bool namedPresentation = fileName.endsWith(QLatin1String(".odp"), Qt::CaseInsensitive) ||
                                   fileName.endsWith(QLatin1String(".otp"), Qt::CaseInsensitive);
    if (!namedPresentation) return true;
    // A damaged presentation may have lost every part that says what it is;
    // only a member of another kind of archive says it is none.
    for (const QString& name : files)
        if (MarksAnotherKind(folder, name)) return true;
    return false;
}

}  // namespace

PackageKind DetectPackageKind(const QString& workingFolder, const QString& fileName) {
    QString folder = workingFolder;
    while (folder.endsWith('/')) folder.chop(1);
    PackageKind kind;

    const QString mediaType =
        QString::fromLatin1(ReadStart(folder + "/mimetype", kMaxMediaTypeBytes)).trimmed();
    if (mediaType.startsWith(kOpenDocumentPrefix)) {
        const QString subtype = mediaType.mid(kOpenDocumentPrefix.size());
        if (subtype == "presentation" || subtype == "presentation-template") return kind;
        kind.presentation = false;
        kind.mediaType = mediaType;
        kind.description = "an OpenDocument package of the type " + mediaType;
        for (const OpenDocumentKind& known : kOpenDocumentKinds) {
            if (subtype == QLatin1String(known.subtype)) {
                kind.extension = known.extension;
                kind.description = known.description;
            }
        }
        return kind;
    }

    const QByteArray types = ReadStart(folder + "/[Content_Types].xml", kMaxContentTypesBytes);
    const auto plainOrPresentation = [&]() {
        if (fileName.isEmpty() || !IsPlainZip(folder, fileName)) return kind;
        kind.presentation = false;
        kind.plainZip = true;
        kind.description = "a plain zip archive";
        return kind;
    };
    if (types.isEmpty()) return plainOrPresentation();
    static const struct {
        const char* folder;
        const char* extension;
        const char* description;
    } kOfficeKinds[] = {
        {"ppt", "pptx", "an Office Open XML presentation (PowerPoint)"},
        {"word", "docx", "an Office Open XML document (Word)"},
        {"xl", "xlsx", "an Office Open XML workbook (Excel)"},
    };
    for (const auto& office : kOfficeKinds) {
        const QString name = QLatin1String(office.folder);
        if (types.contains("/" + name.toLatin1() + "/") ||
            platform::FolderExists(folder + '/' + name)) {
            kind.presentation = false;
            kind.officeOpenXml = true;
            kind.extension = office.extension;
            kind.description = office.description;
            return kind;
        }
    }
    return plainOrPresentation();
}

QString PackageFileName(const QString& fileName, const PackageKind& kind) {
    if (kind.extension.isEmpty()) return fileName;
    const int dot = fileName.lastIndexOf('.');
    const QString stem = dot > 0 ? fileName.left(dot) : fileName;
    return stem + '.' + kind.extension;
}
