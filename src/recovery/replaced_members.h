#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <vector>

#include "recovery/member_path.h"

// The members of a package whose file a later member replaces. A member
// written to the same file as an earlier one takes its place, so the file
// need only be written once, in the turn of the last member that gives it:
// earlier ones wait, and are tried (last first) only when the later ones
// cannot be written. A path that some member also needs as a folder is
// written in every turn, as what happens to it then depends on the order.
class ReplacedMembers {
public:
    // Adds the next member of the entry table, by the output path its name
    // gives below the working folder.
    void Add(const MemberPath& path);
    // Call once after the last Add.
    void Finish();

    // Member `i`'s file is written in the turn of a later member.
    bool Waits(int i) const { return m_waits[size_t(i)] != 0; }
    // The member before `i` written to the same file, or -1.
    int Earlier(int i) const { return m_earlier[size_t(i)]; }

private:
    std::vector<QString> m_paths;  // until Finish
    std::vector<int> m_earlier;
    std::vector<char> m_waits;
    QHash<QString, int> m_last;
    QSet<QString> m_folders;
};
