// The dump line: the whole state of one run of the program as one line of
// JSON, keys in a fixed order. quorrel-script prints it for `dump`; tests,
// benchmarks and the recorder compare states through it.
#pragma once

#include <string>

#include "game/program.h"

// The line, ending in a newline.
std::string DumpLine(Program& P);
