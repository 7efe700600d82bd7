/*
 * Runs the rows one after another on the calling thread, and stops at the first row that take
 * refuses.
 */
#include "recovery/row_runner.h"

#include "recovery/job_view.h"

int OneWorkerRunner::Run(JobView* view, const Row& row) {
    const int count = view->FileRowCount();
    for (int r = 0; r < count; ++r) {
        if (!row.take(r)) return r;
        row.work(r, view);
        view->SetProgressPos(ProgressBar::Total, r + 1);
    }
    return count;
}
