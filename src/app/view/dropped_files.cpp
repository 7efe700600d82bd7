/*
 * Sorts dropped URLs into local paths to open and names left out, each with a reason, and turns
 * the result into a one-line message.
 */
#include "app/view/dropped_files.h"

#include "platform/folders.h"
#include "recovery/job_control.h"
#include "recovery/printable_text.h"

DropSorting SortDroppedUrls(const QList<QUrl>& urls) {
    DropSorting sorted;
    for (const QUrl& url : urls) {
        if (!url.isLocalFile()) {
            sorted.leftOut.append({url.toDisplayString(), QStringLiteral("not a local file")});
            continue;
        }
        // The trimmed path is used for every check and is the one stored in `taken`.
        const QString path = url.toLocalFile().trimmed();
        if (platform::FolderExists(path)) {
            sorted.leftOut.append({FileNameOf(path), QStringLiteral("a folder, not an .odp file")});
            continue;
        }
        // File managers keep the name as it is on disk, REPORT.ODP included.
        if (!path.contains(QStringLiteral(".odp"), Qt::CaseInsensitive)) {
            sorted.leftOut.append({FileNameOf(path), QStringLiteral("not an .odp file")});
            continue;
        }
        sorted.taken.append(path);
    }
    return sorted;
}

QString DropSorting::Report() const {
    QStringList parts;
    if (!taken.isEmpty())
        parts << QStringLiteral("%1 file(s) added to the list.").arg(taken.size());
    if (!leftOut.isEmpty()) {
        QStringList items;
        for (const auto& [name, why] : leftOut)
            items << QStringLiteral("%1 (%2)").arg(PrintableText(name), why);
        parts << QStringLiteral("Not added: %1.").arg(items.join(QStringLiteral("; ")));
    }
    // For example, 2 taken and folder "x" left out gives "2 file(s) added to the list. Not added:
    // x (a folder, not an .odp file)."; with both lists empty the result is an empty string.
    return parts.join(QLatin1Char(' '));
}
