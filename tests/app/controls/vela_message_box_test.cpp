// The general message box: remembered answers, countdowns, footer, Help and
// Report, custom buttons and the placement of its parts.

#include "htmlbox/vela_message_box.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QCheckBox>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include "htmlbox/message_call.h"
#include "htmlbox/vela_box_logic.h"
#include "htmlbox/vela_box_paint.h"
#include "message_box_support.h"

namespace {

// Builds a record the way ShowHtmlMessage does, with the Pelmark caption, then adds VMB_SILENT to
// the style.
VelaMessageBoxParams Record(unsigned style, const Markup& text = "Go on?") {
    VelaMessageBoxParams p = HtmlMessageParams(nullptr, text, "Pelmark", static_cast<int>(style));
    p.style |= VMB_SILENT;
    return p;
}

// Each case points the per-user INI settings at a fresh temporary directory, so remembered answers
// start empty and real settings stay untouched.
class VelaBoxTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_dir.path());
    }
    QTemporaryDir m_dir;
};

TEST_F(VelaBoxTest, CheckedAnswerIsRememberedAndReturnedWithoutABoxUntilForgotten) {
    // 0x40 is one OK button. With VMB_SHOW_CHECK and VMB_CHECK_INITIAL the box opens with its
    // check box ticked and the built-in label.
    VelaMessageBoxParams p = Record(0x40 | VMB_SHOW_CHECK | VMB_CHECK_INITIAL);
    p.memoryPrefix = "Msg";
    p.memoryNumber = 5;
    QString label;
    bool checked = false;
    WhenBoxShows([&](CVelaMessageBoxTemplate* box) {
        ASSERT_NE(box->CheckBox(), nullptr);
        checked = box->CheckBox()->isChecked();
        label = box->CheckLabel()->text();
        QTest::mouseClick(box->Button(IDOK), Qt::LeftButton);
    });
    // Clicking OK while ticked returns 0x02000001 rather than the plain 1, and that same value is
    // stored under Msg5.
    EXPECT_EQ(RunVelaMessageBox(p), 0x02000001);
    EXPECT_TRUE(checked);
    EXPECT_EQ(label, "Do not show again");
    EXPECT_EQ(ReadRememberedAnswer(p), 0x02000001);

    // The next call answers at once: no box comes up.
    int boxesShown = 0;
    // The watcher is kept so it can be deleted afterwards; left alive, it would go on polling and
    // catch the next call's box.
    QTimer* watch = WhenBoxShows([&](CVelaMessageBoxTemplate* box) {
        ++boxesShown;
        box->OnCommand(IDOK);
    });
    EXPECT_EQ(RunVelaMessageBox(p), 0x02000001);
    // 50 ms of events gives the 10 ms poll several chances to find a box, so boxesShown staying 0
    // shows none was opened.
    QTest::qWait(50);
    EXPECT_EQ(boxesShown, 0);
    delete watch;

    // Removed from the settings: asked again, and unticked nothing is kept.
    {
        // The settings file is named after the program file and the value sits in the
        // VelaMessageBox group. Removing that key is what makes the next call ask again.
        QSettings settings(QSettings::IniFormat, QSettings::UserScope,
                           QFileInfo(QCoreApplication::applicationFilePath()).fileName());
        ASSERT_TRUE(settings.contains("VelaMessageBox/Msg5"));
        settings.remove("VelaMessageBox/Msg5");
    }
    WhenBoxShows([&](CVelaMessageBoxTemplate* box) {
        ++boxesShown;
        box->CheckBox()->setChecked(false);
        QTest::mouseClick(box->Button(IDOK), Qt::LeftButton);
    });
    // Unticked, OK returns the plain 1 and nothing is written, so the stored value reads 0.
    EXPECT_EQ(RunVelaMessageBox(p), 1);
    EXPECT_EQ(boxesShown, 1);
    EXPECT_EQ(ReadRememberedAnswer(p), 0);
}

TEST_F(VelaBoxTest, CheckedWithoutTheInitialBitGivesThePlainIdAndTheLabelCanBeOwn) {
    // Without VMB_CHECK_INITIAL the box starts unticked. Ticked by hand, No gives the plain 7 and
    // stores 7, and checkText replaces the built-in label.
    VelaMessageBoxParams p = Record(0x24 | VMB_SHOW_CHECK);
    p.memoryPrefix = "Ask";
    p.checkText = "Always do this";
    QString label;
    WhenBoxShows([&](CVelaMessageBoxTemplate* box) {
        label = box->CheckLabel()->text();
        box->CheckBox()->setChecked(true);
        QTest::mouseClick(box->Button(IDNO), Qt::LeftButton);
    });
    EXPECT_EQ(RunVelaMessageBox(p), 7);
    EXPECT_EQ(label, "Always do this");
    EXPECT_EQ(ReadRememberedAnswer(p), 7);
}

