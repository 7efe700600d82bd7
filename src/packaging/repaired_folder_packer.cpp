/*
 * Packs a repaired work area into a package by filling the hooks that FolderPacker calls while it
 * writes. PackRepairedFolder stores the area and the completion switch before PackFolder runs,
 * because every hook reads them. AddLeadingMembers sets the name flag and may set the archive
 * comment, the kept Unix modes and a leading stored mimetype. AddExtraMembers adds the
 * placeholders tree, and AddMembersAsFound adds the members the repair kept as found. Files that
 * are symbolic links are skipped throughout.
 */
#include "packaging/repaired_folder_packer.h"

#include <QFile>

#include "packaging/package_writer.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "recovery/kept_attributes.h"

namespace {
const QString kMimetype = "mimetype";
// A package of a million members with long names keeps less than this.
constexpr qint64 kMaxAttributesBytes = qint64(1) << 28;
}  // namespace

bool RepairedFolderPacker::PackRepairedFolder(const WorkArea& area, const QString& packagePath,
                                              bool complete) {
    m_area = area;
    m_complete = complete;
    // The switch also decides whether empty folders get entries of their own.
    SetEmptyFolderEntries(complete);
    return PackFolder(area.Folder(), packagePath);
}

void RepairedFolderPacker::AddLeadingMembers(PackageWriter* writer) {
    // Before the first member: every name of the package is flagged alike.
    SetUtf8NameFlag(writer, m_complete);
    // A plain zip's comment, kept by the repair.
    if (m_complete && platform::FileExists(m_area.Comment()) &&
        !platform::IsSymLink(m_area.Comment())) {
        QFile comment(m_area.Comment());
        // At most 65535 bytes are read, the largest comment a zip can hold.
        if (comment.open(QIODevice::ReadOnly)) SetArchiveComment(writer, comment.read(0xFFFF));
    }
    // The Unix modes the package recorded.
    if (m_complete && platform::FileExists(m_area.Attributes()) &&
        !platform::IsSymLink(m_area.Attributes())) {
        QFile attributes(m_area.Attributes());
        if (attributes.open(QIODevice::ReadOnly))
            SetKeptAttributes(writer, DecodeKeptAttributes(attributes.read(kMaxAttributesBytes)));
    }
    const QString path = m_area.Folder() + '/' + kMimetype;
    // Without the switch, mimetype is packed wherever the folder listing puts it.
    if (!m_complete || platform::IsSymLink(path) || !platform::FileExists(path)) return;
    AddPlainStoredMember(writer, kMimetype, path);
    m_leadingMember = kMimetype;
}

void RepairedFolderPacker::AddExtraMembers(PackageWriter* writer) {
    const QString placeholders = m_area.Placeholders();
    if (!platform::FolderExists(placeholders) || platform::IsSymLink(placeholders)) return;
    m_rootLength = static_cast<int>(placeholders.size());
    AddFolderTree(placeholders, writer);
}

void RepairedFolderPacker::AddMembersAsFound(PackageWriter* writer) {
    // Members kept as found are added only under the completion switch.
    if (!m_complete) return;
    for (const QString& name : m_area.AsFoundMembers()) {
        const QString path = m_area.AsFound() + '/' + name;
        if (platform::IsSymLink(path)) continue;
        AddAsFoundMember(writer, name, path);
    }
}
