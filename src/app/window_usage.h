#pragma once

#include "usage/usage_doc.h"

// What pelmark tells about its command line: `--help` prints it, the manual
// page pelmark(1) and the shell completion are made from it.
const usage::ProgramDoc& WindowProgramDoc();