TEST_F(VelaBoxTest, TimeoutCountsDownOnTheDefaultButtonAndPressesIt) {
    // ManualTicks must outlive the box, since it installs the factory that hands the box a
    // ManualTicker. last points at that ticker only while the box exists.
    ManualTicks ticks;
    VelaMessageBoxParams p = Record(0x40);
    p.timeout = 3;
    std::vector<QString> captions;
    WhenBoxShows([&](CVelaMessageBoxTemplate* box) {
        // The timeout runs a 1000 ms beat that is already started by the time the box shows.
        EXPECT_EQ(ticks.last->period, 1000);
        EXPECT_TRUE(ticks.last->running);
        // Each tick lowers the count in the default button's caption, from OK = 3 to OK = 1. The
        // third tick reaches zero and presses OK, which ends the loop.
        captions.push_back(box->Button(IDOK)->text());
        ticks.last->Tick();
        captions.push_back(box->Button(IDOK)->text());
        ticks.last->Tick();
        captions.push_back(box->Button(IDOK)->text());
        ticks.last->Tick();  // presses OK
    });
    EXPECT_EQ(RunVelaMessageBox(p), 1);
    EXPECT_EQ(captions, (std::vector<QString>{"OK = 3", "OK = 2", "OK = 1"}));
    // The ticker was owned by the box and is gone now; its shared state shows it had been stopped.
    EXPECT_FALSE(ticks.lastState->running);
}

TEST_F(VelaBoxTest, TimeoutPressesTheChosenDefaultNotTheFirst) {
    ManualTicks ticks;
    // 0x124 is Yes and No with default index 1. The countdown is written on No, and the single
    // tick answers 7, not the first button's 6.
    VelaMessageBoxParams p = Record(0x124);  // Yes, No; No is the default
    p.timeout = 1;
    QString caption;
    WhenBoxShows([&](CVelaMessageBoxTemplate* box) {
        caption = box->Button(IDNO)->text();
        ticks.last->Tick();
    });
    EXPECT_EQ(RunVelaMessageBox(p), 7);
    EXPECT_EQ(caption, "No = 1");
}

// 0x41 is OK and Cancel. With a disable time and countdownInTitle, the count goes in the title.
// Every button, the close button and Escape stay dead until the count ends.
TEST_F(VelaBoxTest, DisableTimeInTheTitleDisablesEveryButtonAndCountsDown) {
    ManualTicks ticks;
    VelaMessageBoxParams p = Record(0x41);  // OK, Cancel
    p.disableTime = 3;
    p.countdownInTitle = 1;
    std::vector<QString> titles;
    bool okEnabled = true, cancelEnabled = true, closeEnabled = true;
    bool okAfter = false, cancelAfter = false, closeAfter = false, escapeIgnored = false;
    QString titleAfter;
    WhenBoxShows([&](CVelaMessageBoxTemplate* box) {
        titles.push_back(box->windowTitle());
        okEnabled = box->Button(IDOK)->isEnabled();
        cancelEnabled = box->Button(IDCANCEL)->isEnabled();
        closeEnabled = box->CloseEnabled();
        // Escape during the count leaves the box open, which escapeIgnored records.
        QTest::keyClick(box, Qt::Key_Escape);
        escapeIgnored = box->isVisible();
        ticks.last->Tick();
        titles.push_back(box->windowTitle());
        ticks.last->Tick();
        titles.push_back(box->windowTitle());
        ticks.last->Tick();
        // After the third tick the title is the bare caption again. OK is enabled and default,
        // Cancel and the close button work, and nothing has been pressed.
        titleAfter = box->windowTitle();
        okAfter = box->Button(IDOK)->isEnabled() && box->Button(IDOK)->isDefault();
        cancelAfter = box->Button(IDCANCEL)->isEnabled();
        closeAfter = box->CloseEnabled();
        QTest::mouseClick(box->Button(IDCANCEL), Qt::LeftButton);
        // A Cancel left disabled must fail the test, not hang it.
        if (box->isVisible()) box->done(-1);
    });
    EXPECT_EQ(RunVelaMessageBox(p), 2);
    // The title count reads 3, 2, 1 through the countdown-title format, unchanged in wording at 1.
    EXPECT_EQ(titles, (std::vector<QString>{"Pelmark (3 seconds remaining)",
                                            "Pelmark (2 seconds remaining)",
                                            "Pelmark (1 seconds remaining)"}));
    EXPECT_FALSE(okEnabled);
    EXPECT_FALSE(cancelEnabled);
    EXPECT_FALSE(closeEnabled);
    EXPECT_TRUE(escapeIgnored);
    EXPECT_EQ(titleAfter, "Pelmark");
    EXPECT_TRUE(okAfter);
    EXPECT_TRUE(cancelAfter);
    EXPECT_TRUE(closeAfter);
    EXPECT_FALSE(ticks.lastState->running);
}

