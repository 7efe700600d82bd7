// Draws every kind of box the program raises, the splash and the About box
// with a hovered link, and writes the pictures into a folder for a person to
// look at. Usage: box_snapshot <output folder>   (not run by ctest)

#include <QApplication>
#include <QDir>
#include <QMouseEvent>
#include <cstdio>

#include "app/about_dlg.h"
#include "app/controls/link_label.h"
#include "app/splash_window.h"
#include "htmlbox/message_call.h"
#include "snapshot_grab.h"

namespace {

// Shows the widget and spins the event loop five times so layout and pending paints settle before
// the grab, then saves the picture SnapshotOf returns when passed 400. A failed write goes to
// stderr, but the size line is still printed and the run carries on to the next picture.
void Save(QWidget* widget, const QString& path) {
    widget->show();
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
    if (!SnapshotOf(widget, 400).save(path))
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    std::printf("%s: %dx%d\n", qPrintable(path), widget->width(), widget->height());
}

// Builds the message box from the params on the stack and saves it as out/name.png. The box is
// destroyed when Box returns, so each picture comes from a fresh box.
void Box(const QString& out, const QString& name, const VelaMessageBoxParams& params) {
    CVelaMessageBoxTemplate box(params);
    Save(&box, out + "/" + name + ".png");
}

}  // namespace

int main(int argc, char** argv) {
    // The offscreen platform is only a fallback, so a caller who sets QT_QPA_PLATFORM can still
    // draw on a real display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    app.setApplicationName("Pelmark");
    // Without an output folder the program stops with exit code 2 before any window is made.
    if (argc < 2) {
        std::fprintf(stderr, "usage: box_snapshot <output folder>\n");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(out);
    // One shown 1024x700 widget is passed as the owner of every message box built through call.
    QWidget owner;
    owner.resize(1024, 700);
    owner.show();

    // Builds the params through HtmlMessageParams from the owner, the markup and a style number,
    // then sets caption again to the same text.
    auto call = [&](int style, const Markup& text) {
        VelaMessageBoxParams p = HtmlMessageParams(&owner, text, "Pelmark", style);
        p.caption = "Pelmark";
        return p;
    };
    Box(out, "1-information", call(64, "Please select a valid folder path."));
    Box(out, "2-question", call(36, "Do you really want to exit?"));
    Box(out, "3-saved",
        call(64,
             "File(s) saving process has been completed.Saved file(s) location is:<br>"
             "<a href='/home/ann/Repaired decks'>/home/ann/Repaired decks</a>"));
    Box(out, "3-saved-with-losses",
        call(64,
             "File(s) saving process has been completed.Saved file(s) location is:<br>"
             "<a href='/home/ann/Repaired decks'>/home/ann/Repaired decks</a>"
             "<br><br>Saved with losses:<br>q3 review.odp: slides kept: 29 "
             "(content.xml was damaged; later slides may be lost); cut short at byte 30000: any "
             "member after it is lost<br>team.odp: slides kept: 4; pictures: 1 stood in"));
    Box(out, "4-help-missing",
        call(64, "Pelmark help file not found, please re-install the software. "));
    Box(out, "6-already-listed",
        call(64, "/home/ann/decks/quarterly review.odpalready exist in the list."));

    // Everything the general box offers, at once.
    VelaMessageBoxParams all = call(0x23 | MB_HELP | VMB_SHOW_CHECK | VMB_CHECK_INITIAL,
                                    "<b>Replace the repaired package?</b><br>The destination "
                                    "already holds TORVEX_deck.odp.");
    // Header, button area and footer each get text and separator settings, and the disable time
    // with a title countdown is set too, so one picture holds every part of the box.
    all.headerHeight = 30;
    all.headerText = "<b>Saving</b>";
    all.headerArea.effect = 12;
    all.headerArea.separatorStyle = 1;
    all.headerArea.separatorAlign = 2;
    all.headerArea.separatorText = "Question";
    all.buttonArea.separatorStyle = 2;
    all.buttonArea.separatorText = "Answers";
    all.footerText = "The old package is kept as TORVEX_deck.odp.bak.";
    all.footerArea.separatorStyle = 1;
    all.footerArea.separatorAlign = 1;
    all.footerArea.separatorText = "Details";
    all.disableTime = 5;
    all.countdownInTitle = 1;
    {
        CVelaMessageBoxTemplate box(all);
        // IDMORE is sent before Save shows the box, so the picture shows the box in the state that
        // command leaves it in.
        box.OnCommand(IDMORE);
        Save(&box, out + "/7-all-options.png");
    }

    // The splash has no parent and is centred on the screen. Its bitmap comes from the resource
    // with 255, 0, 255 passed alongside, and it is hidden again once its picture is saved.
    CSplashWindow* splash = new CSplashWindow;
    splash->Create(nullptr, QString(), 0, SPLASH_CENTER_SCREEN);
    splash->SetBitmap(":/bitmap/319.png", 255, 0, 255);
    splash->Show();
    Save(splash, out + "/8-splash.png");
    splash->Hide();

    CAboutDlg about;
    about.show();
    QApplication::processEvents();
    // The About box is shown and its events processed first, so mapToGlobal gives the link's real
    // screen position. The mouse move at (3, 3) inside the link is then sent straight to it,
    // leaving it hovered for the picture.
    CLinkLabel* web = about.WebLink();
    QMouseEvent move(QEvent::MouseMove, QPointF(3, 3), web->mapToGlobal(QPointF(3, 3)),
                     Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(web, &move);
    Save(&about, out + "/9-about-hovered-link.png");
    return 0;
}
