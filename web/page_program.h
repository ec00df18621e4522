// The game in the page: the web runtime, the program, and the recorder when
// the page asks for one (its address ending in ?record). Every event the
// runtime delivers is then also taken down as a scenario script, with the
// states quorrel-script must print when it plays it; the page offers both for
// download once the game has ended.
#pragma once

#include <functional>

#include "game/program.h"
#include "platform/web/web_runtime.h"

namespace web {

// Runs the game to its end; `ready`, when given, is called with the program
// and its runtime before it starts (a test page's hooks keep them).
int RunPage(int argc, char** argv, const std::function<void(Program&, webrt::WebRuntime&)>& ready = {});

}  // namespace web
