// The program's message call: what its boxes show and answer, from which
// thread, and over which window.

#include "htmlbox/message_call.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QPushButton>
#include <QTest>
#include <atomic>
#include <thread>

#include "support/opened_urls.h"
#include "message_box_support.h"

namespace {

// The answer hook stands in for the box. ShowHtmlMessage hands it the text and style and returns
// its 6 unchanged, with no window shown. The hook is reset to an empty function straight after the
// call, so later cases in this process show real boxes.
TEST(MessageCall, HookAnswersWithoutShowingAnything) {
    QString seenText;
    int seenStyle = 0;
    SetMessageAnswerHook([&](const QString& text, int style) {
        seenText = text;
        seenStyle = style;
        return 6;
    });
    EXPECT_EQ(ShowHtmlMessage(nullptr, "Do you really want to exit?", "Pelmark", 36), 6);
    SetMessageAnswerHook({});
    EXPECT_EQ(seenText, "Do you really want to exit?");
    EXPECT_EQ(seenStyle, 36);
}

// HtmlMessageParams fills the record without showing anything: caption and text as given, and the
// style passed through. The main area gets effect 12, with the deeper yellow as begin and end and
// the lighter one as middle. Alignment 2 and header height 0 match a fresh record's defaults.
TEST(MessageCall, RecordOfTheCallHasTheYellowBumpBehindTheBox) {
    QWidget owner;
    const VelaMessageBoxParams p = HtmlMessageParams(&owner, "text", "Pelmark", 64);
    EXPECT_EQ(p.owner, &owner);
    EXPECT_EQ(p.caption.text, "Pelmark");
    EXPECT_EQ(p.messageText.text, "text");
    EXPECT_EQ(p.style, 64u);
    EXPECT_EQ(p.mainArea.effect, 12);
    EXPECT_EQ(p.mainArea.begin, QColor(253, 236, 81));
    EXPECT_EQ(p.mainArea.middle, QColor(254, 243, 169));
    EXPECT_EQ(p.mainArea.end, QColor(253, 236, 81));
    EXPECT_EQ(p.buttonAlignment, 2u);
    EXPECT_EQ(p.headerHeight, 0u);
}

// Style 64 is 0x40, whose low bits pick set 0: one OK button with id 1. Everything is read inside
// the callback, which runs in the box's own event loop. The OK click ends that loop, so
// ShowHtmlMessage returns 1.
TEST(MessageCall, InformationBoxShowsTheIconBesideTheTextAndOneOkButton) {
    QString title;
    std::vector<int> buttons;
    QString markup;
    QSize okSize;
    bool okHasFocus = false;
    bool okIsDefault = false;
    QColor edge, middle;
    WhenBoxShows([&](CVelaMessageBoxTemplate* box) {
        title = box->windowTitle();
        buttons = box->ButtonIds();
        markup = box->MessageMarkup();
        okSize = box->Button(1)->size();
        okHasFocus = box->focusWidget() == box->Button(1);
        okIsDefault = box->Button(1)->isDefault();
        // Row 2 is sampled at x 1 and at the centre, giving the side and the middle of the yellow
        // gradient. The blue channel gets the wider tolerance of 12.
        const QImage image = box->grab().toImage();
        edge = image.pixelColor(1, 2);
        middle = image.pixelColor(image.width() / 2, 2);
        QTest::mouseClick(box->Button(1), Qt::LeftButton);
    });
    EXPECT_EQ(ShowHtmlMessage(nullptr, "Saved in:<br><b>/home/ann</b>", "Pelmark", 64), 1);
    EXPECT_EQ(title, "Pelmark");
    EXPECT_EQ(buttons, std::vector<int>{1});
    // The icon handle's hex value differs between runs, so only the fixed start and end of the
    // markup are compared.
    EXPECT_TRUE(markup.startsWith("<table cellpadding=5><tr><td width=32><icon handle=0x"))
        << markup.toStdString();
    EXPECT_TRUE(markup.endsWith("></td><td>Saved in:<br><b>/home/ann</b></td></tr></table>"));
    // The minimum of 70 by 17 is the smallest 80 by 23 button slot less the 10 and 6 pixels that
    // the button layout takes off each slot.
    EXPECT_GE(okSize.width(), 70);
    EXPECT_GE(okSize.height(), 17);
    EXPECT_TRUE(okHasFocus);
    EXPECT_TRUE(okIsDefault);
    // The yellow bump: deeper at the sides, lighter in the middle.
    EXPECT_NEAR(edge.red(), 253, 2);
    EXPECT_NEAR(edge.green(), 236, 3);
    EXPECT_NEAR(edge.blue(), 81, 12);
    EXPECT_NEAR(middle.green(), 243, 3);
    EXPECT_NEAR(middle.blue(), 169, 12);
    // Once the box has answered it is no longer a visible top-level box, so OpenBox finds nothing.
    EXPECT_EQ(OpenBox(), nullptr);
}

// Escape on a box with only OK answers 2, not OK's 1. The frame keeps its close button but has no
// minimise or maximise button.
TEST(MessageCall, EscapeOnAnOkBoxGivesTwo) {
    Qt::WindowFlags flags;
    WhenBoxShows([&](CVelaMessageBoxTemplate* box) {
        flags = box->windowFlags();
        QTest::keyClick(box, Qt::Key_Escape);
    });
    EXPECT_EQ(ShowHtmlMessage(nullptr, "No file(s) selected to remove.", "Pelmark", 64), 2);
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
}

// Style 36 is 0x24, the Yes and No set that has no Escape rule. Neither Escape nor close() ends
// the loop, so isVisible is still true before the click on No (7) answers.
TEST(MessageCall, QuestionBoxIgnoresEscapeAndCloseAndAnswersYesOrNo) {
    bool stillOpen = false;
    Qt::WindowFlags flags;
    std::vector<int> buttons;
    WhenBoxShows([&](CVelaMessageBoxTemplate* box) {
        buttons = box->ButtonIds();
        flags = box->windowFlags();
        QTest::keyClick(box, Qt::Key_Escape);
        box->close();
        stillOpen = box->isVisible();
        QTest::mouseClick(box->Button(7), Qt::LeftButton);
    });
    EXPECT_EQ(ShowHtmlMessage(nullptr, "Are you sure to stop the running process?", "Pelmark", 36),
              7);
    EXPECT_TRUE(stillOpen);
    // No live-looking buttons on the frame: the hints are taken over, and
    // close, minimise and maximise are not among them.
    EXPECT_TRUE(flags & Qt::CustomizeWindowHint);
    EXPECT_FALSE(flags & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
    EXPECT_EQ(buttons, (std::vector<int>{6, 7}));
}

// While it is open, the box is the application's active modal widget and its parent is the owner
// passed in. The click on OK ends it.
TEST(MessageCall, BoxIsModalOverItsOwner) {
    QWidget main;
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));

