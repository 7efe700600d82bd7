// Where the controls of the main view go, measured on the real window.

#include "app/view/view_layout.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QStatusBar>
#include <QTextEdit>

#include "app/controls/est_progress_ctrl.h"
#include "app/controls/keld_list_ctrl.h"
#include "app/controls/picture_box.h"
#include "app/controls/prompt_edit.h"
#include "app/controls/status_pane.h"
#include "app/main_frame.h"
#include "app/view/ravel_view.h"
#include "window_fixture.h"

namespace {

// One named expectation: the label used to find the control in Actual and to tag a failure, and
// the rectangle its geometry must equal.
struct Expected {
    const char* what;
    QRect rect;
};

// Short alias so the tables read as left, top, right, bottom edges, as RectFromEdges takes them,
// rather than as position and size.
QRect E(int l, int t, int r, int b) {
    return RectFromEdges(l, t, r, b);
}

// Tests that look a control up by its label with Actual and compare its geometry() against an edge
// rectangle, on a window built by the WindowTest fixture's CreateWindow.
class ViewLayoutTest : public WindowTest {
protected:
    // Rectangles in a 1000 x 700 frame that no progress row moves: the list, buttons and
    // destination row across the top, and the Stop, Exit and hint controls at the bottom. The log
    // pane is left out because its bottom edge depends on which progress rows are shown.
    std::vector<Expected> IdleRects() const {
        return {{"file list", E(10, 113, 780, 375)},
                {"preview box", E(790, 113, 990, 375)},
                {"Select files", E(10, 80, 110, 108)},
                {"Remove files", E(115, 80, 215, 108)},
                {"Repair files", E(220, 80, 320, 108)},
                {"preview label", E(790, 95, 880, 111)},
                {"destination label", E(10, 380, 300, 406)},
                {"destination edit", E(305, 382, 720, 404)},
                {"browse", E(725, 380, 775, 406)},
                {"Save", E(780, 380, 850, 406)},
                {"Extract Media", E(855, 380, 990, 406)},
                {"Stop", E(870, 660, 930, 690)},
                {"Exit", E(935, 660, 990, 690)},
                {"hint pane", E(75, 650, 385, 695)}};
    }

    // Each label matches at most one of the if tests, so the order of the tests does not matter.
    // An unknown or misspelt label leaves w null and yields an empty QRect, so a typo fails the
    // comparison instead of crashing.
    QRect Actual(const char* what) const {
        const std::string name = what;
        QWidget* w = nullptr;
        if (name == "file list") w = m_view->FileList();
        if (name == "preview box") w = m_view->PictureBox();
        if (name == "Select files") w = m_view->SelectButton();
        if (name == "Remove files") w = m_view->RemoveButton();
        if (name == "Repair files") w = m_view->RepairButton();
        if (name == "preview label") w = m_view->PreviewLabel();
        if (name == "destination label") w = m_view->DestinationLabel();
        if (name == "destination edit") w = m_view->DestinationEdit();
        if (name == "browse") w = m_view->BrowseButton();
        if (name == "Save") w = m_view->SaveButton();
        if (name == "Extract Media") w = m_view->ExtractMediaBox();
        if (name == "Stop") w = m_view->StopButton();
        if (name == "Exit") w = m_view->ExitButton();
        if (name == "hint pane") w = m_view->HintPane();
        if (name == "log pane") w = m_view->LogPane();
        if (name == "file progress label") w = m_view->FileProgressLabel();
        if (name == "file progress bar") w = m_view->FileProgressBar();
        if (name == "total progress label") w = m_view->TotalProgressLabel();
        if (name == "total progress bar") w = m_view->TotalProgressBar();
        return w ? w->geometry() : QRect();
    }

