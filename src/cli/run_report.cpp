/*
 * Turns each file's repair and save outcomes into one JSON Lines report record, and writes the
 * report. ReportOf picks the outcome word, the list of losses and a per-file exit status, and
 * ReportLine serialises the record. ReportTargetProblem is checked before the run so a bad target
 * fails early. WriteReport runs afterwards and writes to stdout or through a staged file.
 */
#include "cli/run_report.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cerrno>
#include <optional>

#include "packaging/file_report.h"
#include "packaging/save_outcome.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/output_files.h"
#include "platform/staged_file.h"
#include "recovery/row_outcome.h"

namespace {

// These are the same values main uses for the whole run, so exit_status matches what the run would
// return for this file alone.
constexpr int kExitWhole = 0;
constexpr int kExitNotSaved = 1;
constexpr int kExitSomethingLost = 3;

// Empty text becomes JSON null, so a missing package or media folder reads as null rather than an
// empty string.
QJsonValue TextOrNull(const QString& text) {
    return text.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(text);
}

// With a null save, only the repair's own result can make the row count as stopped.
bool Stopped(const RowOutcome& repair, const SaveOutcome* save) {
    return repair.result == RowOutcome::Result::NotStarted ||
           repair.result == RowOutcome::Result::CutShort ||
           (repair.Repaired() && save && save->result == SaveOutcome::Result::Stopped);
}

QStringList LostOf(const RowOutcome& repair, const SaveOutcome& save) {
    // content.xml first: its slides are what a reader looks for.
    QStringList lost, content;
    // Content lines keep their relative order, and so do the rest. Ledger lines ["styles.xml: a",
    // "content.xml: b"] come out as ["content.xml: b", "styles.xml: a"], followed by the extra
    // lines added below.
    for (const QString& line : FileLedger(repair, save).LossLines())
        (line.startsWith("content.xml: ") ? content : lost) << line;
    if (repair.readError != 0) lost << "the file: parts of it could not be read";
    const SalvageResult& salvage = repair.salvage;
    if (salvage.readingsRanOut && salvage.gaveUp.isEmpty())
        lost << QString("salvage: ") + kGaveUpText + ", the rest of its readings skipped";
    if (salvage.refusedAsBomb) lost << "salvage: " + BombText(salvage.mostOutputPerByte);
    if (salvage.noRoom) lost << "salvage: members left out, no room on the working folder's disk";
    // There is at most one media line: a count of pictures not copied takes the place of the
    // Failed line.
    if (save.picturesNotCopied > 0)
        lost << QString("media folder: %1 pictures not copied").arg(save.picturesNotCopied);
    else if (save.media == SaveOutcome::Media::Failed)
        lost << "media folder: not made";
    return content + lost;
}

}  // namespace

FileReport ReportOf(const RowOutcome& repair, const SaveOutcome* save, int stopSignal) {
    FileReport report;
    report.input = repair.packagePath;
    // Otherwise slidesKept stays empty, and the line shows null.
    if (repair.Repaired() && repair.salvage.slides != SalvageResult::Slides::NotChecked)
        report.slidesKept = repair.salvage.slidesKept;
    if (!FileSaved(repair, save)) {
        const bool stopped = Stopped(repair, save);
        report.outcome = stopped ? "stopped" : repair.Repaired() ? "not saved" : "not repaired";
        report.lost << "the whole file: " + FileSummary(repair, save);
        // Only a stop by a signal gives 128 plus the signal's number; for example, SIGINT (2)
        // gives 130. Any other unsaved file gives 1.
        report.exitStatus = stopped && stopSignal ? 128 + stopSignal : kExitNotSaved;
        return report;
    }
    report.package = save->packagePath;
    // A Failed or absent media folder leaves mediaFolder empty, so the line shows null.
    if (save->media == SaveOutcome::Media::Copied || save->media == SaveOutcome::Media::Partly)
        report.mediaFolder = save->mediaFolder;
    report.lost = LostOf(repair, *save);
    const bool lostSomething = FileLostSomething(repair, *save);
    report.outcome = lostSomething ? "repaired with losses" : "repaired";
    report.exitStatus = lostSomething ? kExitSomethingLost : kExitWhole;
    return report;
}

QByteArray ReportLine(const FileReport& report) {
    // QJsonObject writes its keys in sorted order: the same bytes every run.
    QJsonObject object;
    object.insert("input", report.input);
    object.insert("package", TextOrNull(report.package));
    object.insert("media_folder", TextOrNull(report.mediaFolder));
    object.insert("outcome", report.outcome);
    object.insert("slides_kept", report.slidesKept ? QJsonValue(*report.slidesKept)
                                                   : QJsonValue(QJsonValue::Null));
    object.insert("lost", QJsonArray::fromStringList(report.lost));
    object.insert("exit_status", report.exitStatus);
    // Compact output plus a newline keeps one object per line.
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
}

QString ReportTargetProblem(const QString& path, const QStringList& inputs) {
    if (path == "-") return {};
    const QString full = QFileInfo(path).absoluteFilePath();
    // Only a target that already exists can clash with an input, and an input with no identity
    // never matches.
    if (const std::optional<platform::FileIdentity> id = platform::IdentityOf(full)) {
        for (const QString& input : inputs)
            if (platform::IdentityOf(input) == id)
                return "the report " + full + " would replace " + input +
                       ", a file given to repair";
    }
    if (const int unusable = platform::CheckCanCreateFilesIn(QFileInfo(full).path()))
        return "cannot write the report in " + QFileInfo(full).path() + ": " +
               platform::ErrorText(unusable);
    return {};
}

bool WriteReport(const QString& path, const QByteArray& lines, QString* error) {
    if (path == "-") {
        QFile out;
        // The report counts as written only when the open, the full write and the flush all
        // succeed.
        if (out.open(stdout, QIODevice::WriteOnly) && out.write(lines) == lines.size() &&
            out.flush())
            return true;
        *error = "cannot write the report to the standard output";
        return false;
    }
    platform::StagedFile file;
    int failure = file.Create(QFileInfo(path).absoluteFilePath());
    // A short write is reported as EIO.
    if (failure == 0 && file.Write(lines.constData(), lines.size()) != lines.size()) failure = EIO;
    if (failure == 0) failure = file.Commit();
    if (failure == 0) return true;
    // The staged file is discarded after any failure, so no partial report is left at path.
    file.Discard();
    *error = "cannot write the report " + path + ": " + platform::ErrorText(failure);
    return false;
}
