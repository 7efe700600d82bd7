// The window for the screen-reader check (scripts/accessibility_check.sh):
// the main window with its progress rows shown, then the exit question. The
// check reads them through AT-SPI and answers the question with No; the
// probe then ends by itself.

#include <QApplication>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>

#include "app/main_frame.h"
#include "app/view/ravel_view.h"
#include "htmlbox/message_call.h"

int main(int argc, char** argv) {
    qputenv("PELMARK_NO_SPLASH", "1");
    QTemporaryDir tmp;
    qputenv("TMPDIR", tmp.path().toLocal8Bit());
    QApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("Pelmark"));
    CMainFrame frame;
    frame.resize(1000, 760);
    frame.show();
    CRavelView* view = frame.GetView();
    view->ShowProgressGroup(kShow);
    view->SetProgressRange(ProgressBar::File, 100);
    view->SetProgressPos(ProgressBar::File, 40);
    view->SetProgressRange(ProgressBar::Total, 4);
    view->SetProgressPos(ProgressBar::Total, 1);
    view->RelayoutView();
    QTimer::singleShot(1500, &frame, [&frame, &app] {
        std::printf("probe: asking the exit question\n");
        std::fflush(stdout);
        const bool closed = frame.close();
        std::printf("probe: the window %s\n", closed ? "closed" : "stays open");
        std::fflush(stdout);
        app.exit(closed ? 1 : 0);
    });
    // Never left behind when nobody answers.
    QTimer::singleShot(60000, &app, [&app] { app.exit(2); });
    return app.exec();
}
