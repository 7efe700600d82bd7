#include "packaging/repaired_folder_packer.h"

#include "platform/files.h"
#include "platform/folders.h"

namespace {
const QString kMimetype = "mimetype";
}

bool RepairedFolderPacker::PackRepairedFolder(const WorkArea& area, const QString& packagePath,
                                              bool mimetypeFirst) {
    m_area = area;
    m_mimetypeFirst = mimetypeFirst;
    return PackFolder(area.Folder(), packagePath);
}

void RepairedFolderPacker::AddLeadingMembers(PackageWriter* writer) {
    const QString path = m_area.Folder() + '/' + kMimetype;
    if (!m_mimetypeFirst || platform::IsSymLink(path) || !platform::FileExists(path)) return;
    AddPlainStoredMember(writer, kMimetype, path);
    m_leadingMember = kMimetype;
}

void RepairedFolderPacker::AddExtraMembers(PackageWriter* writer) {
    const QString placeholders = m_area.Placeholders();
    if (!platform::FolderExists(placeholders) || platform::IsSymLink(placeholders)) return;
    m_rootLength = static_cast<int>(placeholders.size());
    AddFolderTree(placeholders, writer);
}
