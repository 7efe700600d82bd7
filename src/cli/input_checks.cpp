/*
 * Checks the inputs around a repair run. Before the run, repeated file arguments are collapsed by
 * file identity. After it, the code tells why a file yielded nothing, judging by what kind of path
 * it is and by its first bytes.
 */
#include "cli/input_checks.h"

#include <QFile>
#include <QFileInfo>
#include <optional>
#include <vector>

#include "cli/terminal_job_view.h"
#include "platform/files.h"
#include "recovery/printable_text.h"

QStringList DistinctInputs(const QStringList& files, QTextStream& err) {
    QStringList paths;
    // Kept parallel to paths, and empty where IdentityOf found no identity.
    std::vector<std::optional<platform::FileIdentity>> identities;
    for (const QString& file : files) {
        const QString path = QFileInfo(file).absoluteFilePath();
        const std::optional<platform::FileIdentity> id = platform::IdentityOf(path);
        bool known = false;
        for (int i = 0; i < paths.size() && !known; ++i)
            known = id ? identities[size_t(i)] == id : paths[i] == path;
        if (known) {
            err << "Pelmark: " << PrintableText(path) << "already exist in the list.\n";
            continue;
        }
        paths << path;
        identities.push_back(id);
    }
    return paths;
}

bool IsGitLfsPointer(const QByteArray& start) {
    return start.startsWith("version https://git-lfs.github.com/spec/");
}

void ExplainUnrepairedFiles(TerminalJobView* view, const std::vector<RowOutcome>& outcomes) {
    for (const RowOutcome& outcome : outcomes) {
        // Every other result, such as NotStarted or CutShort, is skipped.
        if (outcome.result != RowOutcome::Result::NothingFound &&
            outcome.result != RowOutcome::Result::NotOpened)
            continue;
        const QString& path = outcome.packagePath;
        int error = 0;
        const platform::PathKind kind = platform::KindOf(path, &error);
        // Missing files and folders could not be opened: the scanner said so.
        if (kind == platform::PathKind::Missing || kind == platform::PathKind::Folder) continue;
        if (kind == platform::PathKind::Other) {
            view->ShowDiagnostic(path, "not a regular file");
            continue;
        }
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) continue;  // the scanner said why
        // Only the first 200 bytes are looked at, since a pointer file starts with its version
        // line.
        if (IsGitLfsPointer(file.read(200)))
            view->ShowDiagnostic(path,
                                 "a Git LFS pointer file, not the presentation itself; fetch the "
                                 "real file first (git lfs pull) and repair that");
        else
            view->ShowDiagnostic(path, "no zip member found");
    }
}