// A box that offers no way out (Yes and No) keeps its close button away after
// the disable time, too.
TEST_F(VelaBoxTest, CloseStaysGoneAfterTheDisableTimeWhenEscapeIsNotAllowed) {
    // Yes and No have no Escape rule. When the two-tick disable time ends, the close button stays
    // disabled, the window has no close hint, and Escape still leaves the box open.
    // OnCommand(IDNO) ends it.
    ManualTicks ticks;
    VelaMessageBoxParams p = Record(0x24);  // Yes, No
    p.disableTime = 2;
    p.countdownInTitle = 1;
    bool closeDuring = true, closeAfter = true, hintAfter = true, openAfterEscape = false;
    WhenBoxShows([&](CVelaMessageBoxTemplate* box) {
        closeDuring = box->CloseEnabled();
        ticks.last->Tick();
        ticks.last->Tick();
        closeAfter = box->CloseEnabled();
        hintAfter = box->windowFlags().testFlag(Qt::WindowCloseButtonHint);
        QTest::keyClick(box, Qt::Key_Escape);
        openAfterEscape = box->isVisible();
        box->OnCommand(IDNO);
    });
    EXPECT_EQ(RunVelaMessageBox(p), IDNO);
    EXPECT_FALSE(closeDuring);
    EXPECT_FALSE(closeAfter);
    EXPECT_FALSE(hintAfter);
    EXPECT_TRUE(openAfterEscape);
}

// A disabled Cancel that is the default counts down with the close button
// greyed: Escape does not answer Cancel while Cancel itself cannot be pressed.
TEST_F(VelaBoxTest, CloseIsGreyedWhileADisabledCancelDefaultCountsDown) {
    ManualTicks ticks;
    // 0x141 is OK and Cancel, with Cancel the default. The countdown goes on the disabled default;
    // while Cancel cannot be pressed, the close button is greyed and Escape does nothing.
    VelaMessageBoxParams p = Record(0x141);  // OK, Cancel; Cancel the default
    p.disableTime = 2;
    bool closeDuring = true, openAfterEscape = false, cancelDuring = true, closeAfter = false;
    WhenBoxShows([&](CVelaMessageBoxTemplate* box) {
        closeDuring = box->CloseEnabled();
        cancelDuring = box->Button(IDCANCEL)->isEnabled();
        QTest::keyClick(box, Qt::Key_Escape);
        openAfterEscape = box->isVisible();
        ticks.last->Tick();
        ticks.last->Tick();
        closeAfter = box->CloseEnabled();
        // After two ticks Escape can answer Cancel. done(-1) runs only if the box is still open,
        // so a failure shows up as the answer -1 instead of a hang.
        if (box->isVisible()) QTest::keyClick(box, Qt::Key_Escape);
        if (box->isVisible()) box->done(-1);
    });
    EXPECT_EQ(RunVelaMessageBox(p), IDCANCEL);
    EXPECT_FALSE(closeDuring);
    EXPECT_FALSE(cancelDuring);
    EXPECT_TRUE(openAfterEscape);
    EXPECT_TRUE(closeAfter);
}

TEST_F(VelaBoxTest, DisableTimeOnTheButtonKeepsTheOthersUsable) {
    ManualTicks ticks;
    // Without countdownInTitle only the default OK is disabled and carries the count; Cancel stays
    // usable throughout.
    VelaMessageBoxParams p = Record(0x41);
    p.disableTime = 2;
    std::vector<QString> captions;
    bool okEnabled = true, cancelEnabled = false, okAfter = false;
    WhenBoxShows([&](CVelaMessageBoxTemplate* box) {
        captions.push_back(box->Button(IDOK)->text());
        okEnabled = box->Button(IDOK)->isEnabled();
        cancelEnabled = box->Button(IDCANCEL)->isEnabled();
        ticks.last->Tick();
        captions.push_back(box->Button(IDOK)->text());
        ticks.last->Tick();
        captions.push_back(box->Button(IDOK)->text());
        okAfter = box->Button(IDOK)->isEnabled() && box->Button(IDOK)->isDefault();
        // The countdown over, nothing is pressed by itself.
        ticks.last->Tick();
        QTest::mouseClick(box->Button(IDOK), Qt::LeftButton);
    });
    EXPECT_EQ(RunVelaMessageBox(p), 1);
    // The caption goes OK = 2, OK = 1 and back to OK at zero. The extra tick after the end presses
    // nothing, so the click decides the answer.
    EXPECT_EQ(captions, (std::vector<QString>{"OK = 2", "OK = 1", "OK"}));
    EXPECT_FALSE(okEnabled);
    EXPECT_TRUE(cancelEnabled);
    EXPECT_TRUE(okAfter);
}

