#pragma once

#include <QString>
#include <cstdint>
#include <functional>

#include "packaging/zip_result.h"
#include "recovery/kept_attributes.h"

// Writes one zip archive (a package) member by member from files on disk:
// one CreatePackage, any number of AddPackageFile, one ClosePackage.
class PackageWriter;

// Creates the archive file, replacing any file of that name. No writer when it
// cannot be created; `errorText` (when given) then says why.
PackageWriter* CreatePackage(const QString& path);
PackageWriter* CreatePackage(const QString& path, QString* errorText);

// Adds the file `sourcePath` as the member `memberName` ("\" or "/" between
// folder levels). Names are written in Latin-1: a character above U+00FF, an
// empty name or one longer than 259 bytes is refused with kZipBadArguments.
ZipResult AddPackageFile(PackageWriter* writer, const QString& memberName,
                         const QString& sourcePath);
ZipResult AddPackageFile(PackageWriter* writer, const QString& memberName,
                         const QString& sourcePath, QString* errorText);

// The same for a member that is stored as it is and carries no extra field,
// the form package readers want for a package's leading `mimetype`.
ZipResult AddPlainStoredPackageFile(PackageWriter* writer, const QString& memberName,
                                    const QString& sourcePath, QString* errorText);

// Adds a member kept as found (a file written by the extraction as an
// AsFoundMember) through unchanged: its bytes, method, flags, time, CRC-32,
// sizes and extra field as they came; a descriptor follows its data when
// its flags say the sizes follow. Nothing of it is read or checked.
ZipResult AddAsFoundPackageFile(PackageWriter* writer, const QString& memberName,
                                const QString& sourcePath, QString* errorText);

// Adds a folder entry: the member `memberName` with "/" at its end, stored,
// without data, with the times and attributes of the folder `folderPath`.
ZipResult AddPackageFolder(PackageWriter* writer, const QString& memberName,
                           const QString& folderPath, QString* errorText);

// Asked before bytes go to the package file: an empty text lets `count`
// more bytes be written; any other text refuses them, and the package then
// fails with that text as the reason (a disk about to fill, for one).
using PackageRoomCheck = std::function<QString(int64_t count)>;
void SetPackageRoomCheck(PackageWriter* writer, PackageRoomCheck check);

// From now on, a member whose name bytes are UTF-8 beyond ASCII (as
// OpenDocument names are) carries the UTF-8 flag, so that readers show the
// name it spells. Off by default: the flags then tell only the method.
void SetUtf8NameFlag(PackageWriter* writer, bool on);

// The archive comment written after the end record (none by default), at
// most 65535 bytes.
void SetArchiveComment(PackageWriter* writer, const QByteArray& comment);

// The system and attributes the central directory gives the members with
// these names (as written, "/" between levels), in place of this writer's
// own: attributes the repaired package recorded for them.
void SetKeptAttributes(PackageWriter* writer, KeptAttributesByName kept);

// Writes the central directory and the end record, closes the file and
// destroys the writer, whatever the result.
ZipResult ClosePackage(PackageWriter* writer);
ZipResult ClosePackage(PackageWriter* writer, QString* errorText);
