#pragma once

#include <QString>
#include <QStringList>

#include "recovery/ledger/member_ledger.h"
#include "recovery/package_completion.h"
#include "recovery/package_kind.h"
#include "recovery/salvage/salvage_result.h"
#include "recovery/work_area.h"

// What became of one row of a Repair run. The log lines and the row's mark
// are written from it, and the terminal program's summary and exit status
// are built from it; nothing about a row is read back from the log.
struct RowOutcome {
    enum class Result {
        NotStarted,    // a stop came before the row was reached
        NotOpened,     // the package could not be opened (the user has been told why)
        NothingFound,  // no member was found, or there was nowhere to put them
        CutShort,      // a stop cut its scan or its extraction short
        Repaired,
    };

    int row = -1;
    QString packagePath;
    Result result = Result::NotStarted;
    bool scanCutShort = false;        // the walk over the package was ended by a stop
    bool extractionCutShort = false;  // the members' extraction was ended by a stop
    // The errno of the first read of the package that failed (damaged
    // media), or 0: the file is damaged and the scan went on past it.
    int readError = 0;
    PackageKind kind;
    // What salvage kept and lost (Slides::NotChecked with the completion switch off).
    SalvageResult salvage;
    CompletionResult completion;
    // Members the extraction left out, for want of room on the working folder's disk.
    QStringList leftOut;
    // Every member any witness names and what became of it, checked against
    // the witnesses in both completion modes. The summary, the exit status,
    // the report's `lost` list and the completion log line are read from it.
    MemberLedger ledger;
    WorkArea workArea;  // empty when nothing was written for the row

    bool Repaired() const { return result == Result::Repaired; }
    bool CutShort() const { return scanCutShort || extractionCutShort; }
};