TEST_F(VelaBoxTest, WithBothTheTimeoutSetsTheCountAndTheDisableTimeDecidesTheEnd) {
    // The count starts from the timeout; at 0 the buttons come back to life as
    // after a disable time, and nothing is pressed.
    for (const bool inTitle : {false, true}) {
        // Both caption placements are run, each with its own ManualTicks and record.
        SCOPED_TRACE(inTitle ? "countdown in the title" : "countdown on the button");
        ManualTicks ticks;
        VelaMessageBoxParams p = Record(0x41);  // OK, Cancel
        // With both set, the count starts from the timeout of 2, not the disable time of 5. At
        // zero the buttons come back as after a disable time, the box stays open and the beat has
        // stopped.
        p.timeout = 2;
        p.disableTime = 5;
        p.countdownInTitle = inTitle ? 1 : 0;
        std::vector<QString> shown;  // the title or the OK caption at each step
        bool okBefore = true, okAfter = false, openAfter = false, tickingAfter = true;
        WhenBoxShows([&](CVelaMessageBoxTemplate* box) {
            auto look = [&] {
                shown.push_back(inTitle ? box->windowTitle() : box->Button(IDOK)->text());
            };
            look();
            okBefore = box->Button(IDOK)->isEnabled();
            ticks.last->Tick();
            look();
            ticks.last->Tick();
            look();
            okAfter = box->Button(IDOK)->isEnabled() && box->Button(IDOK)->isDefault();
            openAfter = box->isVisible();
            // last is still valid here because the box has not closed yet.
            tickingAfter = ticks.last->running;
            // Closed by command: a click could meet a button left disabled.
            box->OnCommand(IDCANCEL);
        });
        EXPECT_EQ(RunVelaMessageBox(p), 2);
        if (inTitle) {
            EXPECT_EQ(shown, (std::vector<QString>{"Pelmark (2 seconds remaining)",
                                                   "Pelmark (1 seconds remaining)", "Pelmark"}));
        } else {
            EXPECT_EQ(shown, (std::vector<QString>{"OK = 2", "OK = 1", "OK"}));
        }
        EXPECT_FALSE(okBefore);
        EXPECT_TRUE(okAfter);
        EXPECT_TRUE(openAfter);
        EXPECT_FALSE(tickingAfter);
    }
}

TEST_F(VelaBoxTest, SeparatorLinesLeaveRoomForTheirTextAtEachAlignment) {
    // The separator is drawn into a 200 by 40 white image with the message box font, and w is the
    // width its caption needs.
    const QFont font = QApplication::font("QMessageBox");
    const QString text = "Section";
    const int w = QFontMetrics(font).horizontalAdvance(text);
    // The runs of the black line on its row, as [first, last] pairs. The
    // embossed text is grey and white, never black.
    auto runs = [&](unsigned align, const QString& caption) {
        QImage image(200, 40, QImage::Format_RGB32);
        image.fill(Qt::white);
        {
            QPainter painter(&image);
            VelaMessageBoxArea area;
            area.separatorStyle = 2;
            area.separatorAlign = align;
            DrawAreaSeparator(painter, QRect(0, 20, 200, 10), area, caption, font);
        }
        std::vector<std::pair<int, int>> found;
        for (int x = 0; x < image.width(); ++x) {
            // Neighbouring black pixels on row 20 join into one run, and a gap starts a new pair.
            if (image.pixelColor(x, 20) != QColor(Qt::black)) continue;
            if (!found.empty() && found.back().second == x - 1)
                found.back().second = x;
            else
                found.push_back({x, x});
        }
        // Nothing black off the line's row.
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; y != 20 && x < image.width(); ++x)
                EXPECT_NE(image.pixelColor(x, y), QColor(Qt::black)) << x << "," << y;
        return found;
    };
    using Runs = std::vector<std::pair<int, int>>;
    // Inset 5 on both sides: the line spans 5 to 194 of 200.
    EXPECT_EQ(runs(0, text), (Runs{{5 + w + 5, 194}}));
    // Alignment 1 puts the text against the right inset, and the line stops 5 before it; with w =
    // 40 it runs 5 to 149.
    EXPECT_EQ(runs(1, text), (Runs{{5, 195 - w - 5 - 1}}));
    // Alignment 2 centres the text in the 190 pixels between the insets. With w = 40 the text
    // starts at 80, leaving runs 5 to 74 and 125 to 194.
    const int textLeft = 5 + (190 - w) / 2;
    EXPECT_EQ(runs(2, text), (Runs{{5, textLeft - 5 - 1}, {textLeft + w + 5, 194}}));
    // No text to place: the whole line.
    EXPECT_EQ(runs(3, text), (Runs{{5, 194}}));
    EXPECT_EQ(runs(0, QString()), (Runs{{5, 194}}));
}

TEST_F(VelaBoxTest, SeparatorsRunUnderTheHeaderAndAboveTheButtonsAndTheFooter) {
    // The footer is opened by IDMORE, and the header, button and footer areas get style 2
    // separators. Column 8 should then be black only at the header's bottom, the top of the button
    // area and the top of the footer.
    VelaMessageBoxParams p = Record(0x40);
    p.headerHeight = 30;
    p.headerText = "Head";
    p.footerText = "Foot";
    for (VelaMessageBoxArea* area : {&p.headerArea, &p.buttonArea, &p.footerArea})
        area->separatorStyle = 2;
    // Constructed directly, the box lays itself out without an event loop, so geometry and grab
    // can be checked at once.
    CVelaMessageBoxTemplate box(p);
    box.OnCommand(IDMORE);
    ASSERT_TRUE(box.FooterShown());
    const QImage image = box.grab().toImage();
    std::vector<int> rows;
    for (int y = 0; y < image.height(); ++y)
        if (image.pixelColor(8, y) == QColor(Qt::black)) rows.push_back(y);
    const int buttons = box.HeaderHeight() + box.MessageHeight();
    EXPECT_EQ(rows,
              (std::vector<int>{box.HeaderHeight(), buttons, buttons + box.ButtonAreaHeight()}));
}

