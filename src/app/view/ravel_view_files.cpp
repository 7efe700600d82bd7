// Filling the file list (the file dialog, removal, drops) and choosing the
// destination folder.

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>
#include <algorithm>

#include "app/app_settings.h"
#include "app/controls/file_list_model.h"
#include "app/controls/keld_list_ctrl.h"
#include "app/controls/picture_box.h"
#include "app/controls/prompt_edit.h"
#include "app/view/dropped_files.h"
#include "app/view/folder_remover.h"
#include "app/view/ravel_view.h"
#include "app/view/view_texts.h"
#include "app/wait_cursor.h"
#include "platform/folders.h"
#include "recovery/work_area.h"

namespace {

std::function<std::optional<QStringList>()>& FileDialogAnswer() {
    static std::function<std::optional<QStringList>()> answer;
    return answer;
}

std::function<std::optional<QString>()>& FolderBrowserAnswer() {
    static std::function<std::optional<QString>()> answer;
    return answer;
}

// Letters compared without regard to case, A to Z only, like the original's
// ASCII comparison: other characters must match exactly.
bool EqualIgnoringAsciiCase(const QString& a, const QString& b) {
    if (a.size() != b.size()) return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        char16_t x = a[i].unicode(), y = b[i].unicode();
        if (x >= 'A' && x <= 'Z') x = static_cast<char16_t>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char16_t>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

}  // namespace

void CRavelView::SetFileDialogAnswer(std::function<std::optional<QStringList>()> answer) {
    FileDialogAnswer() = std::move(answer);
}

void CRavelView::SetFolderBrowserAnswer(std::function<std::optional<QString>()> answer) {
    FolderBrowserAnswer() = std::move(answer);
}

bool CRavelView::IsNewListEntry(const QString& path) const {
    for (int row = 0; row < m_pFileModel->Count(); ++row)
        if (EqualIgnoringAsciiCase(path, m_pFileModel->Path(row))) return false;
    return true;
}

int CRavelView::AddFileRow(const QString& path) {
    return m_pFileModel->AddRow(path);
}

void CRavelView::RemoveWorkingFolder(const QString& folder) {
    // A root that is a link or someone else's is never emptied: what it points
    // to is not ours. The Repair command tells the user about such a root.
    if (CheckWorkingRoot(GetWorkingRoot())) return;
    m_pRemover->Remove(folder);
}

WorkArea CRavelView::WorkAreaOfRow(int row) const {
    const std::optional<RowOutcome> repair = m_pFileModel->Outcome(row);
    if (repair && !repair->workArea.IsEmpty()) return repair->workArea;
    return WorkArea::OfRow(m_pFileModel->Path(row), row);
}

void CRavelView::RemoveWorkingRoot() {
    const QString root = GetWorkingRoot();
    if (!platform::FolderExists(root)) return;
    // The preview lets go of its picture before the folders go.
    ShowPreviewState(QString(), PB_PICTURE);
    RemoveWorkingFolder(root);
}

void CRavelView::OnSelectFiles() {
    std::optional<QStringList> chosen;
    if (FileDialogAnswer()) {
        chosen = FileDialogAnswer()();
    } else {
        QFileDialog dialog(this);
        dialog.setFileMode(QFileDialog::ExistingFiles);
        // Titled with every platform theme (the desktop's own chooser shows
        // no title otherwise); a package renamed away from .odp can still be picked.
        dialog.setWindowTitle(kSelectFilesTitle);
        dialog.setNameFilters(
            {QStringLiteral("Impress File (*.odp)"), QStringLiteral("All files (*)")});
        dialog.setDefaultSuffix(QStringLiteral("odp"));
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        // Not the program's working folder (often its build folder): the
        // folder last chosen from, or the user's home.
        dialog.setDirectory(ReadSelectFilesFolder());
        // Over the middle of the window, not wherever the window was before
        // the desktop placed it (the first dialog opens as the window appears).
        dialog.resize(dialog.sizeHint());
        const QRect owner = window()->frameGeometry();
        dialog.move(owner.center() - QPoint(dialog.width() / 2, dialog.height() / 2));
        if (dialog.exec() == QDialog::Accepted) chosen = dialog.selectedFiles();
    }
    if (!chosen) return;  // cancelled: nothing changes
    if (!chosen->isEmpty()) WriteSelectFilesFolder(QFileInfo(chosen->first()).absolutePath());
    AcceptChosenFiles(*chosen);
}

void CRavelView::AcceptChosenFiles(const QStringList& chosen) {
    {
        WaitCursor wait;
        RemoveWorkingRoot();
        if (m_bListRepaired) {
            m_pFileModel->Clear();
            m_bListRepaired = false;
        }
        SetLogText(QStringLiteral("Select .odp file(s) to Repair...."));
    }
    if (chosen.isEmpty()) return;

    ShowPreviewState(QString(), PB_SELECT_TO_REPAIR);
    for (const QString& path : chosen) {
        if (IsNewListEntry(path))
            AddFileRow(path);
        else
            ShowMessage(Markup::FromPlain(path) + "already exist in the list.", kMsgInfo);
    }
    DoEnableRepairGroup(true);
}

void CRavelView::OpenFiles(const QStringList& paths) {
    if (paths.isEmpty()) return;
    if (m_bSelectEnabled && !m_pControl->IsProcessRunning()) {
        // As if chosen in the file dialog.
        AcceptChosenFiles(paths);
        return;
    }
    // A job runs: its working folders stay, and the new rows wait for the
    // next run, as dropped files do.
    for (const QString& path : paths) {
        if (IsNewListEntry(path))
            AddFileRow(path);
        else
            ShowMessage(Markup::FromPlain(path) + "already exist in the list.", kMsgInfo);
    }
}

void CRavelView::ReportMissingFiles(const QStringList& paths) {
    if (paths.isEmpty()) return;
    Markup text = "These file(s) were not found and are not in the list:";
    for (const QString& path : paths) text += "<br>" + Markup::FromPlain(path);
    ShowMessage(text, kMsgInfo);
}

void CRavelView::OnRemoveFiles() {
    if (m_wndFileList->SelectedRows().isEmpty()) {
        ShowMessage("No file(s) selected to remove.", kMsgInfo);
        return;
    }
    // Each removal moves the rows below up; each row keeps the working folder
    // its repair recorded, so the rows that move keep theirs.
    for (QList<int> selected = m_wndFileList->SelectedRows(); !selected.isEmpty();
         selected = m_wndFileList->SelectedRows()) {
        const int row = selected.first();
        const WorkArea area = WorkAreaOfRow(row);
        ShowPreviewState(QString(), PB_PICTURE);
        RemoveWorkingFolder(area.Folder());
        RemoveWorkingFolder(area.Placeholders());
        m_pFileModel->RemoveRowAt(row);
    }

    if (m_pFileModel->Count() == 0) {
        ShowPreviewState(QString(), PB_PICTURE);
        RemoveWorkingFolder(GetWorkingRoot());
        // Back to its start-up look: an empty destination shows its grey prompt.
        m_wndBrowseEdit->ShowPrompt();
        DoEnableSaveGroup(false);
        DoEnableRepairGroup(false);
        ShowPreviewState(QString(), PB_NO_FILES);
        SetLogText(kStartLogText);
        DoSetHintText(kStartHintText, kEmptiedListHintRanges);
    } else {
        ShowPreviewState(QString(), PB_SELECT_TO_PREVIEW);
    }
}

void CRavelView::OnBrowseFolder() {
    std::optional<QString> chosen;
    if (FolderBrowserAnswer()) {
        chosen = FolderBrowserAnswer()();
    } else {
        const QString folder = QFileDialog::getExistingDirectory(this, kBrowseFolderTitle);
        if (!folder.isEmpty()) chosen = folder;
    }
    if (!chosen) return;
    const QString path = chosen->trimmed();
    if (!path.isEmpty() && platform::FolderExists(path)) m_wndBrowseEdit->SetWindowText(path);
}

// ---------------------------------------------------------------------------
// Files dropped from a file manager

namespace {

// Dropped files are only ever read. The answer is a copy from the first one
// on (a link where that is all the source offers and every item is a local
// file): a source told "move", even once, may delete what it thinks it
// moved, the damaged original. A drag that offers only a move is refused.
Qt::DropAction DropActionFor(const QDropEvent* event) {
    const Qt::DropActions offered = event->possibleActions();
    if (offered & Qt::CopyAction) return Qt::CopyAction;
    if (offered & Qt::LinkAction) {
        const QMimeData* data = event->mimeData();
        const QList<QUrl> urls = data && data->hasUrls() ? data->urls() : QList<QUrl>();
        const bool allLocal =
            !urls.isEmpty() && std::all_of(urls.begin(), urls.end(),
                                           [](const QUrl& url) { return url.isLocalFile(); });
        if (allLocal) return Qt::LinkAction;
    }
    return Qt::IgnoreAction;
}

// Why a drag is refused, for the status pane.
QString RefusalOf(const QDropEvent* event) {
    if (event->possibleActions() == Qt::MoveAction ||
        !(event->possibleActions() & (Qt::CopyAction | Qt::LinkAction)))
        return QStringLiteral(
            "Files can only be copied into the list: this drag offers only to move them, "
            "which would take the damaged originals away. Hold Ctrl while dropping, or use "
            "Select files.");
    return QStringLiteral(
        "Files can only be copied into the list: this drag offers a link to something that "
        "is not a local file. Use Select files.");
}

// Takes or refuses a drag; true when taken.
bool AnswerDrag(QDropEvent* event) {
    const Qt::DropAction action = DropActionFor(event);
    event->setDropAction(action);
    if (action == Qt::IgnoreAction) {
        event->ignore();
        return false;
    }
    event->accept();
    return true;
}

}  // namespace

void CRavelView::dragEnterEvent(QDragEnterEvent* event) {
    if (!AnswerDrag(event)) emit statusTextChanged(RefusalOf(event));
}

void CRavelView::dragMoveEvent(QDragMoveEvent* event) {
    AnswerDrag(event);
}

void CRavelView::dragLeaveEvent(QDragLeaveEvent* event) {
    event->accept();
}

void CRavelView::dropEvent(QDropEvent* event) {
    if (!AnswerDrag(event)) {
        emit statusTextChanged(RefusalOf(event));
        return;
    }
    const QMimeData* data = event->mimeData();
    const DropSorting sorted =
        SortDroppedUrls(data && data->hasUrls() ? data->urls() : QList<QUrl>());
    const bool wasEmpty = m_pFileModel->Count() == 0;
    for (const QString& path : sorted.taken) AddFileRow(path);
    // What was left out is said in the status bar; the log belongs to the jobs.
    emit statusTextChanged(sorted.Report());
    // The preview no longer says the list is empty.
    if (wasEmpty && !sorted.taken.isEmpty() && m_wndPictureBox->State() == PB_NO_FILES)
        ShowPreviewState(QString(), PB_SELECT_TO_REPAIR);
    // Files dropped onto an idle window can be repaired at once, as after the
    // file dialog; during a job the controls stay as the job set them.
    if (!sorted.taken.isEmpty() && !m_pControl->IsProcessRunning() && m_bSelectEnabled)
        DoEnableRepairGroup(true);
}
