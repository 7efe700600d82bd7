#include "recovery/name_clash.h"

#include "platform/files.h"
#include "platform/folders.h"
#include "platform/output_files.h"

namespace {

// The folder levels of a member path: all but its last level, every level
// for a name that ends in a separator.
int FolderLevels(const MemberPath& path) {
    return path.endsWithSeparator ? int(path.levels.size()) : int(path.levels.size()) - 1;
}

}  // namespace

QString OwnName(const QString& path, const std::function<bool(const QString&)>& taken) {
    const int slash = path.lastIndexOf('/');
    const int dot = path.lastIndexOf('.');
    // A short extension tells programs the kind of file: it stays last.
    const bool extension = dot > slash + 1 && path.size() - dot <= 16;
    const QString stem = extension ? path.left(dot) : path;
    const QString tail = extension ? path.mid(dot) : QString();
    for (int n = 1;; ++n) {
        const QString own = stem + '~' + QString::number(n) + tail;
        if (!taken(own)) return own;
    }
}

void FolderNameClashes::Add(const MemberPath& path) {
    QString level;
    for (int i = 0; i < FolderLevels(path); ++i) {
        if (i > 0) level += '/';
        level += path.levels[i];
        m_folders.insert(level);
    }
    if (!path.endsWithSeparator && !path.levels.isEmpty()) m_files.insert(path.levels.join('/'));
}

QHash<QString, QString> FolderNameClashes::OwnNames() const {
    QHash<QString, QString> own;
    for (const QString& file : m_files) {
        if (!m_folders.contains(file)) continue;
        // Two files never want the same own name: it is made from the name.
        MemberPath path = SplitMemberName(OwnName(file, [this](const QString& p) {
            return m_folders.contains(p) || m_files.contains(p);
        }));
        FitLevelsToFileSystem(&path);
        own.insert(file, path.levels.join('/'));
    }
    return own;
}

QString ClearWayFor(const QString& folder, const QString& path, QHash<QString, QString>* moved) {
    const auto taken = [&folder](const QString& p) {
        return platform::PathExists(folder + '/' + p);
    };
    const QStringList levels = path.split('/');
    QString level;
    for (int i = 0; i + 1 < levels.size(); ++i) {
        level += (i > 0 ? "/" : "") + levels[i];
        if (!platform::FileExists(folder + '/' + level)) continue;
        const QString own = OwnName(level, taken);
        if (platform::ReplaceFile(folder + '/' + level, folder + '/' + own) != 0) break;
        if (moved) moved->insert(level, own);
    }
    const QString target = folder + '/' + path;
    if (!platform::PathExists(target) || platform::FileExists(target)) return path;
    const QString own = OwnName(path, taken);
    if (moved) moved->insert(path, own);
    return own;
}