// The expected position centres the box in the rectangle given, using integer halves; for a window
// that is its frame, decoration included.
TEST_F(VelaBoxTest, TheBoxIsCentredOnItsOwnerOrElseOnTheScreen) {
    QWidget window;
    window.setGeometry(120, 80, 640, 480);
    QWidget* pane = new QWidget(&window);
    pane->setGeometry(40, 60, 300, 200);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    auto centredIn = [](const QRect& around, const QWidget& box) {
        return QPoint(around.left() + (around.width() - box.width()) / 2,
                      around.top() + (around.height() - box.height()) / 2);
    };
    VelaMessageBoxParams p = Record(0x40);
    p.owner = &window;
    {
        CVelaMessageBoxTemplate box(p);
        EXPECT_EQ(box.pos(), centredIn(window.frameGeometry(), box));
    }
    // An owner inside a window: its own rectangle on the screen.
    p.owner = pane;
    {
        // A child pane is not a window, so its rectangle comes from its global top-left corner and
        // its size.
        CVelaMessageBoxTemplate box(p);
        EXPECT_EQ(box.pos(), centredIn(QRect(pane->mapToGlobal(QPoint(0, 0)), pane->size()), box));
    }
    p.owner = nullptr;
    {
        // With no owner, the box centres in the primary screen's available geometry.
        CVelaMessageBoxTemplate box(p);
        EXPECT_EQ(box.pos(), centredIn(QGuiApplication::primaryScreen()->availableGeometry(), box));
    }
}

TEST_F(VelaBoxTest, FooterOpensAndClosesWithTheMoreButton) {
    // A footer text adds the More button, id 31, after OK. More and IDLESS toggle the footer, and
    // the caption changes between More >> and << More.
    VelaMessageBoxParams p = Record(0x40);
    p.footerText = "Details:<br>more lines<br>and more";
    p.footerArea.separatorStyle = 1;
    std::vector<int> ids;
    int closedHeight = 0, openHeight = 0, footer = 0, closedAgain = 0;
    QString closedCaption, openCaption, againCaption;
    int okTopClosed = 0, okTopOpen = 0;
    bool shown = false;
    WhenBoxShows([&](CVelaMessageBoxTemplate* box) {
        ids = box->ButtonIds();
        footer = box->FooterHeight();
        closedHeight = box->height();
        closedCaption = box->Button(IDMORE)->text();
        okTopClosed = box->Button(IDOK)->y();
        QTest::mouseClick(box->Button(IDMORE), Qt::LeftButton);
        shown = box->FooterShown();
        openHeight = box->height();
        openCaption = box->Button(IDMORE)->text();
        okTopOpen = box->Button(IDOK)->y();
        box->OnCommand(IDLESS);
        closedAgain = box->height();
        againCaption = box->Button(IDMORE)->text();
        box->OnCommand(IDOK);
    });
    EXPECT_EQ(RunVelaMessageBox(p), 1);
    EXPECT_EQ(ids, (std::vector<int>{1, 31}));
    EXPECT_GT(footer, 28);
    EXPECT_TRUE(shown);
    // Opening grows the box by exactly the footer height, and closing restores the same height.
    EXPECT_EQ(openHeight, closedHeight + footer);
    EXPECT_EQ(closedAgain, closedHeight);
    EXPECT_EQ(closedCaption, "More >>");
    EXPECT_EQ(openCaption, "<< More");
    EXPECT_EQ(againCaption, "More >>");
    EXPECT_EQ(okTopOpen, okTopClosed);  // the buttons stay, the footer opens below them
}

TEST_F(VelaBoxTest, HelpOpensTheProgramsHelpFileAndReportTellsTheOwner) {
    // The owner counts events of type User + 7, the type set as reportMessage, which a click on
    // Report sends to it.
    struct Owner : QWidget {
        bool event(QEvent* e) override {
            if (e->type() == QEvent::Type(QEvent::User + 7)) ++reports;
            return QWidget::event(e);
        }
        int reports = 0;
    } owner;
    QString opened;
    // The help opener is replaced so nothing is launched. It receives the help address, claims
    // success, and is cleared after the run.
    SetVelaHelpOpener([&](const QString& href) {
        opened = href;
        return true;
    });
    VelaMessageBoxParams p = Record(0x40 | MB_HELP);
    p.owner = &owner;
    p.reportMessage = QEvent::User + 7;
    p.helpContext = 12;
    std::vector<int> ids;
    bool openAfter = false;
    WhenBoxShows([&](CVelaMessageBoxTemplate* box) {
        ids = box->ButtonIds();
        QTest::mouseClick(box->Button(IDHELP), Qt::LeftButton);
        QTest::mouseClick(box->Button(IDREPORT), Qt::LeftButton);
        // Neither Help nor Report ends the loop, so the box is still open after both clicks.
        openAfter = box->isVisible();
        box->OnCommand(IDOK);
    });
    EXPECT_EQ(RunVelaMessageBox(p), 1);
    SetVelaHelpOpener({});
    EXPECT_EQ(ids, (std::vector<int>{1, 9, 21}));
    EXPECT_TRUE(openAfter);
    EXPECT_EQ(owner.reports, 1);
    // The help address is a local file URL beside the program, with its complete base name plus
    // .hlp and the help context 12 as the fragment.
    const QFileInfo program(QCoreApplication::applicationFilePath());
    QUrl help =
        QUrl::fromLocalFile(program.absolutePath() + "/" + program.completeBaseName() + ".hlp");
    help.setFragment("12");
    EXPECT_EQ(opened, help.toString());
}

