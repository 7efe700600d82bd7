// Pictures of the start-up "not found" message over the maximised window and
// of the About box at a 12-point desktop font, for a person to look at on an
// X server with a window manager. Usage: startup_snapshot <output folder>
// (not run by ctest; scripts/screenshots.sh runs it)

#include <QApplication>
#include <QDir>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>

#include "../controls/message_box_support.h"
#include "app/about_dlg.h"
#include "app/main_frame.h"
#include "app/start_sequence.h"
#include "app/view/ravel_view.h"
#include "snapshot_grab.h"

namespace {

bool SaveScreen(QScreen* screen, const QString& path) {
    const bool saved = screen->grabWindow(0).save(path);
    if (!saved) std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    std::printf("%s\n", qPrintable(path));
    return saved;
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("PELMARK_NO_SPLASH", "1");
    QTemporaryDir tmp;
    qputenv("TMPDIR", tmp.path().toLocal8Bit());
    QApplication app(argc, argv);
    app.setApplicationName("Pelmark");
    if (argc < 2) {
        std::fprintf(stderr, "usage: startup_snapshot <output folder>\n");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(out);

    // "pelmark /no/such.odp": the message over the middle of the maximised
    // window; the Select files dialog would come after its OK.
    {
        CMainFrame frame;
        frame.showMaximized();
        CRavelView::SetFileDialogAnswer([]() -> std::optional<QStringList> {
            std::printf("the Select files dialog comes after the message\n");
            return std::nullopt;
        });
        WhenBoxShows([&](CVelaMessageBoxTemplate* box) {
            QEventLoop settle;
            QTimer::singleShot(800, &settle, &QEventLoop::quit);
            settle.exec();
            const QRect f = frame.frameGeometry(), b = box->frameGeometry();
            std::printf("window %d,%d %dx%d; message centred at %d,%d (window centre %d,%d)\n",
                        f.x(), f.y(), f.width(), f.height(), b.center().x(), b.center().y(),
                        f.center().x(), f.center().y());
            SaveScreen(frame.screen(), out + "/start-not-found.png");
            box->OnCommand(IDOK);
        });
        StartRequest request;
        request.missing = QStringList{"/no/such.odp"};
        RunStartSequence(&frame, request);
        // Time for the window to be shown, the message and its OK, and the dialog.
        QEventLoop wait;
        QTimer::singleShot(6000, &wait, &QEventLoop::quit);
        wait.exec();
        CRavelView::SetFileDialogAnswer({});
    }

    // The About box at a 12-point desktop font, for labels in particular.
    QFont large(QStringLiteral("DejaVu Sans"));
    large.setPointSize(12);
    QApplication::setFont(large);
    QApplication::setFont(large, "QLabel");
    CAboutDlg about;
    about.show();
    const QPixmap shot = SnapshotOf(&about, 800);
    const QString path = out + "/about-12pt.png";
    if (!shot.save(path)) std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    std::printf("%s: %dx%d\n", qPrintable(path), about.width(), about.height());
    return 0;
}
