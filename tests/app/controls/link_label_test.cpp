/*
 * Exercises CLinkLabel through its public calls and its drawn pixels: its target, tooltip, cursor
 * and fitted size, the colour of each plain, hovered and visited state, the underline modes, the
 * timer that ends a hover, and the warning box shown when opening fails. Each test builds a fresh
 * LinkFixture. It starts a hover with a synthetic mouse move and ends it by moving the real cursor
 * away and calling OnTimer. SetOpener replaces the opening of the target with a lambda whose
 * return code decides success.
 */
#include "app/controls/link_label.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QImage>
#include <QMessageBox>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include "message_box_support.h"

namespace {

// The exact colours PixelsOf counts in the grabbed label: plain, visited and hovered text.
const QColor kLink(0, 0, 238);
const QColor kVisited(85, 26, 139);
const QColor kHover(255, 0, 0);

struct LinkFixture {
    LinkFixture() {
        parent.resize(300, 100);
        link = new CLinkLabel("support@pelmark.example", &parent);
        link->move(20, 20);
        link->SetTarget("mailto:support@pelmark.example");
        parent.show();
        // Waiting for exposure makes the later mapToGlobal and grab calls work on a window that is
        // really shown.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&parent));
    }
    void Hover() {
        // The move goes straight to the label at (3, 3), inside its text, without moving the real
        // cursor.
        QMouseEvent move(QEvent::MouseMove, QPointF(3, 3), link->mapToGlobal(QPointF(3, 3)),
                         Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(link, &move);
    }
    void LeaveAndTick() {
        // (290, 95) lies inside the parent but outside the label placed at (20, 20), so the tick
        // finds the mouse gone.
        QCursor::setPos(parent.mapToGlobal(QPoint(290, 95)));
        link->OnTimer();
    }
    // How many pixels of the label are drawn in `colour`.
    int PixelsOf(const QColor& colour) {
        // Only pixels exactly equal to `colour` count, so blended edge pixels do not.
        const QImage image = link->grab().toImage();
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixelColor(x, y) == colour) ++count;
        return count;
    }
    QWidget parent;
    CLinkLabel* link = nullptr;
};

TEST(LinkLabel, TargetTooltipCursorAndFit) {
    LinkFixture f;
    EXPECT_EQ(f.link->Target(), "mailto:support@pelmark.example");
    EXPECT_EQ(f.link->text(), "support@pelmark.example");
    EXPECT_EQ(f.link->toolTip(), "mailto:support@pelmark.example");
    EXPECT_EQ(f.link->cursor().shape(), Qt::PointingHandCursor);
    QFont underlined = f.link->font();
    underlined.setUnderline(true);
    // The label is sized to its text as measured with an underlined font, and the sizing leaves
    // its position at (20, 20).
    EXPECT_EQ(f.link->size(),
              QFontMetrics(underlined).size(Qt::TextSingleLine, "support@pelmark.example"));
    EXPECT_EQ(f.link->pos(), QPoint(20, 20));

    // Without a target of its own the text is the target.
    CLinkLabel plain("https://pelmark.example.com/");
    EXPECT_EQ(plain.Target(), "https://pelmark.example.com/");
}

TEST(LinkLabel, ColourFollowsHoverAndVisitedState) {
    LinkFixture f;
    // An opener result of 42 counts as opened, as the visited colour after the click shows.
    f.link->SetOpener([](const QString&) { return 42; });
    EXPECT_EQ(f.link->TextColour(), kLink);
    EXPECT_GT(f.PixelsOf(kLink), 0);

    f.Hover();
    EXPECT_TRUE(f.link->IsMouseOver());
    EXPECT_EQ(f.link->TextColour(), kHover);
    EXPECT_GT(f.PixelsOf(kHover), 0);
    EXPECT_EQ(f.PixelsOf(kLink), 0);

    // Still over it at the tick: still hovering.
    QCursor::setPos(f.link->mapToGlobal(QPoint(3, 3)));
    f.link->OnTimer();
    EXPECT_TRUE(f.link->IsMouseOver());
    f.LeaveAndTick();
    EXPECT_FALSE(f.link->IsMouseOver());
    EXPECT_EQ(f.link->TextColour(), kLink);

    QTest::mouseClick(f.link, Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));
    EXPECT_TRUE(f.link->IsVisited());
    EXPECT_EQ(f.link->TextColour(), kVisited);
    EXPECT_GT(f.PixelsOf(kVisited), 0);
    // Hover wins over visited: a visited link still turns to the hover colour.
    f.Hover();
    EXPECT_EQ(f.link->TextColour(), kHover);
}

