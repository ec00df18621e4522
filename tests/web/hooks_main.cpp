// The page's program with hooks for the page's tests, called from the page
// between two events: `set` and `dump` lines of the scenario scripts on the
// game as it stands, the number of ticks the game timer has run, and the
// state that the last click, close or typing left (taken as the next event
// comes, before it acts: the timer may tick before the test can look).
#include <emscripten/emscripten.h>

#include <exception>
#include <sstream>
#include <string>

#include "script/dump_line.h"
#include "script/script_reader.h"
#include "script/state_commands.h"
#include "web/page_program.h"

namespace {

Program* program = nullptr;
long ticks = 0;

// Keeps the state that the last event other than a tick left.
class AfterEvent : public forms::DeliveryObserver {
 public:
  void Timer(forms::Timer&) override { Next(); }
  void KeyDown(int, int) override { Next(); }
  void Click(forms::CommandButton&) override { Acted(); }
  void CloseBox(forms::Form&) override { Acted(); }
  void Type(forms::TextBox&, const std::string&) override { Acted(); }

  // Empty until an event has come after the last act.
  std::string state;

 private:
  void Acted() {
    Next();
    pending_ = true;
    state.clear();
  }
  void Next() {
    if (pending_) state = DumpLine(*program);
    pending_ = false;
  }
  bool pending_ = false;
};
AfterEvent after_event;

}  // namespace

extern "C" {

// Runs the `set` and `dump` lines of `lines`; returns what the dumps print,
// or "error: " and the reason. Valid until the next call.
EMSCRIPTEN_KEEPALIVE const char* quorrel_test_command(const char* lines) {
  static std::string answer;
  std::ostringstream out;
  try {
    if (program == nullptr) throw std::runtime_error("the program has not started");
    headless::StringSource source(lines);
    headless::ScriptReader reader(source);
    StateCommands state(*program);
    while (const headless::Line* line = reader.Next()) {
      if (line->words[0] == "set")
        state.Set(*line);
      else if (line->words[0] == "dump")
        state.Dump(out);
      else
        line->Fail("not a state command: " + std::string(line->text));
    }
  } catch (const std::exception& e) {
    out << "error: " << e.what();
  }
  answer = out.str();
  return answer.c_str();
}

EMSCRIPTEN_KEEPALIVE long quorrel_test_ticks() { return ticks; }

EMSCRIPTEN_KEEPALIVE const char* quorrel_test_after_event() { return after_event.state.c_str(); }

}  // extern "C"

int main(int argc, char** argv) {
  return web::RunPage(argc, argv, [](Program& p, webrt::WebRuntime& rt) {
    program = &p;
    rt.SetDeliveryObserver(&after_event);
    const auto tick = p.frmGame.tmrGameSpeed.Tick;
    p.frmGame.tmrGameSpeed.Tick = [tick] {
      ++ticks;
      tick();
    };
  });
}
