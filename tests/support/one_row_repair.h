#pragma once

#include <QByteArray>
#include <QString>

#include "recovery/row_outcome.h"

// Writes `bytes` to `path` (replacing what was there) and repairs that one
// package as the Repair run does, with one worker and the completion switch
// as given. Returns the row's outcome; the run's log goes to `log` when given.
RowOutcome RepairOneRow(const QString& path, const QByteArray& bytes, bool complete,
                        QString* log = nullptr);
