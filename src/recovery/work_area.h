#pragma once

#include <QString>
#include <QStringList>

// Where one row's repair lives on disk: the working folder its members are
// extracted into and, beside it, the folder of stand-ins for its lost
// pictures. Every part of the program that needs either asks this type; the
// names are worked out here alone.
class WorkArea {
public:
    WorkArea() = default;

    // The area of file-list row `row` holding `packagePath`: the working
    // root, "/", the part of the path after its last "/" or "\" and the row
    // index ("plan.odp2").
    static WorkArea OfRow(const QString& packagePath, int row);
    // The area around a working folder that is already known.
    static WorkArea OfFolder(const QString& workingFolder);

    bool IsEmpty() const { return m_folder.isEmpty(); }
    // The working folder, without a trailing "/".
    const QString& Folder() const { return m_folder; }
    // Where the stand-ins for lost pictures live: beside the folder, never
    // inside it, so the preview and the media copy (which walk only the
    // working folder) can never mistake one for a recovered picture.
    // Working folders end in a row number, so this name never meets another row's.
    QString Placeholders() const { return m_folder + ".lost"; }

    // The stand-ins there are, by their member names ("Pictures/a.png").
    QStringList StandIns() const;

    // Where members kept as found (AsFoundMember) live: beside the folder,
    // for the same reason as the stand-ins, since their bytes are no
    // picture or document anything here could read.
    QString AsFound() const { return m_folder + ".found"; }
    // The members kept as found, by their member names.
    QStringList AsFoundMembers() const;
    // The archive comment of a plain zip, kept for the package written from it.
    QString Comment() const { return m_folder + ".comment"; }
    // The attributes of members kept for the package written from the
    // folder (KeptAttributes).
    QString Attributes() const { return m_folder + ".attributes"; }

    // Removes the working folder and its stand-ins; failures are ignored.
    void Remove() const;

    bool operator==(const WorkArea& other) const { return m_folder == other.m_folder; }

private:
    QString m_folder;
};

// Every entry below `root` that is no folder, by its name relative to it
// ("Pictures/a.png"), folder by folder in the order ListFolder gives.
QStringList FilesBelow(const QString& root);
