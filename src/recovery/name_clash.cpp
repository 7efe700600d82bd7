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

QString OwnName(const QString& path, const std::function<bool(const QString&)>& taken,
                bool keepExtension) {
    const int slash = path.lastIndexOf('/');
    const int dot = path.lastIndexOf('.');
    // A short extension tells programs the kind of file: it stays last.
    const bool extension = keepExtension && dot > slash + 1 && path.size() - dot <= 16;
    const QString stem = extension ? path.left(dot) : path;
    const QString tail = extension ? path.mid(dot) : QString();
    for (int n = 1;; ++n) {
        const QString own = stem + '~' + QString::number(n) + tail;
        if (!taken(own)) return own;
    }
}

QString KeptUnderOwnNameText(const QString& name, const QString& own) {
    return name + " kept as " + own + " (a file and a folder had one name)";
}

bool IsNeededAsFile(const QString& path) {
    static const QSet<QString> kNeeded = {"mimetype", "content.xml",  "styles.xml",
                                          "meta.xml", "settings.xml", "META-INF/manifest.xml"};
    return kNeeded.contains(path);
}

bool KeepsItsNameAsFile(const QString& path) {
    if (IsNeededAsFile(path)) return true;
    const int slash = path.lastIndexOf('/');
    // A name with an extension is a file's ("Pictures/a.png"), and office
    // programs name an object's replacement picture without one: another
    // member under it as if it were a folder is the one that moves.
    if (path.left(slash) == QLatin1String("ObjectReplacements")) return true;
    return path.indexOf('.', slash + 2) > slash + 1;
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
    const auto taken = [this](const QString& p) {
        return m_folders.contains(p) || m_files.contains(p);
    };
    const auto fitted = [](const QString& path) {
        MemberPath split = SplitMemberName(path);
        FitLevelsToFileSystem(&split);
        return split.levels.join('/');
    };
    for (const QString& file : m_files) {
        if (!m_folders.contains(file)) continue;
        if (!KeepsItsNameAsFile(file)) {
            // Two files never want the same own name: it is made from the name.
            own.insert(file, fitted(OwnName(file, taken)));
            continue;
        }
        // Office programs refuse a package with a member of their own
        // under META-INF: a folder that moves from there leaves it.
        const QString base = file.startsWith(QLatin1String("META-INF/")) ? file.mid(9) : file;
        const QString folder = OwnName(base, taken, false);
        const QString below = file + '/';
        for (const QString& inside : m_files)
            if (inside.startsWith(below))
                own.insert(inside, fitted(folder + inside.mid(file.size())));
    }
    return own;
}

QString ClearWayFor(const QString& folder, const QString& path, QHash<QString, QString>* moved) {
    const auto taken = [&folder](const QString& p) {
        return platform::PathExists(folder + '/' + p);
    };
    const QStringList levels = path.split('/');
    QString done;  // the folder levels so far, as the new file will have them
    for (int i = 0; i + 1 < levels.size(); ++i) {
        const QString level = (done.isEmpty() ? QString() : done + '/') + levels[i];
        done = level;
        if (!platform::FileExists(folder + '/' + level)) continue;
        if (IsNeededAsFile(level)) {
            // A folder of that name (made for an earlier file) is taken again.
            done = OwnName(
                level,
                [&](const QString& p) {
                    return taken(p) && !platform::FolderExists(folder + '/' + p);
                },
                false);
            continue;
        }
        const QString own = OwnName(level, taken);
        if (platform::ReplaceFile(folder + '/' + level, folder + '/' + own) != 0) break;
        if (moved) moved->insert(level, own);
    }
    QString target = (done.isEmpty() ? QString() : done + '/') + levels.last();
    const QString full = folder + '/' + target;
    if (platform::PathExists(full) && !platform::FileExists(full)) target = OwnName(target, taken);
    if (target != path && moved) moved->insert(path, target);
    return target;
}
