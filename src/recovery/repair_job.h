#pragma once

#include <vector>

#include "recovery/job_control.h"
#include "recovery/row_outcome.h"
#include "recovery/row_runner.h"

// The part of the Repair command that runs on the user-interface thread
// before the worker starts: the working root of the last run is removed, the
// view is put into its running state, the process-running flag is set, the log
// is emptied and both bars go to 0. params->mainWnd and params->view must be
// filled. Returns false, after telling the user why, when the working root may
// not be used; nothing has changed then.
bool BeginRepairRun(JobParams* params);

// The Repair worker: scans every listed package, extracts its members into a
// working folder of its own, logs each file's outcome and marks its row (1
// repaired, 0 not), then puts the view back into its idle state. Returns 1.
// It runs the rows with one worker (RunRepair with a OneWorkerRunner).
int RepairWorker(JobParams* params);

// The Repair run on `runner`: opens the run, repairs the rows the runner
// starts, reports the rest as stopped, closes the run. Returns what became
// of every row, in row order. Each row is worked with a JobParams of its own
// whose view is the one the runner gives it.
std::vector<RowOutcome> RunRepair(JobParams* params, RowRunner* runner);

// The steps of a run, for callers and tests that take them one by one.
//
// Opens the run on the worker's side: creates the working root and shows the
// progress group. False when the root turned out to be unusable (the user has
// been told); the rows are then reported but nothing is written for them.
bool OpenRepairRun(JobParams* params);
// Repairs row `row` holding `path`: scan, extract, complete, log and mark it.
// A row whose scan or extraction a stop cut short is reported not repaired.
RowOutcome RepairRow(int row, const QString& path, bool rootUsable, JobParams* params);
// Logs row `row` as not repaired because the user stopped the run, and unmarks it.
void LogRowStopped(JobView* view, int row);
// Closes the run: the closing lines, the idle state, the running flag back to 0.
void CloseRepairRun(JobParams* params);
