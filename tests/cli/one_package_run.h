#pragma once

#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "packaging/save_job.h"
#include "recovery/repair_job.h"
#include "support/recording_job_view.h"

// The manifest of a presentation that lists `members`, each with no media type.
inline QByteArray PresentationManifest(const QStringList& members) {
    QByteArray xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><manifest:manifest "
        "xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\" "
        "manifest:version=\"1.2\"><manifest:file-entry manifest:full-path=\"/\" "
        "manifest:media-type=\"application/vnd.oasis.opendocument.presentation\"/>";
    for (const QString& m : members)
        xml += "<manifest:file-entry manifest:full-path=\"" + m.toUtf8() +
               "\" manifest:media-type=\"\"/>";
    return xml + "</manifest:manifest>";
}

// What the Repair and the Save run made of one package.
struct OnePackageRun {
    RowOutcome repair;
    SaveRunOutcome save;
};

// Repairs the package at `path` and saves it into `destination`, with one
// worker and the completion switch as given, as the terminal program does.
inline OnePackageRun RepairAndSave(const QString& path, const QString& destination, bool complete) {
    JobControl control;
    RecordingJobView view(QStringList{path});
    view.destination = destination;
    JobParams params{&control, &view};
    params.completePackages = complete;
    OneWorkerRunner runner;
    EXPECT_TRUE(BeginRepairRun(&params));
    OnePackageRun run;
    run.repair = RunRepair(&params, &runner).at(0);
    run.save = RunSave(&params, &runner);
    return run;
}