TEST_F(VelaBoxTest, CustomButtonsReplaceTheSetAndTakeEscapeAway) {
    // Custom lines replace the OK and Cancel set. The empty line is dropped and the fifth is cut,
    // leaving four buttons with ids 23 to 26.
    VelaMessageBoxParams p = Record(0x41);
    p.customButtons = "Keep\r\n\nReplace\nRename\nSkip\nFifth";
    std::vector<int> ids;
    std::vector<QString> captions;
    bool escapeIgnored = false;
    WhenBoxShows([&](CVelaMessageBoxTemplate* box) {
        ids = box->ButtonIds();
        for (int id : ids) captions.push_back(box->Button(id)->text());
        // Custom buttons turn Escape off, even though Cancel was in the style's set.
        QTest::keyClick(box, Qt::Key_Escape);
        escapeIgnored = box->isVisible();
        QTest::mouseClick(box->Button(25), Qt::LeftButton);
    });
    EXPECT_EQ(RunVelaMessageBox(p), 25);
    EXPECT_EQ(ids, (std::vector<int>{23, 24, 25, 26}));
    EXPECT_EQ(captions, (std::vector<QString>{"Keep", "Replace", "Rename", "Skip"}));
    EXPECT_TRUE(escapeIgnored);
}

TEST_F(VelaBoxTest, ButtonsSitOnTheBottomLineInTheirAlignment) {
    // Each of the three alignments is laid out for the Yes, No, Cancel set (0x23).
    for (unsigned alignment : {0u, 1u, 2u}) {
        VelaMessageBoxParams p = Record(0x23, "A question with three answers, long enough");
        p.buttonAlignment = alignment;
        CVelaMessageBoxTemplate box(p);
        const QSize b = box.ButtonSize();
        EXPECT_GE(b.width(), 80);
        EXPECT_GE(b.height(), 23);
        const std::vector<int> ids = box.ButtonIds();
        ASSERT_EQ(ids, (std::vector<int>{6, 7, 2}));
        // total spans three slots with 11 pixels between them. The first slot starts 11 from the
        // left at alignment 0 and ends 11 from the right at 1; at 2 the row is centred.
        const int total = 3 * (b.width() + 11) - 11;
        int x = alignment == 0   ? 11
                : alignment == 1 ? box.width() - 11 - total
                                 : (box.width() - total) / 2;
        for (int id : ids) {
            const QRect g = box.Button(id)->geometry();
            // A button's visible rectangle starts 10 pixels into its slot and is 10 narrower and 6
            // lower than the slot. Its top sits 11 plus the slot height above the bottom, so an 80
            // by 23 slot shows a 70 by 17 button.
            EXPECT_EQ(g,
                      QRect(x + 10, box.height() - 11 - b.height(), b.width() - 10, b.height() - 6))
                << alignment << " " << id;
            // Slots step by width plus 1. With the 10-pixel inset, that leaves 11 pixels between
            // one button's right edge and the next one's left.
            x += b.width() + 1;
        }
        // Neighbours 11 pixels apart.
        EXPECT_EQ(box.Button(7)->x() - box.Button(6)->geometry().right() - 1, 11);
        // With no header or footer, the box is just the message plus the button area, and the
        // button area is 11 plus the slot height.
        EXPECT_EQ(box.height(), box.MessageHeight() + box.ButtonAreaHeight());
        EXPECT_EQ(box.ButtonAreaHeight(), 11 + b.height());
    }
}

TEST_F(VelaBoxTest, DefaultIndexBeyondTheButtonsIsTheFirstAndHasTheFocus) {
    // 0x524 asks for default index 5 of Yes and No, which falls back to 0. So Yes is the default
    // and has the focus, and Space on it answers 6.
    VelaMessageBoxParams p = Record(0x524);
    QString focused;
    WhenBoxShows([&](CVelaMessageBoxTemplate* box) {
        EXPECT_EQ(box->DefaultIndex(), 0);
        EXPECT_TRUE(box->Button(IDYES)->isDefault());
        if (QWidget* f = box->focusWidget()) focused = f->objectName();
        QTest::keyClick(box->focusWidget(), Qt::Key_Space);
    });
    EXPECT_EQ(RunVelaMessageBox(p), 6);
    EXPECT_EQ(focused, "button6");
}