// A click on a hovered link ends the hover: the link shows its visited
// colour (or, when it did not open, its plain colour), not the hover colour.
TEST(LinkLabel, AClickedLinkDropsTheHoverColour) {
    // 42 is taken as opened and 31 as failed; a failed open shows a warning box, which the handler
    // accepts so the click returns.
    for (const int result : {42, 31}) {
        LinkFixture f;
        f.link->SetOpener([result](const QString&) { return result; });
        if (result <= 32) WhenStandardBoxShows([](QMessageBox* box) { box->accept(); });
        f.Hover();
        ASSERT_EQ(f.link->TextColour(), kHover);
        QTest::mouseClick(f.link, Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));
        EXPECT_FALSE(f.link->IsMouseOver()) << result;
        EXPECT_EQ(f.link->TextColour(), result > 32 ? kVisited : kLink) << result;
        // No pixel keeps the hover colour, so the label was repainted after the click.
        EXPECT_EQ(f.PixelsOf(kHover), 0) << result;
    }
}

// Fitting keeps the link where its alignment puts it: centred in its old
// width, against its old right edge, or centred in its old height.
TEST(LinkLabel, FitToTextFollowsTheAlignment) {
    QWidget parent;
    parent.resize(400, 200);
    struct Case {
        Qt::Alignment align;
        bool hCentre, right, vCentre;
    };
    // Each case sets the label to 200 by 60 at (10, 20) and expects it shrunk to the text. With a
    // 20-pixel-wide text, centring puts its left edge at 10 + 90 = 100 and right alignment puts it
    // at 190.
    for (const Case& c : {Case{Qt::AlignLeft | Qt::AlignTop, false, false, false},
                          Case{Qt::AlignHCenter | Qt::AlignTop, true, false, false},
                          Case{Qt::AlignRight | Qt::AlignTop, false, true, false},
                          Case{Qt::AlignLeft | Qt::AlignVCenter, false, false, true}}) {
        auto* link = new CLinkLabel("abc", &parent);
        link->setAlignment(c.align);
        link->setGeometry(10, 20, 200, 60);
        link->FitToText();
        QFont underlined = link->font();
        underlined.setUnderline(true);
        const QSize text = QFontMetrics(underlined).size(Qt::TextSingleLine, "abc");
        const QRect got = link->geometry();
        EXPECT_EQ(got.size(), text) << int(c.align);
        const int left = c.hCentre ? 10 + (200 - text.width()) / 2
                         : c.right ? 10 + 200 - text.width()
                                   : 10;
        const int top = c.vCentre ? 20 + (60 - text.height()) / 2 : 20;
        EXPECT_EQ(got.topLeft(), QPoint(left, top)) << int(c.align);
        delete link;
    }
}

TEST(LinkLabel, UnderlineModes) {
    struct Case {
        int mode;
        bool before, hovered, after;
    };
    // kUnderlineHover underlines only while hovered, kUnderlineNever never does, and
    // kUnderlineAlways underlines in all three states.
    const Case cases[] = {
        {CLinkLabel::kUnderlineHover, false, true, false},
        {CLinkLabel::kUnderlineNever, false, false, false},
        {CLinkLabel::kUnderlineAlways, true, true, true},
    };
    for (const Case& c : cases) {
        LinkFixture f;
        f.link->SetUnderlineMode(c.mode);
        EXPECT_EQ(f.link->IsUnderlined(), c.before) << c.mode;
        f.Hover();
        EXPECT_EQ(f.link->IsUnderlined(), c.hovered) << c.mode;
        f.LeaveAndTick();
        EXPECT_EQ(f.link->IsUnderlined(), c.after) << c.mode;
    }
}

