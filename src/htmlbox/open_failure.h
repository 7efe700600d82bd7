#pragma once

#include <QString>
#include <functional>

#include "markup/markup.h"

// What the program says when the desktop cannot open an address, a mail
// address, a folder or a file it was asked to open: which one, and why.
Markup OpenFailureText(const QString& address);

// Tells the user that `address` could not be opened. The message call
// reports it in the message box (exclamation icon, OK); without a reporter
// it goes to the standard error stream.
void ReportOpenFailure(const QString& address);

// Where ReportOpenFailure goes; an empty function restores stderr.
void SetOpenFailureReporter(std::function<void(const QString& address)> reporter);
