// Pictures of the window on a Linux desktop, for a person to look at: a dark
// desktop theme, a drop, and the Stop and exit flows on a large package.
// Usage: desktop_snapshot <output folder> <package>   (not run by ctest)
// PELMARK_SNAPSHOT_DARK=1 gives the program a dark desktop palette; the scale
// comes from QT_SCALE_FACTOR as usual.

#include <QApplication>
#include <QDir>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMimeData>
#include <QTimer>
#include <QUrl>
#include <cstdio>

#include "app/controls/file_list_model.h"
#include "app/controls/keld_list_ctrl.h"
#include "app/main_frame.h"
#include "app/view/folder_remover.h"
#include "app/view/ravel_view.h"
#include "dark_desktop_palette.h"
#include "htmlbox/message_call.h"
#include "snapshot_grab.h"

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: desktop_snapshot <output folder> <package>\n");
        return 2;
    }
    if (!qEnvironmentVariableIsEmpty("PELMARK_SNAPSHOT_DARK"))
        QApplication::setPalette(DarkDesktopPalette());
    const QString out = QString::fromLocal8Bit(argv[1]);
    const QString prefix = qEnvironmentVariable("PELMARK_SNAPSHOT_PREFIX");
    QDir().mkpath(out);
    const QString package = QString::fromLocal8Bit(argv[2]);
    SetMessageAnswerHook([](const QString& text, int style) {
        std::printf("message: %s\n", text.toLocal8Bit().constData());
        return (style & 0x0F) == 4 ? 6 : 1;
    });
    CRavelView::SetFileDialogAnswer(
        [package] { return std::optional<QStringList>(QStringList{package}); });

    CMainFrame frame;
    frame.resize(1000, 700);
    frame.show();
    SnapshotOf(&frame, 500);  // the desktop places and frames it first
    CRavelView* view = frame.GetView();
    auto grab = [&](const QString& name) {
        SnapshotOf(&frame).save(out + "/" + prefix + name + ".png");
    };

    // A drop from a file manager that offers copy and move.
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(package), QUrl::fromLocalFile("/home/user/notes.txt")});
    QDragEnterEvent enter(QPoint(300, 250), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton,
                          Qt::NoModifier);
    QApplication::sendEvent(view, &enter);
    QDropEvent drop(QPointF(300, 250), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton,
                    Qt::NoModifier);
    QApplication::sendEvent(view, &drop);
    std::printf("drop answered %s\n", drop.dropAction() == Qt::CopyAction ? "copy" : "not copy");
    grab("1-drop");

    // Repair, stopped part way.
    view->OnSelectFiles();
    QEventLoop loop;
    QObject::connect(view, &CRavelView::jobFinished, &loop, &QEventLoop::quit);
    int lines = 0;
    QObject::connect(view, &CRavelView::logAppended, view, [&](const QString& text) {
        if (++lines == 2 && text.contains("extracted")) grab("2-repairing");
    });
    QTimer::singleShot(1500, view, [&] {
        grab("3-before-stop");
        view->OnStop();
        grab("4-stop-pressed");
    });
    view->OnRepairFiles();
    loop.exec();
    grab("5-stopped");

    // Remove the row: its 60,000 files go on the remover's thread.
    view->FileList()->selectAll();
    QElapsedTimer timer;
    timer.start();
    view->OnRemoveFiles();
    std::printf("remove returned after %lld ms\n", static_cast<long long>(timer.elapsed()));
    grab("6-removing");
    view->Remover()->WaitUntilIdle();
    std::printf("files gone after %lld ms\n", static_cast<long long>(timer.elapsed()));
    grab("7-removed");

    // Repair again to the end, then exit.
    view->OnSelectFiles();
    view->OnRepairFiles();
    loop.exec();
    grab("8-repaired");
    timer.restart();
    const bool closes = frame.OnClose();
    std::printf("exit %s after %lld ms\n", closes ? "closes" : "stays",
                static_cast<long long>(timer.elapsed()));
    grab("9-exit");
    view->Remover()->WaitUntilIdle();
    std::printf("working root gone after %lld ms\n", static_cast<long long>(timer.elapsed()));
    return 0;
}
