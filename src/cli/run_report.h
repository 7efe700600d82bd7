#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

struct RowOutcome;
struct SaveOutcome;

// One line of the report pelmark-cli writes with --report: what became of
// one input file, for programs to read (JSON Lines, one object a line).
struct FileReport {
    QString input;        // the file as the run took it
    QString package;      // the repaired package written; empty when none was
    QString mediaFolder;  // the folder its pictures were copied to; empty when none
    // "repaired", "repaired with losses", "not saved", "not repaired" or "stopped"
    QString outcome;
    std::optional<int> slidesKept;  // none when the slides were not checked
    QStringList lost;               // what did not come back, one "what: why" each
    int exitStatus = 0;             // the run's exit status, had it been given this file alone
};

// The report of one file from what its repair and its save came to (`save`
// null when no Save run reached it); `stopSignal` is the signal that
// stopped the run, 0 when none did.
FileReport ReportOf(const RowOutcome& repair, const SaveOutcome* save, int stopSignal);

// The object of `report` as one line of compact JSON, ending in a newline.
QByteArray ReportLine(const FileReport& report);

// Why the report cannot go to `path` ("-" is stdout): its folder takes no
// new file, or it is one of the `inputs` (a damaged file is never written
// over). Empty when it can.
QString ReportTargetProblem(const QString& path, const QStringList& inputs);

// Writes `lines` to `path` ("-" is stdout); a file appears whole or not at
// all. False, with why in `error`, when it cannot.
bool WriteReport(const QString& path, const QByteArray& lines, QString* error);
