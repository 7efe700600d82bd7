#include "packaging/save_job.h"

#include <QSet>
#include <algorithm>
#include <cerrno>
#include <optional>
#include <vector>

#include "packaging/file_report.h"
#include "packaging/media_copy.h"
#include "packaging/repaired_folder_packer.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/output_files.h"
#include "recovery/job_view.h"
#include "recovery/package_kind.h"
#include "recovery/printable_text.h"
#include "recovery/row_outcome_keeper.h"
#include "recovery/work_area.h"

namespace {

// Before the damaged file's name, in the name of its repaired package.
const QString kPackagePrefix = "TORVEX_";
const QString kSavingHint = "Please wait while .odp file(s) are saving....";
const QString kSavedHint =
    "Saving of .odp file(s) completed....\n Click exit to end the application or \nSelect new "
    ".odp file(s) to repair....";

// Inserts " (n)" before the extension: "TORVEX_x.odp" becomes "TORVEX_x (2).odp".
QString Numbered(const QString& name, int n) {
    if (n < 2) return name;
    const int dot = name.lastIndexOf('.');
    const QString mark = QString(" (%1)").arg(n);
    return dot > 0 ? name.left(dot) + mark + name.mid(dot) : name + mark;
}

bool IsInput(const SaveRun& run, const QString& path) {
    const std::optional<platform::FileIdentity> id = platform::IdentityOf(path);
    return id && std::find(run.inputs.begin(), run.inputs.end(), *id) != run.inputs.end();
}

// Why nothing more is written into the destination, or nothing: the
// folder is no longer the one the run began with, or no longer the user's.
QString DestinationSwapped(const SaveRun& run) {
    QString folder = run.folder;
    while (folder.size() > 1 && folder.endsWith('/')) folder.chop(1);
    if (!(platform::IdentityOf(folder) == run.destinationId))
        return run.destination + " was swapped for another folder while the files were saved";
    if (!platform::OwnedByCurrentUser(folder + "/."))
        return run.destination + " belongs to another user now";
    return {};
}

// Copies the row's pictures into its media folder and logs the outcome.
void SaveMedia(JobView* view, const QString& path, const QString& workingFolder,
               const QString& mediaFolder, const SaveRun& run, SaveOutcome* outcome,
               WriteGuard* room) {
    const int made = platform::CreateOutputFolder(mediaFolder);  // an existing one is fine
    QString refusal;
    if (made != 0 && made != EEXIST)
        refusal = "cannot create " + mediaFolder + ": " + platform::ErrorText(made);
    else if (platform::IsSymLink(mediaFolder))
        refusal = mediaFolder + " is a symbolic link, and pictures are never written through one";
    else if (!platform::FolderExists(mediaFolder))
        refusal = mediaFolder + " is there already and is not a folder";
    else if (!platform::OwnedByCurrentUser(mediaFolder))
        refusal = mediaFolder +
                  " belongs to another user, and pictures are put only in a "
                  "folder of the user's own";
    if (!refusal.isEmpty()) {
        outcome->media = SaveOutcome::Media::Failed;
        view->AppendLog(path + " media content not copied: " + refusal + "....\r\n", kLogRed);
        return;
    }

    MediaCopyResult copy;
    copy.ignoresCase = run.ignoresCase;
    CopyMediaFiles(workingFolder, mediaFolder, &copy, &run.inputs, room, run.completePackages);
    // A picture left out for the reserve is one not copied: it is lost.
    for (const QString& leftOut : copy.leftOutForRoom)
        view->AppendLog(path + " picture " + leftOut + "....\r\n", kLogRed);
    const bool removed = platform::RemoveFolder(mediaFolder);
    outcome->picturesCopied = copy.copied;
    outcome->picturesNotCopied = copy.failed + int(copy.leftOutForRoom.size());
    outcome->media = outcome->picturesNotCopied > 0 ? (copy.copied > 0 ? SaveOutcome::Media::Partly
                                                                       : SaveOutcome::Media::Failed)
                     : removed                      ? SaveOutcome::Media::NoPictures
                                                    : SaveOutcome::Media::Copied;
    if (outcome->media == SaveOutcome::Media::Copied ||
        outcome->media == SaveOutcome::Media::Partly)
        outcome->mediaFolder = mediaFolder;
    if (copy.failed > 0 && copy.copied == 0)
        view->AppendLog(path + " media content not copied: no picture could be copied (" +
                            copy.lastError + ")....\r\n",
                        kLogRed);
    else if (removed)
        view->AppendLog(path + " no media content is present in the file....\r\n", kLogBlack);
    else
        view->AppendLog(path + " Media extration is done....\r\n", kLogBlack);
    if (copy.failed > 0 && copy.copied > 0)
        view->AppendLog(path + QString(" %1 picture(s) could not be copied (").arg(copy.failed) +
                            copy.lastError + ")....\r\n",
                        kLogRed);
}

// Saves one repaired row under the names reserved for it; the lines between
// "starts" and the separator.
void SaveRow(JobView* view, const QString& path, int row, const WorkArea& area,
             const SaveTarget& target, const SaveRun& run, SaveOutcome* outcome) {
    view->AppendLog(path + " saving of file starts....\r\n", kLogBlack);
    const QString& workingFolder = area.Folder();
    const QString& packagePath = target.packagePath;
    outcome->packagePath = packagePath;
    outcome->result = SaveOutcome::Result::Failed;
    const QString& mediaFolder = target.mediaFolder;
    if (target.number > 1)
        view->AppendLog(path + " is saved as " + target.packageName +
                            (target.takenElsewhere
                                 ? ", as another run is saving a file of that name....\r\n"
                                 : ", as an earlier file of this run has the same name....\r\n"),
                        kLogBlack);

    if (const QString swapped = DestinationSwapped(run); !swapped.isEmpty()) {
        outcome->failure = swapped;
        view->AppendLog(path + " saving of file failed: " + outcome->failure + "\r\n", kLogRed);
        return;
    }

    // Packing over a file given to repair would destroy it (its name is
    // compared by the file itself, so no spelling or link gets round it).
    if (IsInput(run, packagePath)) {
        outcome->failure =
            packagePath + " is one of the files given to repair, and it is never written over";
        view->AppendLog(path + " saving of file failed: " + outcome->failure + "\r\n", kLogRed);
        return;
    }

    // A row whose working folder is gone (removed with the row before it, for
    // example) has nothing left to save; an empty package would pass for it.
    QString failure;
    RepairedFolderPacker packer;
    // What is written into the destination leaves its disk the same reserve
    // as the working folder's: a package that would not leave it is not
    // written at all, and a picture that would not is left out.
    WriteGuard room(run.folder, nullptr, run.diskSpace);
    packer.SetRoomCheck([&room](int64_t count) {
        return room.Check(count) == WriteVerdict::Go ? QString()
                                                     : room.NoRoomText("the destination");
    });
    if (!platform::FolderExists(workingFolder)) {
        failure =
            "its repaired files are no longer in " + workingFolder + "; please repair it again";
    } else {
        if (run.helperThreads >= 0) packer.SetHelperThreads(run.helperThreads);
        if (target.reservation)
            packer.SetBeforePlacing(
                [&target](const QString& temp) { target.reservation->HandOver(temp); });
        if (!packer.PackRepairedFolder(area, packagePath, run.completePackages))
            failure = packer.LastError();
    }
    for (const FolderPacker::LeftOutMember& member : packer.LeftOut()) {
        outcome->leftOut << member.name + ": " + member.reason;
        view->AppendLog(path + " member " + member.name +
                            " is left out of the package: " + member.reason + "....\r\n",
                        kLogRed);
    }

    if (view->IsExtractMediaChecked())
        SaveMedia(view, path, workingFolder, mediaFolder, run, outcome, &room);

    if (target.reservation) {
        if (failure.isEmpty())
            target.reservation->Placed();
        else
            target.reservation->GiveUp();
    }
    if (failure.isEmpty()) {
        outcome->result = SaveOutcome::Result::Saved;
        if (run.completePackages) outcome->picturesStoodIn = area.StandIns();
        view->AppendLog(path + " saving of file done....\r\n", kLogGreen);
        view->PackageSaved(row, packagePath);
    } else {
        outcome->failure = failure;
        view->AppendLog(path + " saving of file failed: " + failure + "\r\n", kLogRed);
    }
}

// Where row `row` was repaired: the work area its repair recorded (the row may
// have moved up since), or, from a view that keeps no outcomes, the one its
// place in the list names.
std::optional<RowOutcome> KeptOutcome(JobView* view, int row) {
    auto* keeper = dynamic_cast<RowOutcomeKeeper*>(view);
    return keeper ? keeper->KeptRowOutcome(row) : std::nullopt;
}

WorkArea AreaOfRow(JobView* view, const QString& path, int row) {
    const std::optional<RowOutcome> repair = KeptOutcome(view, row);
    if (repair && !repair->workArea.IsEmpty()) return repair->workArea;
    return WorkArea::OfRow(path, row);
}

}  // namespace

