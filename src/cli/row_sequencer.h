#pragma once

#include <memory>

#include "recovery/row_runner.h"

class TerminalJobView;

// Runs the rows of one job on several worker threads and prints what each
// row's view was told in row order, as one worker running the rows one after
// another would print it: a row's lines wait until every row before it is
// out. The row at the head of the order is printed as it goes. Each row's
// work is given a view of its own that holds its lines until their turn.
class RowSequencer : public RowRunner {
public:
    // `out` is the terminal view; its rows are the run's rows.
    RowSequencer(TerminalJobView* out, int workers);

    // Runs the rows of `out` (which `view` must be) and returns the first one
    // that was not started (the row count when every row was). Returns when
    // every started row is done and printed; the files' bar counts the rows
    // printed.
    int Run(JobView* view, const Row& row) override;

private:
    TerminalJobView* m_out;
    int m_workers;
};

// How many rows a run with -j `jobs` works on at once: never more than the
// rows, at least one.
int WorkersFor(int jobs, int rows);

// The runner of a run with `workers` at once: one worker runs the rows
// straight on `out`, several through a RowSequencer.
std::unique_ptr<RowRunner> RunnerFor(TerminalJobView* out, int workers);
