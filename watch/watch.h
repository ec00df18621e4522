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

class Player;

struct Options {
  std::string file;
  // The script itself, for a host with no files to open (the page); `file`
  // then only names it.
  std::optional<std::string> text;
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

// What a host whose process outlives the play (the page) does in place of
// quorrel-watch's own ways.
struct Host {
  // Each play from the first line, once its player is made; and each change
  // of the controls and the script's running out, with the line that says
  // what happened. Given, they are told here instead of on `err`, which
  // then gets only what quorrel-script prints there.
  std::function<void(const Player& player)> playing;
  std::function<void(const Player& player, const std::string& what)> changed;
  // A fatal error of the game ends the play with status 3 instead of the
  // process, once the handlers on the stack have been left.
  bool fatal_ends_play = false;
};

int Watch(const Options& options, const RuntimeMaker& make_runtime, std::ostream& out, std::ostream& err,
          const Host& host = {});

}  // namespace watch