bool BeginSaveRun(JobParams* params) {
    if (params->mainWnd->IsProcessRunning()) {
        params->view->ShowMessage("Please stop the running process before saving the file(s).",
                                  kMsgInfo);
        return false;
    }
    return true;
}

SaveTarget ReserveSaveTarget(SaveRun* run, const QString& path, int row,
                             const std::optional<PackageKind>& repairedKind) {
    // No control character reaches a name made in the destination.
    const QString fileName = WithoutControlCharacters(FileNameOf(path));
    // A package of another kind keeps its own extension.
    const PackageKind kind =
        repairedKind ? *repairedKind : DetectPackageKind(WorkArea::OfRow(path, row).Folder());
    const QString packageName = kPackagePrefix + PackageFileName(fileName, kind);
    // The media folder keeps the whole file name before its number: "x.odp (2)_MediaContent".
    const auto mediaName = [&fileName](int n) {
        return (n < 2 ? fileName : fileName + QString(" (%1)").arg(n)) + "_MediaContent";
    };
    // A name is held before anything is written into it, so another run
    // into the same destination never reports a name this one then takes.
    SaveTarget target;
    int n = 1;
    const auto key = [run](const QString& name) {
        return run->ignoresCase ? name.toCaseFolded() : name;
    };
    for (;; ++n) {
        if (run->takenPackages.contains(key(Numbered(packageName, n))) ||
            run->takenMediaFolders.contains(key(mediaName(n))))
            continue;
        auto reservation = std::make_shared<platform::NameReservation>();
        const int held = reservation->Reserve(run->folder + Numbered(packageName, n));
        if (held == platform::kNameInUse && n < 10000) {
            target.takenElsewhere = true;
            continue;
        }
        // Any other failure is the package's to report when it is written.
        if (held == 0) {
            run->reservations.push_back(reservation);
            target.reservation = reservation;
        }
        break;
    }
    run->takenPackages.insert(key(Numbered(packageName, n)));
    run->takenMediaFolders.insert(key(mediaName(n)));
    target.number = n;
    target.packageName = Numbered(packageName, n);
    target.packagePath = run->folder + target.packageName;
    target.mediaFolder = run->folder + mediaName(n);
    return target;
}

