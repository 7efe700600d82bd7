/*
 * Works out the on-disk places of one row's repair, all from the working folder path: the folder
 * itself and its sibling ".lost", ".found", ".comment" and ".attributes" names. OfRow builds that
 * folder from the working root, the package's file name and the row index, and OfFolder takes a
 * known path. Remove deletes all five places, and the listings walk a folder tree to give names
 * relative to its root.
 */
#include "recovery/work_area.h"

#include "platform/files.h"
#include "platform/folders.h"
#include "recovery/job_control.h"
#include "recovery/printable_text.h"

namespace {

void ListFiles(const QString& root, const QString& prefix, QStringList* names) {
    // Each subfolder is walked with its name and "/" added to the prefix, so a nested file comes
    // out as "Pictures/a.png".
    for (const platform::FolderEntry& entry : platform::ListFolder(root + '/' + prefix)) {
        if (entry.isFolder)
            ListFiles(root, prefix + entry.name + '/', names);
        else
            names->append(prefix + entry.name);
    }
}

}  // namespace

QStringList FilesBelow(const QString& root) {
    QStringList names;
    ListFiles(root, QString(), &names);
    return names;
}

WorkArea WorkArea::OfRow(const QString& packagePath, int row) {
    // No control character reaches a name made on disk.
    return OfFolder(GetWorkingRoot() + '/' + WithoutControlCharacters(FileNameOf(packagePath)) +
                    QString::number(row));
}

WorkArea WorkArea::OfFolder(const QString& workingFolder) {
    WorkArea area;
    area.m_folder = workingFolder;
    while (area.m_folder.size() > 1 && area.m_folder.endsWith('/')) area.m_folder.chop(1);
    return area;
}

void WorkArea::Remove() const {
    // An empty area has no folder, and its sibling names would be bare relative names such as
    // ".lost".
    if (IsEmpty()) return;
    RemoveFolderTree(m_folder);
    RemoveFolderTree(Placeholders());
    RemoveFolderTree(AsFound());
    platform::DeleteFile(Comment());
    platform::DeleteFile(Attributes());
}

QStringList WorkArea::StandIns() const {
    QStringList names;
    if (!IsEmpty() && platform::FolderExists(Placeholders()) &&
        !platform::IsSymLink(Placeholders()))
        names = FilesBelow(Placeholders());
    return names;
}

QStringList WorkArea::AsFoundMembers() const {
    QStringList names;
    if (!IsEmpty() && platform::FolderExists(AsFound()) && !platform::IsSymLink(AsFound()))
        names = FilesBelow(AsFound());
    return names;
}
