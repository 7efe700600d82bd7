#include "recovery/repair_job.h"

#include <algorithm>
#include <optional>

#include "platform/files.h"
#include "platform/folders.h"
#include "recovery/entry_extraction.h"
#include "recovery/entry_scanner.h"
#include "recovery/job_view.h"
#include "recovery/kept_attributes.h"
#include "recovery/ledger/member_check.h"
#include "recovery/member_path.h"
#include "recovery/member_records.h"
#include "recovery/package_completion.h"
#include "recovery/package_kind.h"
#include "recovery/row_outcome_keeper.h"
#include "recovery/salvage/central_entries.h"
#include "recovery/salvage/no_member_headers.h"
#include "recovery/salvage/salvage_report.h"
#include "recovery/salvage/salvage_runner.h"
#include "recovery/zip_format.h"

namespace {

void LogExtractionFailed(JobView* view, const QString& path, const char* gap) {
    view->AppendLog(path + " extraction of file failed." + gap + "Please contact at " +
                        kSupportMail + " for further assitance.\r\n",
                    kLogBlack);
}

// The lines of a file that a stop cut short: what was found of it is not
// a repaired package, so it is neither marked nor offered for saving, in
// the window as in the terminal program.
void LogCutShort(JobView* view, const QString& path, const RowOutcome& outcome) {
    view->AppendLog(
        path +
            (outcome.scanCutShort ? " file is not scanned whole" : " file is not extracted whole") +
            " as process has been stop by the user.... \r\n",
        kLogBlack);
    view->AppendLog(path + " not Repaired....\r\n", kLogRed);
    view->AppendLog(kFileSeparator, kLogBlack);
    view->SetFileRowData(outcome.row, 0);
}

SalvageResult Salvage(const QString& path, const QString& folder, JobParams* params,
                      const MemberRecords* recorded) {
    const std::atomic<int>& running = params->mainWnd->RunningFlag();
    return SalvagePackage(
        path, folder, [&running] { return running.load(std::memory_order_relaxed) != 0; }, recorded,
        DefaultSalvageSteps(), params->mostOutputPerByte);
}

void KeepUnixModes(const std::vector<CentralEntry>& central, const MemberRecords& records,
                   const WorkArea& area) {
    const KeptAttributesByName modes = UnixModesOf(central, records, true);
    if (modes.isEmpty()) return;
    const QByteArray bytes = EncodeKeptAttributes(modes);
    platform::WriteFile file;
    if (file.Create(area.Attributes()) == 0) file.Write(bytes.constData(), bytes.size());
}

// The archive comment of an intact end record at the end of `path` (the
// last one whose comment runs exactly to the end of the file), or nothing.
std::optional<QByteArray> ArchiveComment(const QString& path) {
    platform::ReadOnlyFile file;
    if (file.Open(path) != 0) return std::nullopt;
    const int64_t length = file.Size();
    const int64_t tailLength = std::min<int64_t>(length, zip::end_record::kSize + 0xFFFF);
    QByteArray tail(int(tailLength), '\0');
    if (file.ReadAt(length - tailLength, tail.data(), tailLength) != tailLength)
        return std::nullopt;
    for (int at = tail.lastIndexOf("PK\x05\x06"); at >= 0;
         at = at > 0 ? tail.lastIndexOf("PK\x05\x06", at - 1) : -1) {
        if (at + zip::end_record::kSize > tail.size()) continue;
        const int commentLength = uint8_t(tail[at + zip::end_record::kCommentLength]) |
                                  uint8_t(tail[at + zip::end_record::kCommentLength + 1]) << 8;
        if (at + zip::end_record::kSize + commentLength == tail.size())
            return tail.mid(at + zip::end_record::kSize, commentLength);
    }
    return std::nullopt;
}

// One row of the file list: scan, extract, report and mark it.
// `rootUsable` is false when the working root turned out to be unsafe after
// it was created; nothing is then written for any package.
void RepairFile(const QString& path, bool rootUsable, JobParams* params, RowOutcome* outcome) {
    JobView* view = params->view;
    const int row = outcome->row;
    // The scan and the extraction record the members: the completion step
    // then reads nothing twice, and in both modes the ledger checks what
    // was saved against what the witnesses recorded.
    MemberRecords records;
    MemberRecords* recorded = &records;
    if (ScanPackage(path, params, &outcome->scanCutShort, recorded, &outcome->readError) == 0) {
        // The package cannot be opened (the scanner has shown why). Its working
        // folder from an earlier run is gone, so the row is no longer repaired.
        outcome->result = RowOutcome::Result::NotOpened;
        LogExtractionFailed(view, path, "");
        view->SetFileRowData(row, 0);
        return;
    }

    if (outcome->scanCutShort) {
        // What the walk found so far is no package: nothing of it is written.
        outcome->result = RowOutcome::Result::CutShort;
        LogCutShort(view, path, *outcome);
        return;
    }

    const WorkArea area = WorkArea::OfRow(path, row);
    if (rootUsable) platform::CreateFolder(area.Folder());
    ExtractionNotes extraction;
    const bool folderMade = rootUsable && platform::FolderExists(area.Folder());
    bool extracted =
        folderMade && ExtractEntries(area.Folder(), path, params, &extraction, recorded) != 0;
    // The package's central directory, read once for the steps that need it.
    std::optional<std::vector<CentralEntry>> centralEntries;
    const auto central = [&]() -> const std::vector<CentralEntry>& {
        if (!centralEntries) centralEntries = CentralEntriesOfPackage(path, records.end);
        return *centralEntries;
    };
    // Headers whose claim is only other members the directory names are no
    // members: salvage leaves their files out, the check names them so.
    if (folderMade && !records.headers.empty())
        records.noMember = HeadersOfNoMember(path, records, central(), [params] {
            return params->mainWnd->RunningFlag().load(std::memory_order_relaxed) != 0;
        });
    // Headers that give no member (a name that is no name, a claim past the
    // end of the file) may have the members in the bytes they claim: with
    // the completion switch, salvage looks there before the row is given up.
    std::optional<SalvageResult> salvaged;
    if (!extracted && folderMade && params->completePackages && !records.headers.empty()) {
        centralEntries.reset();
        salvaged = Salvage(path, area.Folder(), params, recorded);
        extracted = salvaged->FoundMembers();
        if (!extracted) {
            area.Remove();  // what salvage made up (the built-in document) goes
            platform::CreateFolder(area.Folder());
        }
    }
    if (!extracted) {
        // Nothing was recovered, or there is nowhere to put it: marking the row
        // repaired would let Save write an empty package and call it saved.
        outcome->result = RowOutcome::Result::NothingFound;
        LogExtractionFailed(view, path, " ");
        view->SetFileRowData(row, 0);
        return;
    }
    outcome->extractionCutShort = extraction.cutShort;
    outcome->leftOut = extraction.leftOut;
    for (const QString& name : extraction.leftOut)
        records.leftOut.insert(MemberFilePath(QString(name).replace('/', '\\')));
    if (outcome->extractionCutShort) {
        // A part of the members is no package either; it is not kept.
        area.Remove();
        outcome->result = RowOutcome::Result::CutShort;
        LogCutShort(view, path, *outcome);
        return;
    }
    outcome->workArea = area;

    // Say so when it is no presentation: it is saved under its own extension.
    // With the completion switch, the kind is read from the members first.
    outcome->kind =
        DetectPackageKind(area.Folder(), params->completePackages ? FileNameOf(path) : QString());
    if (recorded) {
        records.presentation = outcome->kind.presentation;
        records.plainZip = outcome->kind.plainZip;
    }
    // A plain zip keeps its comment, for the package written from it.
    if (outcome->kind.plainZip) {
        const std::optional<QByteArray> comment = ArchiveComment(path);
        if (comment && !comment->isEmpty()) {
            platform::WriteFile file;
            if (file.Create(area.Comment()) == 0) file.Write(comment->constData(), comment->size());
        }
    }
    // With the completion switch, the Unix modes the directory records go
    // into the package written from the folder, as the comment does.
    if (params->completePackages) KeepUnixModes(central(), records, area);
    if (!outcome->kind.presentation)
        view->AppendLog(path + " file is " + outcome->kind.description +
                            ", repaired as the package it is....\r\n",
                        kLogBlack);

    // Members no reading here is for go into the package as they came.
    MemberLedger& ledger = outcome->ledger;
    for (const AsFoundNote& note : extraction.asFound) {
        const QString method = QString("method %1%2")
                                   .arg(note.method)
                                   .arg(note.encrypted ? QString(", encrypted") : QString());
        const QString how =
            note.whole ? "kept as found, not checked (" + method + ")"
                       : "kept as found, cut short by the end of the file (" + method + ")";
        ledger.Settle(
            note.name,
            note.whole ? MemberLedger::Fate::KeptAsFound : MemberLedger::Fate::KeptDamaged, how,
            note.whole ? QString("its bytes are all in the file, as its header records")
                       : QString("the file ends inside the bytes its header records"));
        view->AppendLog(path + " member " + note.name + " is " + how + "....\r\n",
                        note.whole ? kLogBlack : kLogRed);
    }

    // The members are out: salvage what the damage left of them, then make
    // the package one that office programs open.
    // Whatever the switch, every member a witness names is then checked
    // against the file the folder holds for it (reading only).
    QHash<QString, QString> moved = records.keptAs;
    if (params->completePackages) {
        // Salvage reads the directory its own way: the entries are let go
        // meanwhile (a directory of a million entries is not held twice) and
        // read again for the check.
        if (!salvaged) centralEntries.reset();
        outcome->salvage = salvaged ? *salvaged : Salvage(path, area.Folder(), params, recorded);
        RecordSalvage(outcome->salvage, &ledger);
        for (const auto& [name, own] : outcome->salvage.keptAs) moved.insert(name, own);
    }
    RecordLeftOut(outcome->leftOut, "left out, no room on the working folder's disk", &ledger);
    CheckAgainstWitnesses(path, area.Folder(), records, central(), moved, params->completePackages,
                          &ledger);
    if (params->completePackages) {
        // A plain zip gets no manifest and no stand-ins: nothing is added to it.
        if (!outcome->kind.plainZip) outcome->completion = CompletePackage(area);
        RecordCompletion(outcome->completion, &ledger);
        const QString done = CompletedLogLine(path, outcome->salvage, outcome->completion, ledger);
        if (!done.isEmpty()) view->AppendLog(done, kLogBlack);
        if (outcome->salvage.slides == SalvageResult::Slides::Lost)
            view->AppendLog(SlidesLostLogLine(path), kLogRed);
    }

    outcome->result = RowOutcome::Result::Repaired;
    view->AppendLog(path + " preview of file is available....\r\n", kLogBlack);
    view->AppendLog(path + "  Repaired....\r\n", kLogGreen);
    view->AppendLog(kFileSeparator, kLogBlack);
    view->SetFileRowData(row, 1);
}

}  // namespace