bool OpenSaveRun(JobParams* params, SaveRun* run) {
    JobControl* frame = params->mainWnd;
    JobView* view = params->view;

    const QString destination = view->DestinationText();
    if (!platform::FolderExists(destination)) {
        view->ShowMessage("Please select a valid folder path.", kMsgInfo);
        return false;
    }
    // Another user could swap what is in their folder for links, or read
    // the packages: they are saved only in a folder the user owns (the
    // folder itself, when the path is a link to it).
    if (!platform::OwnedByCurrentUser(destination + "/.")) {
        view->ShowMessage(Markup::FromPlain(destination) +
                              Markup("<br>belongs to another user. Please select a folder of "
                                     "your own."),
                          kMsgInfo);
        return false;
    }

    frame->SetProcessRunning(1);
    view->SetProgressPos(ProgressBar::File, 0);
    view->SetProgressPos(ProgressBar::Total, 0);
    view->EnableSaveGroup(false);
    view->SetLogText(QString());
    view->EnableSelectButton(false);
    view->SetSelectEnabled(false);
    view->EnableRepairGroup(false);
    view->SetHintText(kSavingHint, {{19, 30}});
    view->EnableStopButton(true);
    view->ShowStopButton(true);

    run->destination = destination;
    run->folder = destination.endsWith('/') ? destination : destination + '/';
    run->destinationId = platform::IdentityOf(destination);
    run->ignoresCase = platform::FolderIgnoresCase(run->folder);
    const int rowCount = view->FileRowCount();
    run->completePackages = params->completePackages;
    for (int row = 0; row < rowCount; ++row)
        if (const auto id = platform::IdentityOf(view->FileRowText(row)))
            run->inputs.push_back(*id);
    view->ShowTotalProgressOnly(kShow);
    view->RelayoutView();
    view->SetProgressRange(ProgressBar::Total, static_cast<uint16_t>(rowCount));
    view->SetProgressPos(ProgressBar::Total, 0);
    return true;
}

