/*
 * Waits until a window is on screen and settled, then runs the start-up steps. WhenWindowShown
 * polls on a timer owned by the window and calls back when the window is exposed and its frame
 * geometry matches the previous tick, or when the ticks run out. RunStartSequence passes it a
 * callback that lists the given files, reports the missing ones, and then opens the file dialog.
 */
#include "app/start_sequence.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include "app/main_frame.h"
#include "app/view/ravel_view.h"

namespace {

constexpr int kTickMs = 50;
// Together with kTickMs, this caps the wait at 20 × 50 ms, one second.
constexpr int kMaxTicks = 20;

}  // namespace

void WhenWindowShown(QWidget* window, std::function<void()> then) {
    auto* wait = new QTimer(window);
    wait->setInterval(kTickMs);
    QObject::connect(wait, &QTimer::timeout, window,
                     [window, wait, then = std::move(then), tries = 0, last = QRect()]() mutable {
                         const bool exposed = window->isVisible() && window->windowHandle() &&
                                              window->windowHandle()->isExposed();
                         const QRect place = window->frameGeometry();
                         // The first tick compares against an empty QRect, so a settled window
                         // needs two ticks in a row at the same place.
                         const bool settled = exposed && place == last;
                         last = place;
                         // After the twentieth tick, `then` runs even if the window never settled.
                         if (!settled && ++tries < kMaxTicks) return;
                         wait->stop();
                         wait->deleteLater();
                         then();
                     });
    wait->start();
}

void RunStartSequence(CMainFrame* frame, const StartRequest& request,
                      std::function<void()> listed) {
    // The frame may be deleted during the wait; the QPointer turns that into an early return.
    QPointer<CMainFrame> guarded(frame);
    WhenWindowShown(frame, [guarded, request, listed = std::move(listed)] {
        if (!guarded || !guarded->GetView()) return;
        CRavelView* view = guarded->GetView();
        if (!request.files.isEmpty()) {
            view->OpenFiles(request.files);
            if (listed) listed();
        }
        // Modal, owned by the window and centred on it: the dialog waits for its OK.
        view->ReportMissingFiles(request.missing);
        // The frame is checked again because the modal message could have closed it.
        if (guarded && request.selectDialog && request.files.isEmpty())
            guarded->OnFileSelectFiles();
    });
}