RowOutcome RepairRow(int row, const QString& path, bool rootUsable, JobParams* params) {
    RowOutcome outcome;
    outcome.row = row;
    outcome.packagePath = path;
    RepairFile(path, rootUsable, params, &outcome);
    return outcome;
}

void LogRowStopped(JobView* view, int row) {
    const QString path = view->FileRowText(row);
    view->AppendLog(path + " file is not extracting as process has been stop by the user.... \r\n",
                    kLogBlack);
    view->AppendLog(path + " not Repaired....\r\n", kLogRed);
    view->AppendLog(kFileSeparator, kLogBlack);
    view->SetFileRowData(row, 0);
}

bool BeginRepairRun(JobParams* params) {
    JobView* view = params->view;
    const QString root = GetWorkingRoot();
    if (const std::optional<Markup> refusal = CheckWorkingRoot(root)) {
        view->ShowMessage(*refusal, kMsgInfo);
        return false;
    }
    if (platform::FolderExists(root)) {
        // The preview box lets go of any picture in the root before it goes.
        view->ShowPreviewState(QString(), PB_PICTURE);
        DeleteFolderContents(root);
        platform::RemoveFolder(root);
    }

    view->ShowPreviewState(QString(), PB_NOT_REPAIRED);
    view->SetHintText("Please wait while .odp file(s) are Repairing....", {{19, 30}});
    view->EnableRepairGroup(false);
    view->EnableStopButton(true);
    view->ShowStopButton(true);
    view->EnableSelectButton(false);
    view->SetSelectEnabled(false);
    params->mainWnd->SetProcessRunning(1);
    view->ShowPreviewState(QString(), PB_REPAIRING);
    view->SetLogText(QString());
    view->SetProgressPos(ProgressBar::File, 0);
    view->SetProgressPos(ProgressBar::Total, 0);
    return true;
}

