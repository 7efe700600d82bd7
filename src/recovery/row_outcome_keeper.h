#pragma once

#include <optional>

#include "recovery/row_outcome.h"

// A view that keeps what the Repair run made of each row (the window). The
// Repair run hands each row's outcome over as soon as the row is done; the
// Save job then reads the row's working folder, kind and whether it was
// repaired from it, wherever the row has moved in the list since. Views
// without it (the terminal program's) are worked by the rows' marks and
// places. The jobs find it beside the JobView they are given.
class RowOutcomeKeeper {
public:
    virtual ~RowOutcomeKeeper() = default;
    virtual void KeepRowOutcome(const RowOutcome& outcome) = 0;
    // The kept outcome of row `row` as listed now; nullopt for a row added
    // since the run.
    virtual std::optional<RowOutcome> KeptRowOutcome(int row) = 0;
};