TEST(LinkLabel, HoverEndsAtTheFirstTickWithTheMouseOutside) {
    LinkFixture f;
    // The label's QTimer child is idle until a hover starts, then ticks every 200 ms while the
    // hover lasts.
    auto* timer = f.link->findChild<QTimer*>();
    ASSERT_NE(timer, nullptr);
    EXPECT_FALSE(timer->isActive());
    f.Hover();
    EXPECT_TRUE(timer->isActive());
    EXPECT_EQ(timer->interval(), 200);
    // The real timer, with the mouse already gone: no tick is called by hand.
    QCursor::setPos(f.parent.mapToGlobal(QPoint(290, 95)));
    // qWaitFor spins the event loop for up to 2000 ms, so the real timer can fire; the hover must
    // end and the timer stop without any help.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !f.link->IsMouseOver(); }, 2000));
    EXPECT_FALSE(timer->isActive());
    EXPECT_EQ(f.link->TextColour(), kLink);
}

// Every code of the table, and two that are not in it, in the toolkit's own
// warning box titled with the program's name.
TEST(LinkLabel, FailedOpenShowsWhyAndStaysUnvisited) {
    struct Case {
        int code;
        const char* text;
    };
    // The texts are compared whole, line breaks and the trailing blank after the sharing violation
    // included; codes missing from the table (4, -7) get "Unknown Error (code) occurred."
    const Case cases[] = {
        {0, "The operating system is out\nof memory or resources."},
        {2, "The specified file was not found."},
        {3, "The specified path was not found."},
        {5, "The operating system denied\naccess to the specified file."},
        {8, "There was not enough memory to complete the operation."},
        {11, "The .EXE file is invalid\n(non-Win32 .EXE or error in .EXE image)."},
        {26, "A sharing violation occurred. "},
        {27, "The filename association is\nincomplete or invalid."},
        {28, "The DDE transaction could not\nbe completed because the request timed out."},
        {29, "The DDE transaction failed."},
        {30,
         "The DDE transaction could not\nbe completed because other DDE transactions\nwere "
         "being processed."},
        {31, "There is no application associated\nwith the given filename extension."},
        {32, "The specified dynamic-link library was not found."},
        {4, "Unknown Error (4) occurred."},
        {-7, "Unknown Error (-7) occurred."},
    };
    // Each box's title is expected to be this display name.
    QApplication::setApplicationDisplayName("Pelmark");
    for (const Case& c : cases) {
        LinkFixture f;
        QString shown, title;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QWidget* owner = nullptr;
        WhenStandardBoxShows([&](QMessageBox* box) {
            shown = box->text();
            title = box->windowTitle();
            icon = box->icon();
            owner = box->parentWidget();
            box->accept();
        });
        QString opened;
        f.link->SetOpener([&](const QString& target) {
            opened = target;
            return c.code;
        });
        QTest::mouseClick(f.link, Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));
        EXPECT_EQ(opened, "mailto:support@pelmark.example");
        EXPECT_EQ(shown, QString("Unable to open hyperlink:\n\n") + c.text) << c.code;
        EXPECT_EQ(title, "Pelmark");
        EXPECT_EQ(icon, QMessageBox::Warning);
        // The box belongs to the label's parent window, not to the label itself.
        EXPECT_EQ(owner, &f.parent);
        // A failed open leaves the link unvisited, so it keeps its plain colour.
        EXPECT_FALSE(f.link->IsVisited());
        EXPECT_EQ(f.link->TextColour(), kLink);
    }
}

}  // namespace
