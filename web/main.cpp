// Quorrel in a web page: the game on the web runtime. With the page's
// address ending in ?record, every event the runtime delivers is also taken
// down as a scenario script, with the states quorrel-script must print when
// it plays it; the page offers both for download once the game has ended.
#include <emscripten/emscripten.h>

#include <memory>
#include <sstream>
#include <string>

#include "game/program.h"
#include "platform/web/web_runtime.h"
#include "record/recorder.h"

namespace {

std::ostringstream recorded_script, recorded_states;

}  // namespace

extern "C" {

// The recording so far, for the page: the script, and what replaying it
// prints. Valid until the next call.
EMSCRIPTEN_KEEPALIVE const char* quorrel_recorded_script() {
  static std::string kept;
  kept = recorded_script.str();
  return kept.c_str();
}

EMSCRIPTEN_KEEPALIVE const char* quorrel_recorded_states() {
  static std::string kept;
  kept = recorded_states.str();
  return kept.c_str();
}

}  // extern "C"

int main(int argc, char** argv) {
  const bool record = argc > 1 && std::string(argv[1]) == "--record";
  webrt::WebRuntime rt({.IconUrl = "quorrel.svg"});
  Program program(rt);
  std::unique_ptr<Recorder> recorder;
  if (record) {
    recorder = std::make_unique<Recorder>(program, recorded_script, recorded_states);
    rt.SetDeliveryObserver(recorder.get());
  }
  rt.Exec([&] {
    program.Run();
    rt.SetDeliveryObserver(nullptr);
    if (recorder) recorder->Finish();
  });
  return 0;
}
