/*
 * Implements the recording view's JobView calls. The log, hint, control, progress, preview and
 * message calls append their name to `calls` and store their arguments in public fields, so a test
 * can check both the order of calls and the state a window would end up in. File rows and entries
 * are read from and written to the `rows` and `entries` vectors. ShowMessage answers from the
 * `answers` queue.
 */
#include "support/recording_job_view.h"

// Every row starts with data 0, in the order of the given paths.
RecordingJobView::RecordingJobView(QStringList paths) {
    for (const QString& p : paths) rows.push_back({p, 0});
}

// The line is already in log and logText when onAppend runs. A callback that stops the job at this
// line therefore sees a state that includes it.
void RecordingJobView::AppendLog(const QString& text, LogColor color) {
    calls << "AppendLog";
    log.push_back({text, color});
    logText += text;
    if (onAppend) onAppend(log.back());
}
void RecordingJobView::SetLogText(const QString& text) {
    calls << "SetLogText";
    // Replacing the text drops the coloured lines too, so log and logText restart together: after
    // AppendLog("a"), SetLogText("b") leaves log empty and logText "b".
    log.clear();
    logText = text;
}
void RecordingJobView::SetHintText(const QString& text, const std::vector<HintRange>& ranges) {
    calls << "SetHintText";
    hintText = text;
    hintRanges = ranges;
}
void RecordingJobView::EnableRepairGroup(bool e) { calls << "EnableRepairGroup"; repairEnabled = e; }
void RecordingJobView::EnableSaveGroup(bool e) { calls << "EnableSaveGroup"; saveEnabled = e; }
void RecordingJobView::SetSelectEnabled(bool e) { calls << "SetSelectEnabled"; selectFlag = e; }
void RecordingJobView::EnableSelectButton(bool e) { calls << "EnableSelectButton"; selectButton = e; }
void RecordingJobView::EnableStopButton(bool e) { calls << "EnableStopButton"; stopEnabled = e; }
void RecordingJobView::ShowStopButton(bool s) { calls << "ShowStopButton"; stopShown = s; }
void RecordingJobView::ShowProgressGroup(int cmd) {
    calls << "ShowProgressGroup";
    progressGroup = cmd;
    // Only a kShowHide command for the whole group also sets totalOnly to kShowHide; any other
    // command leaves totalOnly as it was.
    if (cmd == kShowHide) totalOnly = kShowHide;
}
void RecordingJobView::ShowTotalProgressOnly(int cmd) {
    calls << "ShowTotalProgressOnly";
    totalOnly = cmd;
    // progressGroup becomes kShowHide whatever cmd is, so the two fields are coupled in both
    // directions.
    progressGroup = kShowHide;
}
void RecordingJobView::RelayoutView() { calls << "RelayoutView"; }
// Any bar other than ProgressBar::File sets the total range.
void RecordingJobView::SetProgressRange(ProgressBar bar, uint16_t upper) {
    calls << "SetProgressRange";
    (bar == ProgressBar::File ? fileRange : totalRange) = upper;
}
void RecordingJobView::SetProgressPos(ProgressBar bar, int pos) {
    calls << "SetProgressPos";
    if (bar == ProgressBar::File) {
        filePos = pos;
    } else {
        totalPos = pos;
        // Only total-bar positions keep a history, so a test can check their whole sequence, e.g.
        // 0, 1, 2.
        totalPositions.push_back(pos);
    }
}
int RecordingJobView::FileRowCount() { return static_cast<int>(rows.size()); }
// The row accessors use at(), so a row index out of range throws std::out_of_range instead of
// reading past the end.
QString RecordingJobView::FileRowText(int row) { return rows.at(row).path; }
int RecordingJobView::FileRowData(int row) { return rows.at(row).data; }
void RecordingJobView::SetFileRowData(int row, int data) { rows.at(row).data = data; }
void RecordingJobView::ClearEntries() { entries.clear(); }
void RecordingJobView::AppendEntry(const EntryInfo& entry) { entries.push_back(entry); }
int RecordingJobView::EntryCount() { return static_cast<int>(entries.size()); }
EntryInfo RecordingJobView::Entry(int row) { return entries.at(row); }
QString RecordingJobView::DestinationText() { return destination; }
bool RecordingJobView::IsExtractMediaChecked() { return extractMedia; }
void RecordingJobView::ShowPreviewState(const QString&, int state) {
    calls << "ShowPreviewState";
    previewStates.push_back(state);
}
int RecordingJobView::ShowMessage(const Markup& text, int style, bool ownedByView) {
    calls << "ShowMessage";
    messages.push_back({text.Text(), style, ownedByView});
    // Queued answers are used first, one per message, in order: with answers {A, B}, the first two
    // messages get A and B, and a third gets the default.
    if (!answers.empty()) {
        const int answer = answers.front();
        answers.pop_front();
        return answer;
    }
    // With the queue empty, a question gets kAnswerNo and any other style gets kAnswerOk.
    return style == kMsgQuestion ? kAnswerNo : kAnswerOk;
}
