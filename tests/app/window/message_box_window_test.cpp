// The real message box over the real window: the Save job's last word is a
// box owned by the window, and its link leads to the destination as typed.

#include <QApplication>
#include <QDir>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "app/controls/prompt_edit.h"
#include "app/main_frame.h"
#include "app/view/ravel_view.h"
#include "support/opened_urls.h"
#include "htmlbox/message_call.h"
#include "window_fixture.h"

namespace {

class MessageBoxWindowTest : public WindowTest {};

// Returns the first visible top-level CVelaMessageBoxTemplate, or nullptr when none is showing.
CVelaMessageBoxTemplate* ShownBox() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<CVelaMessageBoxTemplate*>(w); box && box->isVisible())
            return box;
    return nullptr;
}

TEST_F(MessageBoxWindowTest, SavedMessageIsOwnedByTheWindowAndLinksToTheDestination) {
    CreateWindow();
    SelectFiles({WritePackage("good.odp", {{"content.xml", "<x/>"}})});
    ASSERT_TRUE(RunJob([this] { m_view->OnRepairFiles(); }));
    // The name holds &, < and >, so the opened path matches only if the link carries these
    // characters through exactly as typed.
    const QString destination = Tmp("R&D <out>");
    ASSERT_TRUE(QDir().mkpath(destination));
    m_view->DestinationEdit()->SetWindowText(destination);

    SetMessageAnswerHook({});  // the real box this time
    OpenedUrls desktop;
    QString opened;
    QWidget* ownerWindow = nullptr;
    bool okFocused = false;
    QTimer look;
    // Polls every 10 ms while RunJob below is still running, so the box is inspected, clicked and
    // closed from inside the Save job.
    QObject::connect(&look, &QTimer::timeout, [&] {
        CVelaMessageBoxTemplate* box = ShownBox();
        if (!box) return;
        look.stop();
        ownerWindow = box->parentWidget() ? box->parentWidget()->window() : nullptr;
        okFocused = box->focusWidget() == box->Button(1);
        box->grab();
        const QRect r = box->MessageRect();
        // Clicks across the message area in 4-by-2 pixel steps and stops at the first click that
        // opens a URL.
        for (int y = r.top(); y < r.bottom() && desktop.urls.isEmpty(); y += 2)
            for (int x = r.left(); x < r.right() && desktop.urls.isEmpty(); x += 4)
                QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, QPoint(x, y));
        // Clicking Button(1), the button expected to hold focus, closes the box so RunJob can
        // return.
        QTest::mouseClick(box->Button(1), Qt::LeftButton);
    });
    look.start(10);
    ASSERT_TRUE(RunJob([this] { m_view->OnSaveFiles(); }));
    // Stops the poll in case no box ever appeared.
    look.stop();
    ASSERT_EQ(desktop.urls.size(), 1);
    opened = desktop.urls[0].toLocalFile();
    EXPECT_EQ(ownerWindow, static_cast<QWidget*>(m_frame.get()));
    EXPECT_TRUE(okFocused);
    EXPECT_EQ(opened, destination);
    // Nothing is left showing once the job has ended.
    EXPECT_EQ(ShownBox(), nullptr);
}

}  // namespace