bool OpenRepairRun(JobParams* params) {
    JobView* view = params->view;
    const int count = view->FileRowCount();

    // An existing root is fine. One that is a link or another user's (put
    // there since the command checked it) is not written into at all.
    const QString root = GetWorkingRoot();
    platform::CreateFolder(root);
    const std::optional<Markup> refusal = CheckWorkingRoot(root);
    if (refusal) view->ShowMessage(*refusal, kMsgInfo);

    view->ShowProgressGroup(kShowNormal);
    view->RelayoutView();
    view->SetProgressRange(ProgressBar::Total, uint16_t(count));
    view->SetProgressPos(ProgressBar::Total, 0);
    return !refusal;
}

void CloseRepairRun(JobParams* params) {
    JobView* view = params->view;
    view->SetProgressPos(ProgressBar::Total, view->FileRowCount());

    view->ShowPreviewState(QString(), PB_SELECT_TO_PREVIEW);
    view->AppendLog("Repairing process completed....\r\n", kLogBlack);
    view->AppendLog(kJobEndSeparator, kLogBlack);
    view->EnableSelectButton(true);
    view->SetSelectEnabled(true);
    view->ShowStopButton(false);
    view->EnableSaveGroup(true);
    view->EnableRepairGroup(true);
    view->SetHintText(
        "Click item in the list to see the preview in right side.\n"
        "Click Browse folder to select destination path.\n"
        "Click Save.... to save .odp file(s)",
        {{6, 22}, {62, 76}, {110, 118}, {127, 132}});
    params->mainWnd->SetProcessRunning(0);
    view->ShowProgressGroup(kShowHide);
    view->RelayoutView();
}

