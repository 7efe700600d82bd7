// The file list from the window: selection with its duplicate check, removal
// with the working folders, drops, and the preview of a clicked row.

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <cstdio>
#include <functional>

#include "app/app_settings.h"
#include "app/controls/file_list_model.h"
#include "app/controls/keld_list_ctrl.h"
#include "app/controls/picture_box.h"
#include "app/controls/prompt_edit.h"
#include "app/main_frame.h"
#include "app/start_sequence.h"
#include "app/view/folder_remover.h"
#include "app/view/ravel_view.h"
#include "app/window_arguments.h"
#include "htmlbox/message_call.h"
#include "htmlbox/message_owner.h"
#include "markup/markup_tokens.h"
#include "recovery/job_control.h"
#include "window_fixture.h"

namespace {

class WindowFilesTest : public WindowTest {
protected:
    QStringList Rows() const {
        QStringList rows;
        for (int i = 0; i < m_view->FileModel()->Count(); ++i) rows << m_view->FileModel()->Path(i);
        return rows;
    }
    void SelectRow(int row) {
        m_view->FileList()->clearSelection();
        m_view->FileList()->selectionModel()->select(
            m_view->FileModel()->index(row, 0),
            QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    // What a drop source hears: the answers to the drag as it enters and
    // moves, and to the drop.
    struct DropAnswers {
        bool enterAccepted, moveAccepted, dropAccepted;
        Qt::DropAction enter, move, drop;
    };
    // Drops `urls` as a file manager does that offers `offered`. As the
    // toolkit does, the move and the drop reach the view only when it took
    // the drag as it entered; with `askAnyway` they are handed to the view
    // all the same, to hear what it would answer.
    DropAnswers DropWith(const QList<QUrl>& urls, Qt::DropActions offered, bool askAnyway = false) {
        QMimeData data;
        data.setUrls(urls);
        // File managers propose a move within one disk.
        QDragEnterEvent enter(QPoint(400, 200), offered, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(m_view, &enter);
        QDragMoveEvent move(QPoint(410, 210), offered, &data, Qt::LeftButton, Qt::NoModifier);
        QDropEvent drop(QPointF(410, 210), offered, &data, Qt::LeftButton, Qt::NoModifier);
        if (enter.isAccepted()) {
            QApplication::sendEvent(m_view, &move);
            QApplication::sendEvent(m_view, &drop);
        } else if (askAnyway) {
            static_cast<QObject*>(m_view)->event(&move);
            static_cast<QObject*>(m_view)->event(&drop);
        } else {
            return {false, false, false, Qt::IgnoreAction, Qt::IgnoreAction, Qt::IgnoreAction};
        }
        return {enter.isAccepted(), move.isAccepted(), drop.isAccepted(),
                enter.dropAction(), move.dropAction(), drop.dropAction()};
    }
    // A drop offering a copy; true when every answer was a copy.
    bool Drop(const QList<QUrl>& urls,
              Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction) {
        const DropAnswers a = DropWith(urls, offered);
        EXPECT_TRUE(a.enterAccepted);
        EXPECT_TRUE(a.moveAccepted);
        EXPECT_EQ(a.enter, Qt::CopyAction);
        EXPECT_EQ(a.move, Qt::CopyAction);
        return a.dropAccepted && a.drop == Qt::CopyAction;
    }
    // The folder the real Select files dialog opens in (it is cancelled).
    QString DialogFolder();
};

TEST_F(WindowFilesTest, DuplicatesAreRefusedIgnoringAsciiCase) {
    CreateWindow();
    SelectFiles({"/talks/a/Plan.odp", "/talks/b.odp"});
    SelectFiles({"/talks/A/plan.ODP", "/talks/c.odp", "/talks/B.odp"});
    EXPECT_EQ(Rows(), QStringList({"/talks/a/Plan.odp", "/talks/b.odp", "/talks/c.odp"}));
    ASSERT_EQ(m_messages.size(), 2u);
    EXPECT_EQ(m_messages[0].text, "/talks/A/plan.ODPalready exist in the list.");
    EXPECT_EQ(m_messages[0].style, 64);
    EXPECT_EQ(m_messages[1].text, "/talks/B.odpalready exist in the list.");
    // Only ASCII letters fold: these two differ.
    m_view->FileModel()->AddRow(QString::fromUtf8("/talks/\u00e9t\u00e9.odp"));
    EXPECT_TRUE(m_view->IsNewListEntry(QString::fromUtf8("/talks/\u00c9t\u00e9.odp")));
    EXPECT_FALSE(m_view->IsNewListEntry(QString::fromUtf8("/TALKS/\u00e9T\u00e9.ODP")));

    // Even a selection of duplicates only enables the repair group.
    m_messages.clear();
    SelectFiles({"/talks/c.odp"});
    EXPECT_EQ(m_messages.size(), 1u);
    EXPECT_TRUE(m_view->RepairButton()->isEnabled());
}

TEST_F(WindowFilesTest, CancelledDialogChangesNothing) {
    CreateWindow();
    SelectFiles({"/talks/a.odp"});
    ASSERT_TRUE(QDir().mkpath(WorkingRoot() + "/a.odp0"));
    SelectFiles({});  // the fixture answers "cancelled" to an empty selection
    EXPECT_EQ(Rows(), QStringList({"/talks/a.odp"}));
    EXPECT_TRUE(QFileInfo::exists(WorkingRoot() + "/a.odp0"));
}

TEST_F(WindowFilesTest, RemoveRowZeroOfThreeRepairedRows) {
    CreateWindow();
    QStringList paths;
    for (const char* name : {"one.odp", "two.odp", "three.odp"})
        paths << WritePackage(name, {{"content.xml", "<x/>"}});
    SelectFiles(paths);
    ASSERT_TRUE(RunJob([this] { m_view->OnRepairFiles(); }));
    for (const char* folder : {"/one.odp0", "/two.odp1", "/three.odp2"})
        ASSERT_TRUE(QFileInfo::exists(WorkingRoot() + folder)) << folder;

    SelectRow(0);
    m_view->OnRemoveFiles();
    EXPECT_EQ(Rows(), QStringList({paths[1], paths[2]}));
    EXPECT_FALSE(QFileInfo::exists(WorkingRoot() + "/one.odp0"));
    // The rows moved up; their folders keep the names of their old places.
    EXPECT_TRUE(QFileInfo::exists(WorkingRoot() + "/two.odp1"));
    EXPECT_TRUE(QFileInfo::exists(WorkingRoot() + "/three.odp2"));
    EXPECT_EQ(m_view->PictureBox()->State(), PB_SELECT_TO_PREVIEW);
    EXPECT_TRUE(m_view->SaveButton()->isEnabled());
    // Each row kept what its repair recorded: its own folder, whatever its place.
    ASSERT_TRUE(m_view->KeptRowOutcome(0).has_value());
    EXPECT_EQ(m_view->KeptRowOutcome(0)->workArea.Folder(), WorkingRoot() + "/two.odp1");

    // Two rows at once: the first one's folder with its index, then the next
    // one's with the index it has after the first went.
    m_view->DestinationEdit()->SetWindowText(Tmp("out"));
    m_view->FileList()->selectAll();
    m_view->OnRemoveFiles();
    EXPECT_TRUE(Rows().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(WorkingRoot()));
    EXPECT_FALSE(m_view->SaveButton()->isEnabled());
    EXPECT_FALSE(m_view->RepairButton()->isEnabled());
    EXPECT_FALSE(ActionEnabled(ID_FILE_REPAIR_FILES));
    EXPECT_EQ(m_view->PictureBox()->State(), PB_NO_FILES);
    EXPECT_EQ(m_view->LogPane()->toPlainText(),
              "Click Select files to select .odp file(s) to repair....");
    EXPECT_TRUE(m_view->DestinationEdit()->GetWindowText().isEmpty());
    // ... and shows its grey prompt again, whatever it held.
    EXPECT_TRUE(m_view->DestinationEdit()->IsPromptShown());

    // Nothing selected: the message, nothing else.
    m_messages.clear();
    SelectFiles({paths[0]});
    m_view->FileList()->clearSelection();
    m_view->OnRemoveFiles();
    ASSERT_EQ(m_messages.size(), 1u);
    EXPECT_EQ(m_messages[0].text, "No file(s) selected to remove.");
    EXPECT_EQ(Rows().size(), 1);
}

// Folders that hold many files, as a large package's working folder does.
void FillFolder(const QString& folder, int files) {
    ASSERT_TRUE(QDir().mkpath(folder + "/Pictures"));
    for (int i = 0; i < files; ++i) {
        QFile file(folder + QStringLiteral("/Pictures/%1.png").arg(i));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
}

QStringList Leftovers() {
    const QFileInfo prefix(FolderRemover::LeftoverPrefix());
    return QDir(prefix.absolutePath())
        .entryList({prefix.fileName() + "*"}, QDir::Dirs | QDir::NoDotAndDotDot);
}

// The deleting thread held back: what the window does must not wait for it.
class HeldRemover {
public:
    HeldRemover() { FolderRemover::SetHeldForTests(true); }
    ~HeldRemover() { FolderRemover::SetHeldForTests(false); }
};

// After a row has gone, the rows below it are saved and previewed from their
// own working folders: removal shifts nothing.
TEST_F(WindowFilesTest, RowsBelowARemovedRowAreSavedAndPreviewedFromTheirOwnFolders) {
    CreateWindow();
    const QString one = WritePackage("one.odp", {{"content.xml", "<one/>"}});
    const QString two = WritePackage(
        "two.odp", {{"content.xml", "<two/>"}, {"Thumbnails/thumbnail.png", PngOf(Qt::green)}});
    SelectFiles({one, two});
    ASSERT_TRUE(RunJob([this] { m_view->OnRepairFiles(); }));
    SelectRow(0);
    m_view->OnRemoveFiles();
    ASSERT_EQ(Rows(), QStringList({two}));

    // The preview of the row now at 0 is two's thumbnail.
    EXPECT_EQ(m_view->OnShowPreview(0), 1);
    ASSERT_TRUE(m_view->PictureBox()->HasPicture());
    EXPECT_EQ(CentreColor(m_view->PictureBox()), QColor(Qt::green));

    ASSERT_TRUE(QDir().mkpath(Tmp("out")));
    m_view->DestinationEdit()->SetWindowText(Tmp("out"));
    ASSERT_TRUE(RunJob([this] { m_view->OnSaveFiles(); }));
    ASSERT_TRUE(QFileInfo::exists(Tmp("out/TORVEX_two.odp")));
    const QString log = m_view->LogPane()->toPlainText();
    EXPECT_TRUE(log.contains(two + " saving of file done....")) << log.toStdString();
    EXPECT_FALSE(log.contains("no longer in")) << log.toStdString();

    // A row dropped after the run is "not repaired", not "no image".
    m_view->FileModel()->AddRow(Tmp("late.odp"));
    EXPECT_EQ(m_view->OnShowPreview(1), 0);
    EXPECT_EQ(m_view->PictureBox()->State(), PB_NOT_REPAIRED);
}

TEST_F(WindowFilesTest, WorkingFoldersGoOnAThreadWithTheBusyStateShown) {
    CreateWindow();
    SelectFiles({"/talks/a.odp", "/talks/b.odp"});
    FillFolder(WorkingRoot() + "/a.odp0", 50);
    FillFolder(WorkingRoot() + "/b.odp1", 50);
    {
        HeldRemover held;
        // A row: its folder's name is free at once, while its files wait.
        SelectRow(0);
        m_view->OnRemoveFiles();
        EXPECT_FALSE(QFileInfo::exists(WorkingRoot() + "/a.odp0"));
        EXPECT_TRUE(QFileInfo::exists(WorkingRoot() + "/b.odp1"));
        ASSERT_EQ(Leftovers().size(), 1);
        EXPECT_TRUE(m_view->Remover()->IsBusy());
        ASSERT_NE(QApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::BusyCursor);
        EXPECT_EQ(m_frame->PaneText(), "Removing working folders....");
        // The window goes on: a new selection takes the whole root away too.
        SelectFiles({"/talks/c.odp"});
        EXPECT_FALSE(QFileInfo::exists(WorkingRoot()));
        EXPECT_EQ(Leftovers().size(), 2);
    }
    m_view->Remover()->WaitUntilIdle();
    EXPECT_TRUE(QTest::qWaitFor([] { return QApplication::overrideCursor() == nullptr; }));
    // The pane says the program's name again once the folders are gone.
    EXPECT_EQ(m_frame->PaneText(), "Pelmark");
    EXPECT_TRUE(Leftovers().isEmpty());
    EXPECT_FALSE(m_view->Remover()->IsBusy());
}

TEST_F(WindowFilesTest, ExitLeavesAtOnceAndTheFilesGoBeforeTheProgramEnds) {
    CreateWindow();
    FillFolder(WorkingRoot() + "/big.odp0", 200);
    {
        HeldRemover held;
        m_answers = {6};
        EXPECT_TRUE(m_frame->OnClose()) << "the window closes without waiting";
        EXPECT_FALSE(QFileInfo::exists(WorkingRoot()));
        EXPECT_EQ(Leftovers().size(), 1);
    }
    // The program ends when the window is gone: by then the files are too.
    m_frame.reset();
    m_view = nullptr;
    EXPECT_TRUE(Leftovers().isEmpty());
}

TEST_F(WindowFilesTest, WhatAnAbruptEndLeftIsRemovedAtStart) {
    FillFolder(FolderRemover::LeftoverPrefix() + "4242-0", 10);
    ASSERT_TRUE(QDir().mkpath(Tmp("ImpTmp-other")));  // not ours: stays
    CreateWindow();
    m_view->Remover()->WaitUntilIdle();
    EXPECT_TRUE(Leftovers().isEmpty());
    EXPECT_TRUE(QFileInfo::exists(Tmp("ImpTmp-other")));
}

TEST_F(WindowFilesTest, DeleteKeyRemovesTheSelectedRowsWhileRemovingIsAllowed) {
    CreateWindow();
    SelectFiles({"/talks/a.odp", "/talks/b.odp", "/talks/c.odp"});
    m_view->FileList()->setFocus();
    SelectRow(1);
    QTest::keyClick(m_view->FileList(), Qt::Key_Delete);
    EXPECT_EQ(Rows(), QStringList({"/talks/a.odp", "/talks/c.odp"}));
    EXPECT_TRUE(m_messages.empty());
    // Nothing selected: the key does nothing, not even the message.
    m_view->FileList()->clearSelection();
    QTest::keyClick(m_view->FileList(), Qt::Key_Delete);
    EXPECT_EQ(Rows().size(), 2);
    EXPECT_TRUE(m_messages.empty());
    // While a job runs the Remove command is disabled, and so is the key.
    m_view->EnableRepairGroup(false);
    SelectRow(0);
    QTest::keyClick(m_view->FileList(), Qt::Key_Delete);
    EXPECT_EQ(Rows().size(), 2);
}

TEST_F(WindowFilesTest, ControlsHaveAccessibleNames) {
    CreateWindow();
    const std::pair<QWidget*, const char*> named[] = {
        {m_view->FileList(), "Files to repair"},
        {m_view->LogPane(), "Activity log"},
        {m_view->HintPane(), "Hint"},
        {m_view->DestinationEdit(), "Destination folder"},
        {m_view->PictureBox(), "File preview"},
        {m_view->BrowseButton(), "Browse folder"},
        {m_view->SelectButton(), "Select files"},
    };
    for (const auto& [widget, name] : named) {
        // What an assistive technology is told, not just the property.
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
        ASSERT_NE(face, nullptr) << name;
        EXPECT_EQ(face->text(QAccessible::Name), name);
    }
    // The preview says its message.
    QAccessibleInterface* preview = QAccessible::queryAccessibleInterface(m_view->PictureBox());
    EXPECT_EQ(preview->text(QAccessible::Description), "No .odp file(s) is available in the list");
}

TEST_F(WindowFilesTest, DropsTakeOdpInAnyCaseAndSayWhatWasLeftOut) {
    CreateWindow();
    ASSERT_TRUE(QDir().mkpath(Tmp("slides.odp")));
    EXPECT_TRUE(
        Drop({QUrl::fromLocalFile("/d/one.odp"), QUrl::fromLocalFile("/d/report.odp.bak"),
              QUrl::fromLocalFile("/d/REPORT.ODP"), QUrl::fromLocalFile("/d/Talk.Odp"),
              QUrl::fromLocalFile("/d/one.odp"), QUrl("https://example.org/remote.odp"),
              QUrl::fromLocalFile("/d/notes.txt"), QUrl::fromLocalFile(Tmp("slides.odp"))}));
    EXPECT_EQ(Rows(), QStringList({"/d/one.odp", "/d/report.odp.bak", "/d/REPORT.ODP",
                                   "/d/Talk.Odp", "/d/one.odp"}));
    EXPECT_TRUE(m_messages.empty());
    EXPECT_EQ(m_frame->PaneText(),
              "5 file(s) added to the list. Not added: https://example.org/remote.odp (not a "
              "local file); notes.txt (not an .odp file); slides.odp (a folder, not an .odp "
              "file).");
    EXPECT_EQ(m_view->LogPane()->toPlainText(),
              "Click Select files to select .odp file(s) to repair....");
    // Dropped files can be repaired at once.
    EXPECT_TRUE(m_view->RepairButton()->isEnabled());

    // During a job the rows are added, but the controls stay as the job set them.
    m_view->EnableRepairGroup(false);
    m_frame->SetProcessRunning(1);
    EXPECT_TRUE(Drop({QUrl::fromLocalFile("/d/late.odp")}));
    m_frame->SetProcessRunning(0);
    EXPECT_EQ(Rows().size(), 6);
    EXPECT_FALSE(m_view->RepairButton()->isEnabled());
}

// A source that offers only a move never hears "move", not even as the first
// answer (a toolkit source keeps that one and deletes its file); nothing is
// added, and the status pane says why.
TEST_F(WindowFilesTest, MoveOnlyDragIsRefusedFromTheFirstAnswer) {
    CreateWindow();
    // The move and the drop are put to the view even though it refused the
    // drag as it entered: it refuses them as well.
    const DropAnswers a =
        DropWith({QUrl::fromLocalFile("/d/moved.odp")}, Qt::MoveAction, /*askAnyway=*/true);
    std::printf("move-only drag: enter %s/%d, move %s/%d, drop %s/%d, rows %d\n",
                a.enterAccepted ? "accepted" : "refused", int(a.enter),
                a.moveAccepted ? "accepted" : "refused", int(a.move),
                a.dropAccepted ? "accepted" : "refused", int(a.drop), int(Rows().size()));
    EXPECT_FALSE(a.enterAccepted);
    EXPECT_FALSE(a.moveAccepted);
    EXPECT_FALSE(a.dropAccepted);
    for (const Qt::DropAction action : {a.enter, a.move, a.drop}) EXPECT_NE(action, Qt::MoveAction);
    EXPECT_TRUE(Rows().isEmpty());
    EXPECT_TRUE(m_frame->PaneText().startsWith(
        "Files can only be copied into the list: this drag offers only to move them"))
        << m_frame->PaneText().toStdString();
    EXPECT_FALSE(m_view->RepairButton()->isEnabled());

    // A source that offers a link and a move, of local files: a link.
    const DropAnswers link =
        DropWith({QUrl::fromLocalFile("/d/linked.odp")}, Qt::MoveAction | Qt::LinkAction);
    EXPECT_TRUE(link.enterAccepted);
    EXPECT_EQ(link.enter, Qt::LinkAction);
    EXPECT_EQ(link.drop, Qt::LinkAction);
    EXPECT_EQ(Rows(), QStringList({"/d/linked.odp"}));
    // ... but no link to an address that is no local file.
    const DropAnswers remote = DropWith({QUrl("https://example.org/a.odp")}, Qt::LinkAction);
    EXPECT_FALSE(remote.enterAccepted);
    EXPECT_EQ(Rows().size(), 1);
}

// A drop onto the empty list takes the preview's "no files" away.
TEST_F(WindowFilesTest, DropOntoTheEmptyListUpdatesThePreview) {
    CreateWindow();
    ASSERT_EQ(m_view->PictureBox()->State(), PB_NO_FILES);
    QList<QUrl> urls;
    for (int i = 0; i < 40; ++i) urls << QUrl::fromLocalFile(QString("/d/deck%1.odp").arg(i));
    EXPECT_TRUE(Drop(urls));
    EXPECT_EQ(Rows().size(), 40);
    EXPECT_EQ(m_view->PictureBox()->State(), PB_SELECT_TO_REPAIR);
}

// "pelmark /no/such.odp": the message naming the file comes once the window
// is shown (it is owned by the window, so it is centred on it), and the
// Select files dialog only after its OK.
TEST_F(WindowFilesTest, StartUpNotFoundMessageComesAfterTheWindowAndBeforeTheDialog) {
    m_frame = std::make_unique<CMainFrame>();
    m_view = m_frame->GetView();
    std::vector<std::string> order;
    SetMessageAnswerHook([&](const QString& text, int) {
        order.push_back((m_frame->isVisible() ? "shown: " : "hidden: ") + text.toStdString());
        return 1;
    });
    CRavelView::SetFileDialogAnswer([&]() -> std::optional<QStringList> {
        order.push_back("dialog");
        return std::nullopt;
    });
    StartRequest request;
    request.missing = QStringList{"/no/such.odp"};
    RunStartSequence(m_frame.get(), request);
    QTest::qWait(150);
    EXPECT_TRUE(order.empty()) << "nothing before the window is shown";
    m_frame->show();
    EXPECT_TRUE(QTest::qWaitFor([&] { return order.size() >= 2; }, 5000));
    EXPECT_EQ(order, (std::vector<std::string>{
                         "shown: These file(s) were not found and are not in the list:<br>"
                         "/no/such.odp",
                         "dialog"}));
    EXPECT_EQ(MainMessageOwner(), m_frame.get());

    // Files given: listed, and no dialog.
    order.clear();
    request.files = QStringList{"/talks/a.odp"};
    request.missing.clear();
    bool listed = false;
    RunStartSequence(m_frame.get(), request, [&] { listed = true; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return listed; }, 5000));
    QTest::qWait(100);
    EXPECT_TRUE(order.empty());
    EXPECT_EQ(Rows(), QStringList({"/talks/a.odp"}));
}

// Runs the real file dialog of Select files, hands it to `look` once it shows
// and cancels it.
void LookAtTheRealDialog(CRavelView* view, const std::function<void(QFileDialog*)>& look) {
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, view, [&look, &poll] {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (auto* dialog = qobject_cast<QFileDialog*>(top); dialog && dialog->isVisible()) {
                poll.stop();
                look(dialog);
                dialog->reject();
            }
        }
    });
    poll.start();
    CRavelView::SetFileDialogAnswer({});
    view->OnSelectFiles();
}

QString WindowFilesTest::DialogFolder() {
    QString folder;
    LookAtTheRealDialog(
        m_view, [&folder](QFileDialog* dialog) { folder = dialog->directory().absolutePath(); });
    InstallFileDialogAnswer();
    return folder;
}

TEST_F(WindowFilesTest, FileDialogOpensOverTheMiddleOfTheWindow) {
    CreateWindow();
    m_frame->move(300, 120);
    QApplication::processEvents();
    QPoint centre;
    LookAtTheRealDialog(
        m_view, [&centre](QFileDialog* dialog) { centre = dialog->frameGeometry().center(); });
    InstallFileDialogAnswer();
    const QPoint expected = m_frame->frameGeometry().center();
    EXPECT_LE((centre - expected).manhattanLength(), 4)
        << centre.x() << "," << centre.y() << " against " << expected.x() << "," << expected.y();
}

// The dialog has a title of its own (the desktop's chooser shows none
// otherwise) and offers every file as its second filter.
TEST_F(WindowFilesTest, FileDialogHasATitleAndAnAllFilesFilter) {
    CreateWindow();
    QString title;
    QStringList filters;
    LookAtTheRealDialog(m_view, [&](QFileDialog* dialog) {
        title = dialog->windowTitle();
        filters = dialog->nameFilters();
    });
    InstallFileDialogAnswer();
    EXPECT_EQ(title, "Select .odp file(s) to repair");
    EXPECT_EQ(filters, QStringList({"Impress File (*.odp)", "All files (*)"}));
}

TEST_F(WindowFilesTest, FileDialogOpensAtHomeThenInTheLastFolder) {
    CreateWindow();
    EXPECT_EQ(DialogFolder(), QDir::homePath());
    ASSERT_TRUE(QDir().mkpath(Tmp("talks")));
    SelectFiles({Tmp("talks/a.odp"), Tmp("b.odp")});
    EXPECT_EQ(DialogFolder(), Tmp("talks"));
    // Kept in the settings for the next start; a folder that has gone gives home.
    CreateWindow();
    EXPECT_EQ(ReadSelectFilesFolder(), Tmp("talks"));
    ASSERT_TRUE(QDir(Tmp("talks")).removeRecursively());
    EXPECT_EQ(DialogFolder(), QDir::homePath());
}

TEST_F(WindowFilesTest, CommandLineArgumentsAreAbsoluteExistingFiles) {
    ASSERT_TRUE(QDir().mkpath(Tmp("in")));
    for (const char* name : {"in/a.odp", "in/B.ODP", "-dash.odp"}) {
        QFile file(Tmp(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    const QString saved = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(Tmp("in")));
    const WindowArguments parsed = ParseWindowArguments(
        {"a.odp", Tmp("in/B.ODP"), "gone.odp", QUrl::fromLocalFile(Tmp("in/a.odp")).toString(),
         Tmp("in"), "--", Tmp("-dash.odp")});
    QDir::setCurrent(saved);
    EXPECT_TRUE(parsed.error.isEmpty());
    EXPECT_EQ(parsed.files,
              QStringList({Tmp("in/a.odp"), Tmp("in/B.ODP"), Tmp("in/a.odp"), Tmp("-dash.odp")}));
    EXPECT_EQ(parsed.missing, QStringList({"gone.odp", Tmp("in")}));
    EXPECT_EQ(ParseWindowArguments({"a.odp", "--bogus"}).error, "unknown option --bogus");

    // The window names the missing ones, as typed and shown as plain text.
    CreateWindow();
    m_view->ReportMissingFiles({"gone.odp", "<b>bold & \"odd\".odp"});
    ASSERT_EQ(m_messages.size(), 1u);
    EXPECT_EQ(m_messages[0].text,
              "These file(s) were not found and are not in the list:<br>gone.odp<br>"
              "&lt;b&gt;bold &amp; &quot;odd&quot;.odp");
    EXPECT_EQ(m_messages[0].style, 64);
}

// A file name is never read as markup: the box shows it as written.
TEST_F(WindowFilesTest, DuplicateMessageShowsAMarkupLikeNameAsWritten) {
    CreateWindow();
    const QString name = "/talks/<b>bold name & 'co'\t.odp";
    SelectFiles({name});
    SelectFiles({name});
    ASSERT_EQ(m_messages.size(), 1u);
    QString shown;
    int tags = 0;
    int pos = 0;
    MarkupToken token;
    while (NextMarkupToken(m_messages[0].text, pos, token)) {
        if (token.isTag)
            ++tags;
        else
            shown += DecodeEntities(token.text);
    }
    EXPECT_EQ(tags, 0) << m_messages[0].text.toStdString();
    EXPECT_EQ(shown, name + "already exist in the list.");
}

TEST_F(WindowFilesTest, OpenedFilesRefuseDuplicatesAsTheDialogDoes) {
    CreateWindow();
    m_view->OpenFiles({"/talks/a.odp", "/talks/b.odp", "/TALKS/A.odp"});
    EXPECT_EQ(Rows(), QStringList({"/talks/a.odp", "/talks/b.odp"}));
    ASSERT_EQ(m_messages.size(), 1u);
    EXPECT_EQ(m_messages[0].text, "/TALKS/A.odpalready exist in the list.");
    EXPECT_TRUE(m_view->RepairButton()->isEnabled());
    EXPECT_EQ(m_view->PictureBox()->State(), PB_SELECT_TO_REPAIR);
    // While a job runs the working folders stay and the rows are only added.
    ASSERT_TRUE(QDir().mkpath(WorkingRoot() + "/a.odp0"));
    m_frame->SetProcessRunning(1);
    m_view->SetSelectEnabled(false);
    m_view->OpenFiles({"/talks/c.odp", "/talks/b.odp"});
    m_frame->SetProcessRunning(0);
    EXPECT_EQ(Rows(), QStringList({"/talks/a.odp", "/talks/b.odp", "/talks/c.odp"}));
    EXPECT_EQ(m_messages.size(), 2u);
    EXPECT_TRUE(QFileInfo::exists(WorkingRoot() + "/a.odp0"));
}

class PreviewChoiceTest : public WindowTest {
protected:
    // One listed package, repaired with the given members.
    void Repaired(const std::vector<std::pair<QByteArray, QByteArray>>& members) {
        SelectFiles({WritePackage("shown.odp", members)});
        ASSERT_TRUE(RunJob([this] { m_view->OnRepairFiles(); }));
        ASSERT_EQ(m_view->FileModel()->ItemData(0), 1);
    }
};

TEST_F(PreviewChoiceTest, NotRepairedYet) {
    CreateWindow();
    SelectFiles({Tmp("never.odp")});
    EXPECT_EQ(m_view->OnShowPreview(0), 0);
    EXPECT_EQ(m_view->PictureBox()->State(), PB_NOT_REPAIRED);
    EXPECT_EQ(m_view->OnShowPreview(-1), 1);
}

TEST_F(PreviewChoiceTest, ThumbnailIsPreferred) {
    CreateWindow();
    Repaired({{"content.xml", "<x/>"},
              {"Pictures/1.png", PngOf(Qt::blue)},
              {"Thumbnails/thumbnail.png", PngOf(Qt::red)}});
    EXPECT_EQ(m_view->OnShowPreview(0), 1);
    EXPECT_EQ(m_view->PictureBox()->State(), PB_PICTURE);
    ASSERT_TRUE(m_view->PictureBox()->HasPicture());
    EXPECT_EQ(CentreColor(m_view->PictureBox()), QColor(Qt::red));
}

TEST_F(PreviewChoiceTest, FirstPictureInASubFolderWithUpperCaseExtension) {
    CreateWindow();
    Repaired({{"content.xml", "<x/>"}, {"Pictures/a.PNG", PngOf(Qt::green)}});
    EXPECT_EQ(m_view->OnShowPreview(0), 1);
    ASSERT_TRUE(m_view->PictureBox()->HasPicture());
    EXPECT_EQ(CentreColor(m_view->PictureBox()), QColor(Qt::green));
}

TEST_F(PreviewChoiceTest, NoPicture) {
    CreateWindow();
    Repaired({{"content.xml", "<x/>"}, {"styles.xml", "<y/>"}, {"picture", "not one"}});
    EXPECT_EQ(m_view->OnShowPreview(0), 0);
    EXPECT_EQ(m_view->PictureBox()->State(), PB_NO_IMAGE);
    EXPECT_FALSE(m_view->PictureBox()->HasPicture());
}

TEST_F(PreviewChoiceTest, ACutThumbnailGivesTheNextPicture) {
    CreateWindow();
    const QByteArray red = PngOf(Qt::red, 64), green = PngOf(Qt::green, 64);
    // A thumbnail and a first picture cut short, as a damaged package leaves them.
    Repaired({{"content.xml", "<x/>"},
              {"Pictures/a.png", green.left(green.size() / 2)},
              {"Pictures/b.png", PngOf(Qt::blue)},
              {"Thumbnails/thumbnail.png", red.left(red.size() / 2)}});
    EXPECT_EQ(m_view->OnShowPreview(0), 1);
    EXPECT_EQ(m_view->PictureBox()->State(), PB_PICTURE);
    ASSERT_TRUE(m_view->PictureBox()->HasPicture());
    EXPECT_EQ(CentreColor(m_view->PictureBox()), QColor(Qt::blue));
}

TEST_F(PreviewChoiceTest, NoImageOnlyWhenNoCandidateDecodes) {
    CreateWindow();
    Repaired({{"content.xml", "<x/>"},
              {"Pictures/a.png", PngOf(Qt::green).left(30)},
              {"Pictures/b.jpg", "not a picture at all"},
              {"Thumbnails/thumbnail.png", PngOf(Qt::red).left(30)}});
    EXPECT_EQ(m_view->OnShowPreview(0), 0);
    EXPECT_EQ(m_view->PictureBox()->State(), PB_NO_IMAGE);
    EXPECT_FALSE(m_view->PictureBox()->HasPicture());
    EXPECT_FALSE(m_view->PictureBox()->HasUndecodablePicture()) << "the message shows";
}

TEST_F(PreviewChoiceTest, ClickingARowShowsItsPreview) {
    CreateWindow();
    Repaired({{"content.xml", "<x/>"}, {"Thumbnails/thumbnail.png", PngOf(Qt::red)}});
    EXPECT_EQ(m_view->PictureBox()->State(), PB_SELECT_TO_PREVIEW);
    CKeldListCtrl* list = m_view->FileList();
    const QRect row = list->visualRect(m_view->FileModel()->index(0, 0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, row.center());
    EXPECT_EQ(m_view->PictureBox()->State(), PB_PICTURE);
    EXPECT_TRUE(m_view->PictureBox()->HasPicture());
}

}  // namespace
