#pragma once

#include <QString>

#include "markup/markup_tokens.h"

// Finding the parts of a table in the mini-markup.

// Position of the tag `<name` at or after `from` (a "<" doubled for escaping
// does not count), or -1.
int FindTag(const QString& text, const QString& name, int from);
// From a position just after "<table", the position of the "</table" that
// closes it (nested tables counted), or -1.
int FindTableEnd(const QString& text, int from);
// The position of `</name` (row or cell end) at or after `from`, skipping
// nested tables; stops (returns `limit`) at `limit`.
int FindPartEnd(const QString& text, const QString& name, int from, int limit);