    QWidget* modalWhileOpen = nullptr;
    QWidget* parent = nullptr;
    WhenBoxShows([&](CVelaMessageBoxTemplate* box) {
        modalWhileOpen = QApplication::activeModalWidget() == box ? box : nullptr;
        parent = box->parentWidget();
        QTest::mouseClick(box->Button(1), Qt::LeftButton);
    });
    ShowHtmlMessage(&main, "modal", "Pelmark", 64);
    EXPECT_NE(modalWhileOpen, nullptr);
    EXPECT_EQ(parent, &main);
}

// With a null owner the box is parented to the shown QMainWindow. OnCommand(1) answers as a click
// on OK would, without needing the button's geometry.
TEST(MessageCall, BoxWithoutOwnerBelongsToTheMainWindow) {
    QMainWindow frame;
    frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
    QWidget* parent = nullptr;
    WhenBoxShows([&](CVelaMessageBoxTemplate* box) {
        parent = box->parentWidget();
        box->OnCommand(1);
    });
    ShowHtmlMessage(nullptr, "x", "Pelmark", 64);
    EXPECT_EQ(parent, &frame);
}

// The worker waits while the user-interface thread shows the box, modal like
// every other.
TEST(MessageCall, CallFromAnotherThreadIsShownModallyOnTheInterfaceThread) {
    // The answer and the finished flag are atomics because the worker writes them while this
    // thread reads them.
    std::atomic<int> answer{0};
    std::atomic<bool> done{false};
    bool onInterfaceThread = false;
    bool modal = false;
    bool workerWaiting = false;
    WhenBoxShows([&](CVelaMessageBoxTemplate* box) {
        // The poll timer was made on this thread, so the callback runs in the box's loop here.
        // done still being false shows the worker is blocked inside ShowHtmlMessage until the
        // click on Yes.
        onInterfaceThread = box->thread() == QApplication::instance()->thread();
        modal = QApplication::activeModalWidget() == box;
        workerWaiting = !done;
        QTest::mouseClick(box->Button(6), Qt::LeftButton);
    });
    std::thread worker([&] {
        answer = ShowHtmlMessage(nullptr, "Are you sure?", "Pelmark", 36);
        done = true;
    });
    QElapsedTimer clock;
    clock.start();
    while (!done && clock.elapsed() < 10000) QApplication::processEvents(QEventLoop::AllEvents, 20);
    worker.join();
    EXPECT_EQ(answer.load(), 6);
    EXPECT_TRUE(onInterfaceThread);
    EXPECT_TRUE(modal);
    EXPECT_TRUE(workerWaiting);
}

// An empty caption takes the owner's window title, even though the owner is never shown. With no
// owner the caption becomes Error.
TEST(MessageCall, EmptyCaptionTakesTheOwnerTitleOrError) {
    QWidget owner;
    owner.setWindowTitle("Pelmark - deck.odp");
    QString title;
    WhenBoxShows([&](CVelaMessageBoxTemplate* box) {
        title = box->windowTitle();
        box->OnCommand(1);
    });
    ShowHtmlMessage(&owner, "x", "", 64);
    EXPECT_EQ(title, "Pelmark - deck.odp");
    WhenBoxShows([&](CVelaMessageBoxTemplate* box) {
        title = box->windowTitle();
        box->OnCommand(1);
    });
    ShowHtmlMessage(nullptr, "x", "", 64);
    EXPECT_EQ(title, "Error");
}

TEST(MessageCall, LinkInTheMessageOpensItsTarget) {
    OpenedUrls desktop;
    WhenBoxShows([&](CVelaMessageBoxTemplate* box) {
        // The links are where the last painting put them; then hunt the link.
        box->grab();
        // Clicks fall on a 3-pixel grid across the message rectangle and stop once OpenedUrls
        // records a URL, so the link is found wherever layout put it. OnCommand(1) closes the box
        // afterwards either way.
        const QRect r = box->MessageRect();
        for (int x = r.left(); x < r.right() && desktop.urls.isEmpty(); x += 3)
            for (int y = r.top(); y < r.bottom() && desktop.urls.isEmpty(); y += 3)
                QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, QPoint(x, y));
        box->OnCommand(1);
    });
    ShowHtmlMessage(nullptr, "Saved in <a href='/home/ann/out'>/home/ann/out</a>", "Pelmark", 64);
    // A path opens as the local folder it names.
    ASSERT_EQ(desktop.urls.size(), 1);
    EXPECT_EQ(desktop.urls[0], QUrl::fromLocalFile("/home/ann/out"));
}

}  // namespace
