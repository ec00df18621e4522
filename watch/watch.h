// quorrel-watch FILE: a recorded session (any scenario script) played in the
// game's own windows, on any runtime with windows. Every command runs as
// quorrel-script runs it and prints what it prints; with --check the run ends
// as quorrel-script's does, with its status, else the game is held where the
// script left it until the player starts again or ends.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

#include "platform/windowed_runtime.h"

namespace watch {

struct Options {
  std::string file;
  bool check = false;
  int speed = 1;  // an index of kSpeeds
};

// Reads the command line. Returns nothing when the run is over already:
// --help and --version printed on `out` (status 0), or a usage error on
// `err` (status 2).
std::optional<Options> ReadCommandLine(int argc, char** argv, std::ostream& out, std::ostream& err, int& status);

// Plays the file in the windows of runtimes made by `make_runtime` (a fresh
// one each time the play starts again) and returns the exit status:
// quorrel-script's (0, 2, 3 for a fatal error of the game, 4 when the file
// cannot be read or the output written, then with "quorrel-watch:").
using RuntimeMaker = std::function<std::unique_ptr<forms::WindowedRuntime>()>;
int Watch(const Options& options, const RuntimeMaker& make_runtime, std::ostream& out, std::ostream& err);

}  // namespace watch