SaveOutcome SaveRunRow(JobView* view, int row, const SaveTarget* target, const SaveRun& run) {
    const QString path = view->FileRowText(row);
    SaveOutcome outcome;
    outcome.row = row;
    if (target)
        SaveRow(view, path, row, AreaOfRow(view, path, row), *target, run, &outcome);
    else
        view->AppendLog(path + " cannot be saved,as it is not Repaired.\r\n", kLogRed);
    view->AppendLog(kFileSeparator, kLogBlack);
    return outcome;
}

void LogRowsNotSaving(JobView* view, int firstRow) {
    for (int rest = firstRow; rest < view->FileRowCount(); ++rest) {
        const QString restPath = view->FileRowText(rest);
        view->AppendLog(
            restPath + " file is not saving as process has been stop by the user.... \r\n",
            kLogBlack);
        view->AppendLog(restPath + " not saved....\r\n", kLogRed);
        view->AppendLog(kFileSeparator, kLogBlack);
        view->SetFileRowData(rest, 0);
    }
}

void CloseSaveRun(JobParams* params, const SaveRun& run, const std::vector<SaveOutcome>& outcomes,
                  const std::vector<std::optional<RowOutcome>>& repairs) {
    JobControl* frame = params->mainWnd;
    JobView* view = params->view;
    view->SetProgressPos(ProgressBar::Total, view->FileRowCount());

    view->AppendLog("Saving processing completed....\r\n", kLogBlack);
    view->AppendLog(kJobEndSeparator, kLogBlack);
    view->SetHintText(kSavedHint, {{11, 22}});
    view->ShowStopButton(false);
    view->EnableSaveGroup(true);
    view->EnableSelectButton(true);
    view->SetSelectEnabled(true);
    view->EnableRepairGroup(true);
    view->ShowProgressGroup(kShowHide);
    frame->SetProcessRunning(0);
    view->ShowTotalProgressOnly(kShowHide);
    view->RelayoutView();

    view->ShowMessage(SaveClosingMessage(run.destination, outcomes, repairs), kMsgInfo, true);
}

namespace {

Markup SaveClosingLink(const QString& destination, const std::vector<SaveOutcome>& outcomes) {
    // The destination is both the link and its text; a folder name may hold any character.
    const Markup link = Markup("<a href='%1'>%1</a>").Arg(destination);
    int saved = 0, toSave = 0;
    for (const SaveOutcome& outcome : outcomes) {
        if (outcome.result == SaveOutcome::Result::NotRepaired) continue;
        ++toSave;
        if (outcome.Saved()) ++saved;
    }
    if (saved == toSave && (toSave > 0 || outcomes.empty()))
        return "File(s) saving process has been completed.Saved file(s) location is:<br>" + link;
    if (toSave == 0)
        return "No file was saved in:<br>" + link + "<br>None of the listed file(s) is repaired.";
    // Some repaired file was not written: the log says why, file by file.
    if (saved == 0) return "No file was saved in:<br>" + link + "<br>See the log for the reason.";
    return Markup(
               "%1 of %2 repaired file(s) saved. The others could not be saved; see the log "
               "for the reason.<br>Saved file(s) location is:<br>")
               .Arg(QString::number(saved))
               .Arg(QString::number(toSave)) +
           link;
}

// Each saved file that lost something, with what its ledger says of it; a
// few of them, then how many more.
Markup LossesOf(const std::vector<SaveOutcome>& outcomes,
                const std::vector<std::optional<RowOutcome>>& repairs) {
    constexpr int kNamed = 5;
    Markup named;
    int count = 0;
    for (size_t r = 0; r < outcomes.size() && r < repairs.size(); ++r) {
        const std::optional<RowOutcome>& repair = repairs[r];
        if (!repair || !FileSaved(*repair, &outcomes[r]) ||
            !FileLostSomething(*repair, outcomes[r]))
            continue;
        if (++count <= kNamed)
            named += Markup("<br>%1: %2")
                         .Arg(FileNameOf(repair->packagePath))
                         .Arg(FileSummary(*repair, &outcomes[r]));
    }
    if (count == 0) return Markup();
    Markup text = Markup("<br><br>Saved with losses:") + named;
    if (count > kNamed) text += Markup("<br>and %1 more.").Arg(QString::number(count - kNamed));
    return text;
}

}  // namespace