std::vector<RowOutcome> RunRepair(JobParams* params, RowRunner* runner) {
    JobView* view = params->view;
    const int count = view->FileRowCount();
    const bool rootUsable = OpenRepairRun(params);
    std::vector<RowOutcome> outcomes(size_t(std::max(count, 0)));
    for (int row = 0; row < count; ++row) {
        outcomes[size_t(row)].row = row;
        outcomes[size_t(row)].packagePath = view->FileRowText(row);
    }

    JobControl* control = params->mainWnd;
    RowRunner::Row job;
    // A stop starts no new file; a file already started sees it itself.
    job.take = [control](int) { return control->IsProcessRunning() != 0; };
    job.work = [params, rootUsable, &outcomes](int row, JobView* rowView) {
        // Each row its own params: the rows may run at once.
        JobParams own = *params;
        own.view = rowView;
        rowView->ClearEntries();
        outcomes[size_t(row)] = RepairRow(row, rowView->FileRowText(row), rootUsable, &own);
        if (auto* keeper = dynamic_cast<RowOutcomeKeeper*>(rowView))
            keeper->KeepRowOutcome(outcomes[size_t(row)]);
        // What a package held is not kept past its row.
        rowView->ClearEntries();
    };
    const int firstUnstarted = runner->Run(view, job);
    // Stopped by the user: every file still waiting is reported as not repaired.
    for (int rest = firstUnstarted; rest < count; ++rest) LogRowStopped(view, rest);
    CloseRepairRun(params);
    return outcomes;
}

int RepairWorker(JobParams* params) {
    OneWorkerRunner runner;
    RunRepair(params, &runner);
    return 1;
}
