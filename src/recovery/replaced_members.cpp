#include "recovery/replaced_members.h"

void ReplacedMembers::Add(const MemberPath& path) {
    const int index = int(m_paths.size());
    // Every level but the file name is a folder; all of them for a name that
    // ends in a separator (it names no file, and never replaces one).
    const int folderLevels =
        path.endsWithSeparator ? int(path.levels.size()) : int(path.levels.size()) - 1;
    QString level;
    for (int i = 0; i < folderLevels; ++i) {
        if (i > 0) level += '/';
        level += path.levels[i];
        m_folders.insert(level);
    }
    QString file = path.levels.join('/');
    if (path.endsWithSeparator) file += '/';
    auto last = m_last.find(file);
    if (last == m_last.end()) {
        m_earlier.push_back(-1);
        m_last.insert(file, index);
    } else {
        m_earlier.push_back(*last);
        *last = index;
    }
    m_paths.push_back(std::move(file));
}

void ReplacedMembers::Finish() {
    m_waits.assign(m_paths.size(), 0);
    for (size_t i = 0; i < m_paths.size(); ++i) {
        const int earlier = m_earlier[i];
        if (earlier >= 0 && !m_folders.contains(m_paths[i])) m_waits[size_t(earlier)] = 1;
    }
    m_paths = {};
    m_last = {};
    m_folders = {};
}