Markup SaveClosingMessage(const QString& destination, const std::vector<SaveOutcome>& outcomes,
                          const std::vector<std::optional<RowOutcome>>& repairs) {
    return SaveClosingLink(destination, outcomes) + LossesOf(outcomes, repairs);
}

SaveRunOutcome RunSave(JobParams* params, RowRunner* runner, const SaveRunOptions& options) {
    JobView* view = params->view;
    SaveRunOutcome result;
    SaveRun run;
    if (!OpenSaveRun(params, &run)) return result;
    result.destinationAccepted = true;
    // What a run killed half way left there (a package half written, a name
    // held for one) goes, as working folders left by such a run do.
    platform::ReclaimLeftovers(run.folder, kPackagePrefix);
    if (options.helperThreads >= 0) run.helperThreads = options.helperThreads;

    const int count = view->FileRowCount();
    std::vector<int> repaired(size_t(std::max(count, 0)));
    std::vector<std::optional<RowOutcome>> repairs(size_t(std::max(count, 0)));
    QStringList paths;
    result.rows.resize(size_t(std::max(count, 0)));
    for (int r = 0; r < count; ++r) {
        // What the row's repair recorded decides; a view without outcomes
        // has the row's mark.
        repairs[size_t(r)] = KeptOutcome(view, r);
        repaired[size_t(r)] =
            repairs[size_t(r)] ? int(repairs[size_t(r)]->Repaired()) : view->FileRowData(r);
        paths << view->FileRowText(r);
        result.rows[size_t(r)].row = r;
    }
    // Reserved in row order, before the row starts.
    std::vector<std::optional<SaveTarget>> targets(size_t(std::max(count, 0)));

    JobControl* frame = params->mainWnd;
    RowRunner::Row job;
    // A stop is noticed at the next repaired row.
    job.take = [&](int r) {
        if (repaired[size_t(r)] != 1) return true;
        if (!frame->IsProcessRunning()) return false;
        const std::optional<RowOutcome>& repair = repairs[size_t(r)];
        targets[size_t(r)] = ReserveSaveTarget(
            &run, paths[r], r, repair ? std::optional<PackageKind>(repair->kind) : std::nullopt);
        return true;
    };
    job.work = [&](int r, JobView* rowView) {
        const std::optional<SaveTarget>& target = targets[size_t(r)];
        result.rows[size_t(r)] = SaveRunRow(rowView, r, target ? &*target : nullptr, run);
        if (options.dropWorkingFolders) {
            const std::optional<RowOutcome>& repair = repairs[size_t(r)];
            (repair && !repair->workArea.IsEmpty() ? repair->workArea
                                                   : WorkArea::OfRow(paths[r], r))
                .Remove();
        }
    };
    const int firstUnstarted = runner->Run(view, job);
    if (firstUnstarted < count) {
        LogRowsNotSaving(view, firstUnstarted);
        for (int r = firstUnstarted; r < count; ++r)
            if (repaired[size_t(r)] == 1)
                result.rows[size_t(r)].result = SaveOutcome::Result::Stopped;
    }
    CloseSaveRun(params, run, result.rows, repairs);
    return result;
}

int SaveWorker(JobParams* params) {
    OneWorkerRunner runner;
    return RunSave(params, &runner).destinationAccepted ? 1 : 0;
}