TEST_F(VelaBoxTest, RightAlignmentHeaderAndCheckRowsAddToTheLayout) {
    // MB_RIGHT wraps the message text in a right tag inside its table cell. VMB_CHECK_BELOW puts
    // the check row under the buttons.
    VelaMessageBoxParams p = Record(0x40 | MB_RIGHT | VMB_SHOW_CHECK | VMB_CHECK_BELOW);
    p.headerHeight = 20;
    p.headerText = "<b>Header</b>";
    p.headerArea.separatorStyle = 2;
    p.headerArea.separatorText = "Section";
    p.buttonArea.separatorStyle = 1;
    CVelaMessageBoxTemplate box(p);
    EXPECT_TRUE(box.MessageMarkup().contains("<td><right>Go on?</right></td>"));
    EXPECT_GE(box.HeaderHeight(), 20);
    // Header, message, and a button area with its separator gap and the check row.
    EXPECT_EQ(box.ButtonAreaHeight(), 11 + 11 + 11 + 13 + box.ButtonSize().height());
    EXPECT_EQ(box.height(), box.HeaderHeight() + box.MessageHeight() + box.ButtonAreaHeight());
    // The check row below the buttons: the buttons stand higher by its height.
    EXPECT_EQ(box.Button(IDOK)->y(), box.height() - 11 - 11 - 13 - box.ButtonSize().height());
    EXPECT_GT(box.CheckBox()->y(), box.Button(IDOK)->geometry().bottom());

    // The header separator is drawn: a black line under the header, left of its text.
    const QImage image = box.grab().toImage();
    // separatorAlign stays 0, so the Section label sits at the left. A point 8 pixels from the
    // right edge on the header's bottom row then lies on the line.
    EXPECT_EQ(image.pixelColor(box.width() - 8, box.HeaderHeight()), QColor(Qt::black));
}

}  // namespace

namespace {

// A screen reader reads the message: the box's description is its plain
// text, and a static text element holds it (with its text interface).
TEST_F(VelaBoxTest, TheMessageIsReadByAScreenReader) {
    // The dialog's accessible name is the caption. Its description is the text with tags removed
    // and <br> read as a newline.
    CVelaMessageBoxTemplate box(Record(0x24, "Do you <b>really</b> want<br>to exit?"));
    QAccessibleInterface* dialog = QAccessible::queryAccessibleInterface(&box);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->role(), QAccessible::Dialog);
    EXPECT_EQ(dialog->text(QAccessible::Name), "Pelmark");
    EXPECT_EQ(dialog->text(QAccessible::Description), "Do you really want\nto exit?");
    // MessageTextElement has the message rectangle's geometry, and its text interface returns the
    // whole plain text from 0 to its character count.
    QAccessibleInterface* text = QAccessible::queryAccessibleInterface(box.MessageTextElement());
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->role(), QAccessible::StaticText);
    EXPECT_EQ(text->text(QAccessible::Name), "Do you really want\nto exit?");
    ASSERT_NE(text->textInterface(), nullptr);
    EXPECT_EQ(text->textInterface()->text(0, text->textInterface()->characterCount()),
              "Do you really want\nto exit?");
    EXPECT_EQ(box.MessageTextElement()->geometry(), box.MessageRect());
    // A name's control characters are read as the box shows them.
    CVelaMessageBoxTemplate named(Record(0x40, Markup::FromPlain("a\tb.odp")));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(&named)->text(QAccessible::Description),
              "a\\x09b.odp");
}

// A long check-box label sets the width: the label and 40 pixels for the box
// and the margins beside it.
TEST_F(VelaBoxTest, ALongCheckBoxLabelWidensTheBox) {
    // The label's width plus 40 sets the box width. The label stands at x 29, that is 10 + 13 + 6,
    // which leaves 11 pixels to its right within the 40.
    VelaMessageBoxParams p = Record(0x40 | VMB_SHOW_CHECK, "x");
    p.checkText = "Do not remind me of any of this again, not even once";
    CVelaMessageBoxTemplate box(p);
    const int label = QFontMetrics(box.font()).horizontalAdvance(p.checkText.text);
    EXPECT_EQ(box.width(), label + 40);
    EXPECT_EQ(box.CheckLabel()->x(), 10 + 13 + 6);
    EXPECT_LE(box.CheckLabel()->geometry().right(), box.width() - 1);
}

