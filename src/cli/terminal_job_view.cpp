/*
 * Shows the recovery workers' output in a terminal: log lines go to m_out, which is stdout or
 * stderr when logToStderr is set, and a progress counter, boxed messages and diagnostics go to
 * stderr. Each method that writes text first erases the progress line with ClearProgress and
 * redraws it afterwards with DrawProgress. That keeps the counter as the last thing on stderr and
 * stops it mixing into the printed lines. ShowMessage prints its text and then hands the call on
 * to BasicJobView.
 */
#include "cli/terminal_job_view.h"

#include <cerrno>
#include <cstdio>

#include "platform/errors.h"
#include "recovery/printable_text.h"

// Quiet turns the progress line off even when progress is asked for, so in quiet mode
// ClearProgress and DrawProgress do nothing.
TerminalJobView::TerminalJobView(const QStringList& packages, const QString& destination,
                                 bool extractMedia, const Looks& looks)
    : BasicJobView(packages, destination, extractMedia),
      m_colour(looks.colour),
      m_progress(looks.progress && !looks.quiet),
      m_quiet(looks.quiet),
      m_out(looks.logToStderr ? stderr : stdout),
      m_err(stderr) {}

void TerminalJobView::AppendLog(const QString& text, LogColor color) {
    ClearProgress();
    // A name from a package never reaches the terminal as a control character.
    QString line = PrintableLogLine(text);
    // Windows line ends become a single '\n', so the newline test below sees it and no carriage
    // return sends the cursor back over the line.
    line.replace("\r\n", "\n");
    // In quiet mode only red lines are printed; every other colour is dropped here.
    if (m_quiet && color != kLogRed) return;
    if (m_colour) {
        // Bold like the window's log, in the line's colour.
        const char* start = color == kLogRed     ? "\x1b[1;31m"
                            : color == kLogGreen ? "\x1b[1;32m"
                                                 : "\x1b[1m";
        // The trailing newline is kept outside the colour codes so the reset comes before it: a
        // green "done\n" is written as ESC[1;32m, "done", ESC[0m and then "\n".
        const bool newline = line.endsWith('\n');
        if (newline) line.chop(1);
        m_out << start << line << "\x1b[0m" << (newline ? "\n" : "");
    } else {
        m_out << line;
    }
    m_out.flush();
    DrawProgress();
}

void TerminalJobView::SetLogText(const QString& text) {
    if (text.isEmpty()) return;  // the window empties its log; a terminal keeps its scrollback
    // Adds a newline when the text lacks one, so a following AppendLog starts on a fresh line.
    AppendLog(text.endsWith('\n') ? text : text + "\n", kLogBlack);
}

void TerminalJobView::ShowProgressGroup(int showCommand) {
    // Any command other than kShowHide shows the counter together with the per-file members count.
    m_progressShown = showCommand != kShowHide;
    m_fileBarShown = m_progressShown;
    if (!m_progressShown) ClearProgress();
}

void TerminalJobView::ShowTotalProgressOnly(int showCommand) {
    m_progressShown = showCommand != kShowHide;
    // Only the "files" count is shown; the members part is left out even when a file range is set.
    m_fileBarShown = false;
    if (!m_progressShown) ClearProgress();
}

void TerminalJobView::SetProgressRange(ProgressBar bar, uint16_t upper) {
    (bar == ProgressBar::File ? m_fileUpper : m_totalUpper) = upper;
}

void TerminalJobView::SetProgressPos(ProgressBar bar, int pos) {
    (bar == ProgressBar::File ? m_filePos : m_totalPos) = pos;
    // Each position change redraws at once, so the counter follows the workers step by step.
    DrawProgress();
}

void TerminalJobView::DrawProgress() {
    if (!m_progress || !m_progressShown) return;
    QString line = QString("files %1/%2").arg(m_totalPos).arg(m_totalUpper);
    if (m_fileBarShown && m_fileUpper > 0)
        line += QString(", members %1/%2").arg(m_filePos).arg(m_fileUpper);
    // '\r' goes back to column 0 and the padding covers what is left of a longer earlier line:
    // after "files 3/9, members 10/20" (24 characters), "files 4/9" is padded to 24 characters.
    m_err << '\r' << line.leftJustified(m_progressWidth);
    m_err.flush();
    // The width is kept for ClearProgress and for padding the next draw.
    m_progressWidth = line.size();
}

void TerminalJobView::ClearProgress() {
    // A width of 0 means no progress line is on screen.
    if (!m_progress || m_progressWidth == 0) return;
    // Spaces blank the line and a second '\r' puts the cursor back at column 0, so the next text
    // starts at the left edge.
    m_err << '\r' << QString(m_progressWidth, ' ') << '\r';
    m_err.flush();
    m_progressWidth = 0;
}

int TerminalJobView::ShowMessage(const Markup& text, int style, bool ownedByView) {
    ClearProgress();
    m_err << "Pelmark: " << PrintableText(MarkupToPlainText(text), true);
    // The terminal never waits for a reply; the value returned comes from
    // BasicJobView::ShowMessage below.
    if (style == kMsgQuestion) m_err << " [answered No]";
    m_err << '\n';
    m_err.flush();
    DrawProgress();
    return BasicJobView::ShowMessage(text, style, ownedByView);
}

void TerminalJobView::ShowFileError(const QString& path, int error) {
    // EISDIR gets its own wording; every other errno value is worded by platform::ErrorText.
    ShowDiagnostic(path, error == EISDIR ? QStringLiteral("not a regular file (it is a folder)")
                                         : platform::ErrorText(error));
}

void TerminalJobView::ShowDiagnostic(const QString& path, const QString& reason) {
    ClearProgress();
    m_err << "pelmark-cli: " << PrintableText(path) << ": " << PrintableText(reason) << '\n';
    m_err.flush();
    DrawProgress();
}
