#pragma once

#include "packaging/private_temp_test.h"
#include "recovery/job_control.h"
#include "recovery/work_area.h"
#include "support/recording_job_view.h"

// A Save job's surroundings: a recording view whose destination is the
// folder "out", and rows as the Repair job leaves them.
class SaveFixture : public PrivateTempTest {
protected:
    void SetUp() override {
        PrivateTempTest::SetUp();
        m_params.mainWnd = &m_control;
        m_params.view = &m_view;
        MakeFolder(Path("out"));
        m_view.destination = Path("out");
    }

    // A row as the Repair job leaves it: its path, its mark and, when
    // repaired, a working folder with a small presentation.
    void AddRow(const QString& path, bool repaired = true, bool withPicture = true) {
        const int row = static_cast<int>(m_view.rows.size());
        m_view.rows.push_back({path, repaired ? 1 : 0});
        if (!repaired) return;
        const QString work = WorkArea::OfRow(path, row).Folder();
        WriteBytes(work + "/mimetype", "application/vnd.oasis.opendocument.presentation");
        WriteBytes(work + "/content.xml", "row " + QByteArray::number(row));
        if (withPicture)
            WriteBytes(work + "/Pictures/p.png", "picture of row " + QByteArray::number(row));
    }

    JobControl m_control;
    RecordingJobView m_view;
    JobParams m_params;
};
