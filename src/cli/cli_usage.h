#pragma once

#include "usage/usage_doc.h"

// What pelmark-cli tells about its command line: `--help` prints it, the
// manual page pelmark-cli(1) and the shell completion are made from it.
const usage::ProgramDoc& CliProgramDoc();
