/*
 * Turns stored member names into paths below the working folder. SplitMemberName builds a level
 * list and MemberFilePath builds a "/"-joined string in place, both by the same rules.
 * FitLevelsToFileSystem then shortens any level over kMaxLevelBytes in the file name encoding.
 */
#include "recovery/member_path.h"

#include <QCryptographicHash>
#include <QFile>

#include "recovery/printable_text.h"

MemberPath SplitMemberName(const QString& name) {
    QString cleaned = name;
    cleaned.remove(':');
    MemberPath path;
    path.endsWithSeparator = cleaned.endsWith('/') || cleaned.endsWith('\\');
    path.hadSeparator = cleaned.contains('/') || cleaned.contains('\\');
    QString level;
    const auto takeLevel = [&] {
        if (!level.isEmpty() && level != "." && level != "..") path.levels << level;
        level.clear();
    };
    for (const QChar c : cleaned) {
        if (c == '/' || c == '\\')
            takeLevel();
        else
            level += IsNameControlCharacter(c) ? QChar(u'_') : c;
    }
    takeLevel();
    return path;
}

QString MemberFilePath(const QString& name) {
    // A folder entry, the most common name that gives no file.
    if (name.endsWith(u'\\') || name.endsWith(u'/')) return {};
    // Written in place: the path is never longer than the name.
    QString path(name.size(), Qt::Uninitialized);
    QChar* const out = path.data();
    qsizetype length = 0;
    qsizetype level = 0;  // where the level being read starts
    // An empty, "." or ".." level is taken back out.
    const auto keepLevel = [&] {
        const qsizetype n = length - level;
        return !(n == 0 || (n == 1 && out[level] == u'.') ||
                 (n == 2 && out[level] == u'.' && out[level + 1] == u'.'));
    };
    bool separatorLast = false;
    for (const QChar c : name) {
        if (c == u':') continue;
        separatorLast = c == u'/' || c == u'\\';
        if (!separatorLast) {
            out[length++] = IsNameControlCharacter(c) ? QChar(u'_') : c;
        } else {
            // At a separator, a kept level gets its "/" and a dropped one is rewound to where it
            // began. So "a/../b" gives "a/b": the ".." is dropped, not used to climb a level.
            if (keepLevel())
                out[length++] = u'/';
            else
                length = level;
            level = length;
        }
    }
    // A name that ends in ":" after a separator, such as "a/:", passes the first check but still
    // ends on a separator, so it gives no file.
    if (separatorLast) return {};
    if (!keepLevel()) length = level;
    // A dropped last level leaves the "/" of the level before it: "a/.." leaves "a/", which is cut
    // back to "a".
    if (length > 0 && out[length - 1] == u'/') --length;  // after the last level kept
    path.truncate(length);
    return path;
}

namespace {

int EncodedBytes(const QString& text) {
    return int(QFile::encodeName(text).size());
}

// The stem is chopped one character at a time until stem, "~", eight hex digits of the SHA-1 of
// the UTF-8 level, and the extension fit. A 300-byte ASCII "x…x.png" keeps 242 x's, then "~" and
// the eight digits, then ".png", making 255 bytes.
QString Shortened(const QString& level) {
    const QByteArray digest =
        QCryptographicHash::hash(level.toUtf8(), QCryptographicHash::Sha1).toHex().left(8);
    const QString mark = '~' + QString::fromLatin1(digest);
    const int dot = level.lastIndexOf('.');
    // A short extension is what tells programs the kind of file: it stays.
    const QString extension =
        dot > 0 && EncodedBytes(level.mid(dot)) <= 16 ? level.mid(dot) : QString();
    QString stem = level.left(level.size() - extension.size());
    const int room = kMaxLevelBytes - EncodedBytes(mark + extension);
    while (!stem.isEmpty() && EncodedBytes(stem) > room) stem.chop(1);
    return stem + mark + extension;
}

}  // namespace

bool FitLevelsToFileSystem(MemberPath* path) {
    bool shortened = false;
    for (QString& level : path->levels) {
        if (EncodedBytes(level) <= kMaxLevelBytes) continue;
        level = Shortened(level);
        shortened = true;
    }
    return shortened;
}
