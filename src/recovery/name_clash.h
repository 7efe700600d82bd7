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
// folder are lost, and the package written from the folder opens.

// `path` ("/" between levels) with "~N" after its last level's name and
// before its extension ("Pictures~1", "Pictures/a~2.png"), N the first
// number from 1 for which `taken` is false.
QString OwnName(const QString& path, const std::function<bool(const QString&)>& taken);

// The members of one package whose file has the path of another member's
// folder. Each gets a name of its own (OwnName, none that a member of the
// package uses); members written to the same file share it.
class FolderNameClashes {
public:
    // Adds the next member, by the output path its name gives.
    void Add(const MemberPath& path);
    // After the last Add: each clashing file's path with its own name.
    QHash<QString, QString> OwnNames() const;

private:
    QSet<QString> m_folders;
    QSet<QString> m_files;
};

// Makes room below `folder` for a file at `path` ("/" between levels): a
// file that has the name one of its folder levels needs is moved aside to a
// name of its own. Returns the path the file is to be written to: `path`,
// or a name of its own when a folder has that path. `moved` receives every
// path that got a name of its own with that name (the new file's included).
QString ClearWayFor(const QString& folder, const QString& path, QHash<QString, QString>* moved);
