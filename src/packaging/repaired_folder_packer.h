#pragma once

#include "packaging/folder_packer.h"
#include "recovery/work_area.h"

// Packs a repaired working folder together with the stand-ins for its lost
// pictures, which the completion step keeps beside the folder; they follow
// the folder's own members in the package.
class RepairedFolderPacker : public FolderPacker {
public:
    // With `complete` (the completion switch), a recovered `mimetype` leads
    // the package, stored and without an extra field, as package readers (and
    // `file`) look for it, and a name whose bytes are UTF-8 carries the UTF-8
    // flag. Otherwise mimetype goes where the folder listing puts it, like any
    // member, and the flags tell only the method.
    bool PackRepairedFolder(const WorkArea& area, const QString& packagePath,
                            bool complete = false);

protected:
    void AddLeadingMembers(PackageWriter* writer) override;
    void AddExtraMembers(PackageWriter* writer) override;
    // The members the repair kept as found (with the completion switch).
    void AddMembersAsFound(PackageWriter* writer) override;

private:
    WorkArea m_area;
    bool m_complete = false;
};
