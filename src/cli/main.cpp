// pelmark-cli: repairs damaged presentations from a terminal with the same
// Repair and Save jobs the window runs.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>
#include <QThread>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>

#include "cli/cli_options.h"
#include "cli/input_checks.h"
#include "cli/row_sequencer.h"
#include "cli/run_report.h"
#include "cli/terminal_job_view.h"
#include "packaging/file_report.h"
#include "packaging/save_job.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/output_files.h"
#include "platform/terminal.h"
#include "platform/work_folders.h"
#include "recovery/job_control.h"
#include "recovery/printable_text.h"
#include "recovery/repair_job.h"

namespace {

constexpr int kExitAllSaved = 0;
constexpr int kExitSomeNotSaved = 1;
constexpr int kExitUsage = 2;
constexpr int kExitSomethingLost = 3;

// The private working folders: this prefix, the process id and six characters.
const QString kWorkFolderPrefix = "pelmark-cli-";

// What a second Ctrl+C must remove before the process goes: the private
// working folder (unless the user asked to keep it) and, through the
// platform's list, any package still under its temporary name.
std::mutex g_abandonLock;
QString g_abandonWorkingFolder;
// Set once the run has cleaned up after itself and the process is ending:
// an abandon then has nothing left to remove (and must not race the exit).
std::atomic<bool> g_runOver{false};

// How long an abandon may spend on the private working folder; the process
// ends within about this much of the second Ctrl+C.
constexpr auto kAbandonBudget = std::chrono::milliseconds(60);

void Abandon() {
    // From here on no name appears: no package, picture or member is named,
    // and RefuseNewFiles has waited for any being named on another thread.
    platform::RefuseNewFiles();
    std::lock_guard<std::mutex> guard(g_abandonLock);
    if (g_runOver.load()) return;
    // What is half-written in the destination goes first; it is a few files.
    platform::DeleteAbandonedTempFiles();
    if (g_abandonWorkingFolder.isEmpty()) return;
    // The private working folder may hold tens of thousands of files: what
    // the budget does not reach stays for the next run, which removes the
    // folders of runs that are gone.
    auto done = std::make_shared<std::atomic<bool>>(false);
    std::thread([folder = g_abandonWorkingFolder, done] {
        RemoveFolderTree(folder);
        done->store(true);
    }).detach();
    const auto deadline = std::chrono::steady_clock::now() + kAbandonBudget;
    while (!done->load() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

}  // namespace

int main(int argc, char* argv[]) {
    // Before any thread exists, so that only the watcher ever sees a signal.
    JobControl control;
    platform::WatchInterrupts(
        &control.RunningFlag(),
        "\npelmark-cli: stopping after the current file; press Ctrl+C again to abandon\n", Abandon);

    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName("pelmark-cli");
    QCoreApplication::setApplicationVersion("1.0");
    QTextStream out(stdout);
    QTextStream err(stderr);

    QString error;
    const std::optional<CliOptions> options = ParseCliOptions(app.arguments().mid(1), &error);
    if (!options) {
        err << "pelmark-cli: " << error << "\nTry 'pelmark-cli --help' for more information.\n";
        return kExitUsage;
    }
    if (options->showHelp) {
        out << CliUsage();
        return 0;
    }
    if (options->showVersion) {
        out << "pelmark-cli 1.0\n";
        return 0;
    }

    const QString destination =
        QFileInfo(options->destination.isEmpty() ? QDir::currentPath() : options->destination)
            .absoluteFilePath();
    if (!platform::FolderExists(destination)) {
        err << "pelmark-cli: " << PrintableText(destination) << " is not an existing folder\n";
        return kExitUsage;
    }
    if (const int unusable = platform::CheckCanCreateFilesIn(destination)) {
        err << "pelmark-cli: cannot save in " << PrintableText(destination) << ": "
            << platform::ErrorText(unusable) << '\n';
        return kExitUsage;
    }

    if (!options->report.isEmpty()) {
        const QString problem = ReportTargetProblem(options->report, options->files);
        if (!problem.isEmpty()) {
            err << "pelmark-cli: " << problem << '\n';
            return kExitUsage;
        }
    }
    // With the report on stdout, everything else goes to stderr.
    const bool reportToStdout = options->report == "-";
    QTextStream& summary = reportToStdout ? err : out;

    // Working folders of earlier runs that were killed (SIGKILL, a crash, a
    // machine that went down) have nobody left to remove them.
    platform::RemoveAbandonedWorkFolders(platform::TempPath(), kWorkFolderPrefix);
    // A private working root, so a running window's working folders are never touched.
    platform::OwnedWorkFolder work;
    if (const int made = work.Create(platform::TempPath(), kWorkFolderPrefix)) {
        err << "pelmark-cli: cannot create a working folder: " << platform::ErrorText(made) << '\n';
        return kExitUsage;
    }
    if (options->keepWork) work.Keep();
    SetWorkingRootOverride(work.Path() + "/ImpTmp");
    if (!options->keepWork) {
        std::lock_guard<std::mutex> guard(g_abandonLock);
        g_abandonWorkingFolder = work.Path();
    }

    err.flush();
    const QStringList packages = DistinctInputs(options->files, err);
    err.flush();

    TerminalJobView::Looks looks;
    looks.colour = ColourWanted(platform::IsTerminal(reportToStdout ? 2 : 1), qgetenv("NO_COLOR"),
                                qgetenv("TERM"));
    looks.logToStderr = reportToStdout;
    looks.progress = platform::IsTerminal(2);
    looks.quiet = options->quiet;
    TerminalJobView view(packages, destination, options->extractMedia, looks);
    JobParams params;
    params.mainWnd = &control;
    params.view = &view;
    params.completePackages = options->completePackages;
    params.mostOutputPerByte = options->mostOutputPerByte;

    const int workers = WorkersFor(options->jobs > 0 ? options->jobs : QThread::idealThreadCount(),
                                   view.FileRowCount());
    if (!BeginRepairRun(&params)) return kExitUsage;
    // The window's run loop, with -j workers: the same rows start, the same
    // stop rules hold and the log is the same bytes whatever their number.
    const std::unique_ptr<RowRunner> runner = RunnerFor(&view, workers);
    const std::vector<RowOutcome> repairs = RunRepair(&params, runner.get());
    const bool stoppedInRepair = platform::StopSignal() != 0;
    if (!stoppedInRepair) ExplainUnrepairedFiles(&view, repairs);

    SaveRunOutcome saves;
    bool destinationUsable = true;
    if (BeginSaveRun(&params)) {
        SaveRunOptions saveOptions;
        // With several files at once, the files' packages share the cores already.
        if (workers > 1) saveOptions.helperThreads = 0;
        saveOptions.dropWorkingFolders = !options->keepWork;
        saves = RunSave(&params, runner.get(), saveOptions);
        destinationUsable = saves.destinationAccepted;
    }

    // Where the results went, after the log: only what this run wrote.
    for (const BasicJobView::SavedPackage& saved : view.SavedPackages())
        summary << "Repaired presentation: " << PrintableText(saved.path) << '\n';
    if (options->keepWork) summary << "Working folder kept: " << GetWorkingRoot() << '\n';
    // One line per file: what came of it, and what it lost on the way.
    for (size_t row = 0; row < repairs.size(); ++row) {
        const SaveOutcome* save = row < saves.rows.size() ? &saves.rows[row] : nullptr;
        summary << PrintableText(repairs[row].packagePath) << ": "
                << FileSummary(repairs[row], save) << '\n';
    }
    summary.flush();
    // The report for machines: one line per file, in the order given.
    bool reportWritten = true;
    if (!options->report.isEmpty()) {
        QByteArray lines;
        for (size_t row = 0; row < repairs.size(); ++row)
            lines += ReportLine(ReportOf(repairs[row],
                                         row < saves.rows.size() ? &saves.rows[row] : nullptr,
                                         platform::StopSignal()));
        QString why;
        reportWritten = WriteReport(options->report, lines, &why);
        if (!reportWritten) err << "pelmark-cli: " << why << '\n';
    }

    int status = kExitSomeNotSaved;
    switch (ResultOfRun(repairs, saves.rows)) {
        case RunResult::AllWhole:
            status = kExitAllSaved;
            break;
        case RunResult::AllSavedLoss:
            status = kExitSomethingLost;
            break;
        case RunResult::SomeNotSaved:
            status = kExitSomeNotSaved;
            break;
    }
    if (!destinationUsable || !reportWritten) status = kExitUsage;
    if (const int signal = platform::StopSignal()) status = 128 + signal;

    // The working folder goes here, not as the process ends: a second Ctrl+C
    // now either finishes its own clean-up (and ends the process) first, or
    // finds nothing left to do. Removing it from both sides at once could
    // leave it behind.
    std::lock_guard<std::mutex> guard(g_abandonLock);
    if (!options->keepWork) RemoveFolderTree(work.Path());
    g_runOver.store(true);
    return status;
}