    void ExpectAll(const std::vector<Expected>& expected) {
        // Streaming e.what after the comparison makes a failing line name the control, because the
        // loop alone does not show which entry failed.
        for (const Expected& e : expected) EXPECT_EQ(Actual(e.what), e.rect) << e.what;
    }
};

// The resting layout: with both progress rows hidden the log pane reaches down to 630, just above
// the footer controls that start at 650.
TEST_F(ViewLayoutTest, IdleLayoutAt1000x700) {
    CreateWindow(QSize(1000, 700));
    ExpectAll(IdleRects());
    EXPECT_EQ(Actual("log pane"), E(10, 411, 990, 630));
    EXPECT_TRUE(m_view->FileProgressLabel()->isHidden());
    EXPECT_TRUE(m_view->TotalProgressBar()->isHidden());
}

// Adding one pixel of height leaves the top band where it is. The log, Stop and hint pane bottoms
// each gain exactly one pixel, from 630 to 631, 690 to 691 and 695 to 696.
TEST_F(ViewLayoutTest, OddHeightRoundsTheMiddleBandDown) {
    CreateWindow(QSize(1000, 701));
    EXPECT_EQ(Actual("file list"), E(10, 113, 780, 375));
    EXPECT_EQ(Actual("preview box"), E(790, 113, 990, 375));
    EXPECT_EQ(Actual("destination edit"), E(305, 382, 720, 404));
    EXPECT_EQ(Actual("log pane"), E(10, 411, 990, 631));
    EXPECT_EQ(Actual("Stop"), E(870, 661, 930, 691));
    EXPECT_EQ(Actual("hint pane"), E(75, 651, 385, 696));
}

// Showing both progress rows pulls the log bottom up from 630 to 595, a loss of 35 pixels. The
// rows start at 600 and 623, 23 apart. Each is an 18-pixel label and a 13-pixel bar, followed by a
// 5-pixel gap.
TEST_F(ViewLayoutTest, RepairRowsShortenTheLogAndGoAgain) {
    CreateWindow(QSize(1000, 700));
    m_view->ShowProgressGroup(kShowNormal);
    m_view->RelayoutView();
    ExpectAll(IdleRects());
    EXPECT_EQ(Actual("log pane"), E(10, 411, 990, 595));
    EXPECT_EQ(Actual("file progress label"), E(10, 600, 160, 618));
    EXPECT_EQ(Actual("file progress bar"), E(165, 600, 990, 613));
    EXPECT_EQ(Actual("total progress label"), E(10, 623, 160, 641));
    EXPECT_EQ(Actual("total progress bar"), E(165, 623, 990, 636));
    EXPECT_FALSE(m_view->FileProgressBar()->isHidden());

    // Hiding the group and laying out again must give the log back its full 630 bottom, so the
    // shortening does not stick.
    m_view->ShowProgressGroup(kShowHide);
    m_view->RelayoutView();
    EXPECT_EQ(Actual("log pane"), E(10, 411, 990, 630));
}

// Two small frames, each in three row states, check that the log still shows three lines, the list
// stays at its minimum height, and nothing overlaps the log.
TEST_F(ViewLayoutTest, TheLogKeepsAFewLinesInASmallWindow) {
    CreateWindow(QSize(1000, 700));
    // The smallest frame, and a 1600 x 1000 screen at 200 % (800 x 500 less
    // the title bar), each during a repair, a save and at rest.
    for (const QSize frame : {QSize(650, 450), QSize(800, 470)}) {
        m_frame->resize(frame);
        for (int rows = 0; rows < 3; ++rows) {
            // rows 0 hides both progress rows, rows 1 shows both, and rows 2 hides the group and
            // then shows only the total row.
            m_view->ShowProgressGroup(rows == 1 ? kShowNormal : kShowHide);
            if (rows == 2) m_view->ShowTotalProgressOnly(kShow);
            m_view->RelayoutView();
            // Handles pending events before the viewport height is read, so the reading comes
            // after the relayout.
            QApplication::processEvents();
            QTextEdit* log = m_view->LogPane();
            // The line height comes from the document's default font, the font the log's text is
            // drawn in.
            const int line = QFontMetrics(log->document()->defaultFont()).lineSpacing();
            // The failure message gives the frame size, row state, view height and viewport
            // height, so a failing case can be told apart.
            EXPECT_GE(log->viewport()->height(), 3 * line)
                << frame.width() << "x" << frame.height() << " rows " << rows << " view "
                << m_view->height() << ": " << log->viewport()->height();
            // The list keeps its header and a row; nothing overlaps the log.
            EXPECT_GE(m_view->FileList()->height(), kMinFileListHeight);
            EXPECT_LT(m_view->DestinationEdit()->geometry().bottom(), log->geometry().top());
            // The control just under the log is the Exit button at rest. In states 1 and 2 it is
            // the total progress label, which both of those states show.
            const QWidget* below = rows == 0 ? m_view->ExitButton()
                                             : static_cast<QWidget*>(m_view->TotalProgressLabel());
            EXPECT_LT(log->geometry().bottom(), below->geometry().top());
        }
    }
    // Turns the total-only row off again at the end, after the last pass left it shown.
    m_view->ShowTotalProgressOnly(kShowHide);
}

TEST_F(ViewLayoutTest, SaveRowShowsTheTotalBarOnly) {
    CreateWindow(QSize(1000, 700));
    m_view->ShowTotalProgressOnly(kShow);
    m_view->RelayoutView();
    // The save row alone takes 20 pixels from the log, whose bottom moves from 630 to 610. The
    // total row sits at 615, one 18-pixel row lower than in the repair layout.
    EXPECT_EQ(Actual("log pane"), E(10, 411, 990, 610));
    EXPECT_EQ(Actual("total progress label"), E(10, 615, 160, 633));
    EXPECT_EQ(Actual("total progress bar"), E(165, 615, 990, 628));
    EXPECT_TRUE(m_view->FileProgressLabel()->isHidden());
    EXPECT_TRUE(m_view->FileProgressBar()->isHidden());
    // At 701 the rows move with the bottom.
    ResizeView(QSize(1000, 701));
    EXPECT_EQ(Actual("log pane"), E(10, 411, 990, 611));
    EXPECT_EQ(Actual("total progress bar"), E(165, 616, 990, 629));
}

TEST_F(ViewLayoutTest, BandsAndYellowLabels) {
    CreateWindow(QSize(1000, 700));
    // Grabs the whole view into an image so single pixels can be compared with the background
    // colour.
    const QImage image = m_view->grab().toImage();
    const QColor yellow = kViewBackgroundColor;
    // The middle band is yellow between the header (72 high) and the footer (60 high).
    EXPECT_EQ(image.pixelColor(5, 72), yellow);
    // Row 639 is the last row above the footer, which starts at 640 in a 700-high view with a
    // 60-high footer. Row 72 is the first row below the header.
    EXPECT_EQ(image.pixelColor(5, 639), yellow);
    // The header and footer pictures at their natural size in the corners.
    const QImage header(":/bitmap/316.png"), footer(":/bitmap/311.png");
    ASSERT_FALSE(header.isNull());
    ASSERT_FALSE(footer.isNull());
    // The header is drawn at the view's top-left corner, so view and picture coordinates match one
    // to one.
    for (QPoint at : {QPoint(5, 5), QPoint(200, 36), QPoint(390, 70)})
        EXPECT_EQ(image.pixelColor(at), header.pixelColor(at)) << at.x() << "," << at.y();
    // The footer picture starts at row 640, so each point is shifted down by 640 in the view and
    // read unshifted from the picture.
    for (QPoint at : {QPoint(5, 5), QPoint(32, 31), QPoint(60, 58)})
        EXPECT_EQ(image.pixelColor(at + QPoint(0, 640)), footer.pixelColor(at))
            << at.x() << "," << at.y();
    // Labels and the check box sit on the same yellow, not on a dialog grey.
    const QImage label = m_view->DestinationLabel()->grab().toImage();
    // Reads the pixel two in from the right edge on the label's second row, to see which
    // background the label paints.
    EXPECT_EQ(label.pixelColor(label.width() - 2, 1), yellow);
    const QImage check = m_view->ExtractMediaBox()->grab().toImage();
    EXPECT_EQ(check.pixelColor(check.width() - 2, 1), yellow);
    const QImage preview = m_view->PreviewLabel()->grab().toImage();
    EXPECT_EQ(preview.pixelColor(preview.width() - 2, 1), yellow);
}

TEST_F(ViewLayoutTest, StartUpState) {
    CreateWindow();
    EXPECT_TRUE(m_view->SelectButton()->isEnabled());
    EXPECT_TRUE(m_view->IsSelectEnabled());
    for (QWidget* off : std::initializer_list<QWidget*>{
             m_view->RemoveButton(), m_view->RepairButton(), m_view->SaveButton(),
             m_view->BrowseButton(), m_view->ExtractMediaBox(), m_view->DestinationEdit()})
        EXPECT_FALSE(off->isEnabled()) << off->objectName().toStdString();
    EXPECT_TRUE(m_view->StopButton()->isHidden());
    EXPECT_TRUE(m_view->ExtractMediaBox()->isChecked());
    EXPECT_TRUE(m_view->DestinationEdit()->IsPromptShown());
    EXPECT_EQ(m_view->DestinationEdit()->PromptText(),
              "<Please enter valid path to save repaired impress file(s)> ");
    EXPECT_EQ(m_view->DestinationEdit()->PromptColor(), QColor(158, 158, 158));
    EXPECT_EQ(m_view->LogPane()->toPlainText(),
              "Click Select files to select .odp file(s) to repair....");
    EXPECT_EQ(m_view->PictureBox()->State(), PB_NO_FILES);
    EXPECT_EQ(m_view->FileList()->model()->headerData(0, Qt::Horizontal).toString(), "File Name");

    // The hint's bold words are exactly the ranges given for it.
    QTextEdit* hint = m_view->HintPane();
    EXPECT_EQ(hint->toPlainText(),
              "Click Select files to select .odp file(s) to repair.\n"
              "Click Repair files to see the preview of the .odp file(s).");
    QString bold;
    QTextCursor cursor(hint->document());
    // QTextCursor::charFormat gives the format of the character before the cursor, so setting the
    // cursor to pos + 1 reads the character at pos. The loop builds one B or dot for each
    // character.
    for (int pos = 0; pos < hint->toPlainText().size(); ++pos) {
        cursor.setPosition(pos + 1);
        bold += cursor.charFormat().fontWeight() >= QFont::Bold ? 'B' : '.';
    }
    QString expected(hint->toPlainText().size(), '.');
    // Ranges are half-open. {6, 18} marks the twelve characters from index 6, which is "Select
    // files" after the six characters of "Click ".
    for (auto [start, end] : {std::pair{6, 18}, {29, 33}, {59, 72}, {99, 103}})
        for (int i = start; i < end; ++i) expected[i] = 'B';
    EXPECT_EQ(bold, expected);

    // Texts, images and tooltips of the buttons.
    EXPECT_EQ(m_view->SaveButton()->text(), "Save...");
    EXPECT_EQ(m_view->SaveButton()->toolTip(), "Save file(s)");
    EXPECT_EQ(m_view->BrowseButton()->text(), "...");
    EXPECT_EQ(m_view->BrowseButton()->toolTip(), "Browse folder");
    EXPECT_FALSE(m_view->RepairButton()->icon().isNull());
}

TEST_F(ViewLayoutTest, AnEarlierWorkingRootIsRemovedAtStart) {
    // Leaves a working root from an earlier run, with a package folder holding an empty picture
    // file, before the window is created.
    ASSERT_TRUE(QDir().mkpath(m_tmp->WorkingRoot() + "/old.odp0/Pictures"));
    QFile leftover(m_tmp->WorkingRoot() + "/old.odp0/Pictures/a.png");
    ASSERT_TRUE(leftover.open(QIODevice::WriteOnly));
    leftover.close();
    CreateWindow();
    EXPECT_FALSE(QFileInfo::exists(m_tmp->WorkingRoot()));
    // The box was cleared before the folders went: no message shows.
    EXPECT_EQ(m_view->PictureBox()->State(), PB_PICTURE);
}

TEST_F(ViewLayoutTest, HoverTextsReachStatusPaneZero) {
    CreateWindow();
    SelectFiles({Tmp("one.odp")});  // enables Repair files
    auto move = [this](QWidget* target, QPoint at) {
        // The static counter is shared by every call of the lambda, so each synthetic move gets a
        // later timestamp than the one before it.
        static ulong stamp = 1000;
        QMouseEvent event(QEvent::MouseMove, at, target->mapToGlobal(at), Qt::NoButton,
                          Qt::NoButton, Qt::NoModifier);
        event.setTimestamp(++stamp);
        QApplication::sendEvent(target, &event);
    };
    move(m_view->RepairButton(), QPoint(50, 10));
    EXPECT_EQ(m_frame->PaneText(), "Repair files");
    move(m_view, QPoint(500, 40));
    EXPECT_EQ(m_frame->PaneText(), "");
    move(m_view->DestinationLabel(), QPoint(5, 5));
    EXPECT_EQ(m_frame->PaneText(), "Please select location to save repaired file(s):");
    // A disabled control takes no mouse input: the view's empty text shows.
    move(m_view->SaveButton(), QPoint(5, 5));
    EXPECT_EQ(m_frame->PaneText(), "");
    // Over a row the list's own text wins: the row's full path.
    QWidget* rows = m_view->FileList()->viewport();
    // visualRect is in viewport coordinates, so the move is sent to the viewport, not to the list
    // itself.
    const QRect first = m_view->FileList()->visualRect(m_view->FileList()->model()->index(0, 0));
    move(rows, first.center());
    EXPECT_EQ(m_frame->PaneText(), Tmp("one.odp"));
}

TEST_F(ViewLayoutTest, StatusPaneStaysOneLineOverALongLog) {
    CreateWindow();
    QString log;
    // Twelve lines ending in \r\n make the log far longer than the single line the status pane can
    // show.
    for (int i = 0; i < 12; ++i) log += QString("/talks/deck-%1.odp file is open....\r\n").arg(i);
    m_view->SetLogText(log);
    QStatusBar* bar = m_frame->statusBar();
    // The bar height, view size and two control rectangles are taken before the hover, so the
    // checks below can show that the long text moved nothing.
    const int barHeight = bar->height();
    const QRect stop = m_view->StopButton()->geometry();
    const QRect list = m_view->FileList()->geometry();
    const QSize viewSize = m_view->size();

    QWidget* pane = m_view->LogPane()->viewport();
    // The point (40, 20) lies inside the log's viewport, near its first lines of text.
    QMouseEvent event(QEvent::MouseMove, QPointF(40, 20), pane->mapToGlobal(QPointF(40, 20)),
                      Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    event.setTimestamp(424242);
    QApplication::sendEvent(pane, &event);
    QApplication::processEvents();

    // The log's first 259 characters, its line breaks turned to blanks.
    QString expected = m_view->LogPane()->toPlainText().left(259);
    expected.replace('\n', ' ');
    EXPECT_EQ(m_frame->PaneText(), expected);
    auto* pane0 = m_frame->findChild<CStatusPane*>("statusPane0");
    ASSERT_NE(pane0, nullptr);
    EXPECT_FALSE(pane0->ShownText().contains('\n'));
    EXPECT_TRUE(pane0->ShownText().endsWith(QChar(0x2026))) << "cut to the pane with an ellipsis";
    EXPECT_EQ(pane0->toolTip(), expected);
    // A pane that wrapped to a second line would be taller than one line of its font plus 4
    // pixels.
    EXPECT_LE(pane0->height(), pane0->fontMetrics().height() + 4);
    // Nothing above the status bar moved.
    EXPECT_EQ(bar->height(), barHeight);
    EXPECT_EQ(m_view->size(), viewSize);
    EXPECT_EQ(m_view->StopButton()->geometry(), stop);
    EXPECT_EQ(m_view->FileList()->geometry(), list);
}

}  // namespace
