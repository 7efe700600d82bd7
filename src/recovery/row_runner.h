#pragma once

#include <functional>

class JobView;

// The one run loop of both jobs: which rows start, in which order, and where
// a stop ends the run. The window runs it with one worker; the terminal
// program with several, whose rows' lines are printed in row order as one
// worker would print them. What a row leaves is decided by the job, in
// `work`, the same way whichever runner runs it.
class RowRunner {
public:
    struct Row {
        // Asked in row order before a row is started, never for two rows at
        // once; false starts neither this row nor any after it.
        std::function<bool(int row)> take;
        // Does the row's work, telling `view` what it would tell the screen.
        std::function<void(int row, JobView* view)> work;
    };

    virtual ~RowRunner() = default;
    // Runs the rows of `view` and returns the first one that was not started
    // (the row count when every row was). The total bar counts the rows done.
    virtual int Run(JobView* view, const Row& row) = 0;
};

// Every row on the calling thread, one after another, straight on `view`.
class OneWorkerRunner : public RowRunner {
public:
    int Run(JobView* view, const Row& row) override;
};
