#include "web/page_program.h"

#include <emscripten/emscripten.h>

#include <memory>
#include <sstream>
#include <string>

#include "record/recorder.h"

namespace {

std::ostringstream recorded_script, recorded_states;

const char* Kept(const std::ostringstream& out) {
  static std::string kept;
  kept = out.str();
  return kept.c_str();
}

}  // namespace

extern "C" {

// The recording so far, for the page: the script, and what replaying it
// prints. Valid until the next call of either.
EMSCRIPTEN_KEEPALIVE const char* quorrel_recorded_script() { return Kept(recorded_script); }
EMSCRIPTEN_KEEPALIVE const char* quorrel_recorded_states() { return Kept(recorded_states); }

}  // extern "C"

namespace web {

int RunPage(int argc, char** argv, const std::function<void(Program&, webrt::WebRuntime&)>& ready) {
  const bool record = argc > 1 && std::string(argv[1]) == "--record";
  webrt::WebRuntime rt({.IconUrl = "quorrel.svg"});
  Program program(rt);
  if (ready) ready(program, rt);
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

}  // namespace web
