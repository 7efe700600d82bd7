#pragma once

#include <QString>

#include "recovery/ledger/member_ledger.h"
#include "recovery/package_completion.h"
#include "recovery/salvage/salvage_result.h"

// The completion log line of a file: what salvage and the completion step
// did, e.g. "<path> file is completed: content.xml salvaged, 41 slides kept,
// manifest rebuilt....". Members the check against the witnesses found
// damaged or missing that no step named are named too. Empty when nothing
// changed and nothing was lost.
QString CompletedLogLine(const QString& packagePath, const SalvageResult& salvage,
                         const CompletionResult& completion, const MemberLedger& ledger = {});

// The red line of a file whose slides were lost.
QString SlidesLostLogLine(const QString& packagePath);

// The terminal's summary of one file: "slides kept: 41" or "slides lost".
QString SlidesSummary(const SalvageResult& salvage);
