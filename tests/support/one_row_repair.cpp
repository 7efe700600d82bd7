/*
 * Writes a fresh copy of the package and expects BeginRepairRun to succeed on that one path. It
 * then runs the repair with a recording view and a one-worker runner and returns the outcome of
 * the first row.
 */
#include "support/one_row_repair.h"

#include <gtest/gtest.h>

#include <QFile>

#include "recovery/job_control.h"
#include "recovery/repair_job.h"
#include "recovery/row_runner.h"
#include "support/recording_job_view.h"
#include "support/test_files.h"

RowOutcome RepairOneRow(const QString& path, const QByteArray& bytes, bool complete, QString* log) {
    QFile::remove(path);
    WriteBytes(path, bytes);
    JobControl control;
    RecordingJobView view({path});
    JobParams params{&control, &view};
    params.completePackages = complete;
    EXPECT_TRUE(BeginRepairRun(&params));
    OneWorkerRunner runner;
    RowOutcome outcome = RunRepair(&params, &runner).at(0);
    if (log) *log = view.logText;
    return outcome;
}
