#pragma once

#include <string>

#include "usage/usage_doc.h"

// The parts of a manual page (roff, man macros) that come from a program's
// usage: the same words `--help` prints, set for `man`.
namespace usage {

// Plain text made safe for a roff text line: backslashes printed as such,
// every hyphen a minus sign (so an option copied from the page works), and
// a leading dot or quote not read as a request. The option values of
// `program` (DIR, N, FILE) are set in italics.
std::string RoffText(const std::string& text, const ProgramDoc& program);

// SYNOPSIS: the program, its options in brackets, the operands; then the
// forms that end the run at once (--help, --version).
std::string RoffSynopsis(const ProgramDoc& program);
// DESCRIPTION: the paragraphs before and after the options.
std::string RoffDescription(const ProgramDoc& program);
// OPTIONS: one tagged paragraph per option.
std::string RoffOptions(const ProgramDoc& program);
// EXIT STATUS: one tagged paragraph per status, then the paragraphs after them.
std::string RoffExitStatus(const ProgramDoc& program);

}  // namespace usage
