#include "web/page_program.h"

#include <emscripten/emscripten.h>

#include <memory>
#include <string>
#include <string_view>

#include "record/recorder.h"
#include "web/page_identity.h"

namespace {

// The recording, kept in memory for the page to offer.
class KeptRecording : public RecordingSink {
 public:
  bool Append(std::string_view script, std::string_view expected) override {
    script_.append(script);
    expected_.append(expected);
    return true;
  }
  const std::string& script() const { return script_; }
  const std::string& expected() const { return expected_; }

 private:
  std::string script_, expected_;
};

KeptRecording recording;

}  // namespace

extern "C" {

// The recording so far, for the page: the script, and what replaying it
// prints. Valid until the recording grows.
EMSCRIPTEN_KEEPALIVE const char* quorrel_recorded_script() { return recording.script().c_str(); }
EMSCRIPTEN_KEEPALIVE const char* quorrel_recorded_states() { return recording.expected().c_str(); }

}  // extern "C"

namespace web {

int RunPage(int argc, char** argv, const std::function<void(Program&, webrt::WebRuntime&)>& ready) {
  const bool record = argc > 1 && std::string(argv[1]) == "--record";
  webrt::WebRuntime rt(PageIdentity());
  Program program(rt);
  if (ready) ready(program, rt);
  std::unique_ptr<Recorder> recorder;
  if (record) {
    recorder = std::make_unique<Recorder>(program, recording);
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
