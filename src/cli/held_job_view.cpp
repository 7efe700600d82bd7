/*
 * Stands in for the terminal view on a worker thread. Each output call is wrapped as a closure and
 * queued under the mailbox's lock, while the members' progress is kept only as its latest range
 * and position. The printing thread calls Take under that lock, then PassOn outside it, which
 * replays the closures on the terminal view in the order they were made. Hold wakes the printer
 * only for the head row, so other rows' output waits for its turn.
 */
#include "cli/held_job_view.h"

#include "cli/terminal_job_view.h"

HeldJobView::HeldJobView(const QStringList* packages, int row, const QString& destination,
                         bool extractMedia, HeldViewMailbox* mailbox)
    : m_packages(packages),
      m_row(row),
      m_destination(destination),
      m_extractMedia(extractMedia),
      m_mailbox(mailbox) {}

void HeldJobView::Hold(std::function<void(TerminalJobView*)> call) {
    bool printing;
    {
        std::lock_guard<std::mutex> guard(m_mailbox->lock);
        m_held.push_back(std::move(call));
        // This is read under the same lock that guards head. A row that becomes head just after
        // this cannot miss the news, because the printer checks HasNews then.
        printing = m_mailbox->head == m_row;
    }
    if (printing) m_mailbox->news.notify_all();
}

HeldJobView::Held HeldJobView::Take() {
    Held held;
    held.calls.swap(m_held);
    held.progressSet = m_progressSet;
    held.fileUpper = m_fileUpper;
    held.filePos = m_filePos;
    // Only the flag is cleared, so an unchanged position is not passed on again. The range and
    // position themselves stay for the next Take.
    m_progressSet = false;
    return held;
}

void HeldJobView::Held::PassOn(TerminalJobView* out) const {
    for (const auto& call : calls) call(out);
    if (progressSet) {
        out->SetProgressRange(ProgressBar::File, fileUpper);
        out->SetProgressPos(ProgressBar::File, filePos);
    }
}

void HeldJobView::AppendLog(const QString& text, LogColor color) {
    Hold([text, color](TerminalJobView* out) { out->AppendLog(text, color); });
}

void HeldJobView::SetLogText(const QString& text) {
    Hold([text](TerminalJobView* out) { out->SetLogText(text); });
}

// Only the members' bar is the row's own; the files' bar counts the rows
// passed on. Nobody is woken for it: it goes out with the next line or look.
void HeldJobView::SetProgressRange(ProgressBar bar, uint16_t upper) {
    if (bar != ProgressBar::File) return;
    std::lock_guard<std::mutex> guard(m_mailbox->lock);
    m_fileUpper = upper;
    m_progressSet = true;
}

void HeldJobView::SetProgressPos(ProgressBar bar, int pos) {
    if (bar != ProgressBar::File) return;
    std::lock_guard<std::mutex> guard(m_mailbox->lock);
    m_filePos = pos;
    m_progressSet = true;
}

void HeldJobView::SetFileRowData(int row, int data) {
    if (row == m_row) m_rowData = data;
    Hold([row, data](TerminalJobView* out) { out->SetFileRowData(row, data); });
}

int HeldJobView::ShowMessage(const Markup& text, int style, bool ownedByView) {
    Hold([text, style, ownedByView](TerminalJobView* out) {
        out->ShowMessage(text, style, ownedByView);
    });
    // The answer comes from the base view now. The held call only repeats the message on the
    // terminal later.
    return BasicJobView::ShowMessage(text, style, ownedByView);
}

void HeldJobView::ShowFileError(const QString& path, int error) {
    Hold([path, error](TerminalJobView* out) { out->ShowFileError(path, error); });
}

void HeldJobView::PackageSaved(int row, const QString& packagePath) {
    Hold([row, packagePath](TerminalJobView* out) { out->PackageSaved(row, packagePath); });
}
