#pragma once

#include <string>

#include "usage/usage_doc.h"

// The parts of a program's shell completion scripts that come from its
// usage: which options there are and what their values name. The scripts
// around them (how each shell offers files) are written by hand.
namespace usage {

// bash: every spelling, blank-separated ("-o --output -j --jobs ...").
std::string BashOptionWords(const ProgramDoc& program);
// bash: the spellings of the options whose value is of `kind`, as one case
// pattern ("-o|--output"); a pattern that matches nothing when there is none.
std::string BashCasePattern(const ProgramDoc& program, ValueKind kind);
// bash: the spellings of the options that end the run (--help), as one case pattern.
std::string BashEndingPattern(const ProgramDoc& program);

// zsh: one _arguments word per option, each a quoted word on a
// line of its own ending in a line continuation.
std::string ZshArgumentSpecs(const ProgramDoc& program);

// fish: one `complete` command per option.
std::string FishOptionCommands(const ProgramDoc& program);

}  // namespace usage