// The header text stands 14 pixels in from the top left; the message text
// starts 14 pixels below the header.
TEST_F(VelaBoxTest, HeaderAndMessageTextsStandAtTheirMargins) {
    // Red header text and blue body text are painted on a main area with effect 0 and a white
    // begin colour, so each text can be found by its colour.
    VelaMessageBoxParams p = Record(0x00, "<font color=#0000ff>Body text</font>");
    p.headerHeight = 40;
    p.headerText = "<font color=#ff0000>Head line</font>";
    p.mainArea.effect = 0;
    p.mainArea.begin = QColor(255, 255, 255);
    CVelaMessageBoxTemplate box(p);
    const QImage image = box.grab().toImage();
    // bounds joins every pixel that passes the colour check into one bounding rectangle.
    auto bounds = [&](auto isColour) {
        QRect found;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (isColour(image.pixelColor(x, y))) found |= QRect(x, y, 1, 1);
        return found;
    };
    const QRect head =
        bounds([](QColor c) { return c.red() > 200 && c.blue() < 80 && c.green() < 80; });
    const QRect body =
        bounds([](QColor c) { return c.blue() > 200 && c.red() < 80 && c.green() < 80; });
    ASSERT_FALSE(head.isEmpty());
    ASSERT_FALSE(body.isEmpty());
    // Both texts start 14 to 16 pixels from the left, which allows for glyph bearings. The body
    // starts at least 14 below the header and ends at least 14 above the message's bottom.
    EXPECT_GE(head.left(), 14);
    EXPECT_LE(head.left(), 16);
    EXPECT_GE(head.top(), 14);
    EXPECT_LE(head.bottom(), box.HeaderHeight() - 1);
    EXPECT_GE(body.left(), 14);
    EXPECT_LE(body.left(), 16);
    EXPECT_GE(body.top(), box.HeaderHeight() + 14);
    EXPECT_LE(body.bottom(), box.HeaderHeight() + box.MessageHeight() - 14);
}

TEST_F(VelaBoxTest, CustomIconFromItsModuleOrNoIconTableWhenItDoesNotLoad) {
    // 0x80 with iconResourceId 7 asks iconModule for id 7. The returned 48 by 48 red pixmap gives
    // the markup an icon cell.
    VelaMessageBoxParams p = Record(0x80);
    p.iconResourceId = 7;
    int asked = 0;
    p.iconModule = [&](int id) {
        asked = id;
        QPixmap icon(48, 48);
        icon.fill(Qt::red);
        return icon;
    };
    CVelaMessageBoxTemplate shown(p);
    EXPECT_EQ(asked, 7);
    EXPECT_TRUE(shown.HasIcon());
    EXPECT_TRUE(shown.MessageMarkup().startsWith("<table cellpadding=5><tr><td width=32><icon"));
    // The icon stands left of the text, scaled to the system icon size.
    const QImage image = shown.grab().toImage();
    const QRect r = shown.MessageRect();
    // The sampled point lies 5 in for the cell padding plus 16, the middle of a 32-pixel cell, so
    // red there shows the icon is drawn in that cell.
    EXPECT_EQ(image.pixelColor(r.left() + 5 + 16, r.top() + 5 + 16), QColor(Qt::red));

    // A null pixmap from the module means no icon, and the markup is then the bare text without
    // the table.
    p.iconModule = [](int) { return QPixmap(); };
    CVelaMessageBoxTemplate missing(p);
    EXPECT_FALSE(missing.HasIcon());
    EXPECT_EQ(missing.MessageMarkup(), "Go on?");

    p.iconResourceId = 0;  // no id: no icon, the module is not asked
    asked = 0;
    p.iconModule = [&](int id) {
        asked = id;
        return QPixmap(8, 8);
    };
    CVelaMessageBoxTemplate none(p);
    EXPECT_FALSE(none.HasIcon());
    EXPECT_EQ(asked, 0);
}

TEST_F(VelaBoxTest, TextsByStringIdComeFromTheStringModule) {
    // Style 0x01 is OK and Cancel. The message is string id 700, and the module's 9001 entry
    // becomes OK's caption. Cancel has no entry and keeps its built-in text.
    VelaMessageBoxParams p = Record(0x01);
    p.stringModule = [](unsigned id) -> std::optional<QString> {
        if (id == 700) return QString("From the table");
        if (id == 9001) return QString("Fine");
        return std::nullopt;
    };
    p.messageText = VelaText::Id(700);
    CVelaMessageBoxTemplate box(p);
    EXPECT_EQ(box.MessageMarkup(), "From the table");
    EXPECT_EQ(box.Button(IDOK)->text(), "Fine");
    EXPECT_EQ(box.Button(IDCANCEL)->text(), "Cancel");
}

// A <string> tag in the message draws the module's string; without a module
// it takes no room.
TEST_F(VelaBoxTest, StringTagsInTheMessageReadTheStringModule) {
    // The message is only a string tag. Without a module the message area is 1 + 28 = 29 pixels
    // high, as if there were nothing to draw.
    VelaMessageBoxParams p = Record(0x00, "<string idres=700>");
    CVelaMessageBoxTemplate bare(p);
    EXPECT_EQ(bare.MessageHeight(), 1 + 28);
    p.stringModule = [](unsigned id) -> std::optional<QString> {
        if (id == 700) return QString("From the table");
        return std::nullopt;
    };
    CVelaMessageBoxTemplate box(p);
    const int lineHeight = QFontMetrics(box.font()).height();
    // With the module present, the loaded string adds more than half a line to the height.
    EXPECT_GT(box.MessageHeight(), 1 + 28 + lineHeight / 2);
    // VMB_NO_STRING_TABLE stops the tag from loading even with a module present, so the height
    // falls back to 29.
    p.style |= VMB_NO_STRING_TABLE;
    CVelaMessageBoxTemplate forbidden(p);
    EXPECT_EQ(forbidden.MessageHeight(), 1 + 28);
}

}  // namespace
