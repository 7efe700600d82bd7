#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <functional>

#include "recovery/member_path.h"

// A zip package can name a member "Pictures" beside "Pictures/a.png", or
// "META-INF" beside "META-INF/manifest.xml"; a folder cannot hold a file
// and a folder of one name. The member whose file has a folder's name is
// kept under a name of its own, so that neither it nor the members in the
// folder are lost, and the package written from the folder opens. Where the
// file is one a package needs under its name (content.xml, the manifest),
// the folder takes a name of its own instead, with everything in it.

// `path` ("/" between levels) with "~N" after its last level's name and,
// with `keepExtension`, before its extension ("Pictures~1",
// "Pictures/a~2.png"), N the first number from 1 for which `taken` is false.
QString OwnName(const QString& path, const std::function<bool(const QString&)>& taken,
                bool keepExtension = true);

// Whether a package needs a file at `path` under exactly that name.
bool IsNeededAsFile(const QString& path);

// Whether a file keeps its name when other members are named as if it were
// their folder (those move instead): one the package needs, one whose name
// has an extension, or an object's replacement picture.
bool KeepsItsNameAsFile(const QString& path);

// The members of one package whose file has the path of another member's
// folder. Each file gets a name of its own (OwnName, none that a member of
// the package uses), or, for a file that keeps its name (KeepsItsNameAsFile),
// the folder does and every member below it moves with it. Members written to
// the same file share the new path.
class FolderNameClashes {
public:
    // Adds the next member, by the output path its name gives.
    void Add(const MemberPath& path);
    // After the last Add: the path of each member that moves, with its new
    // one. A member keeps its last level when only its folder moved.
    QHash<QString, QString> OwnNames() const;

private:
    QSet<QString> m_folders;
    QSet<QString> m_files;
};

// How a log line tells that `name` went to `own` for a clash.
QString KeptUnderOwnNameText(const QString& name, const QString& own);

// Makes room below `folder` for a file at `path` ("/" between levels): a
// file that has the name one of its folder levels needs is moved aside to a
// name of its own (a file the package needs stays, and that level of the
// new file's path takes a name of its own). Returns the path the file is to
// be written to: `path`, or a path of its own. `moved` receives every path
// that got a name of its own with that name (the new file's included).
QString ClearWayFor(const QString& folder, const QString& path, QHash<QString, QString>* moved);
