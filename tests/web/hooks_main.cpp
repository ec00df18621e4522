// The page's program with hooks for the page's tests, called from the page
// between two events: `set` and `dump` lines of the scenario scripts on the
// game as it stands, the number of ticks the game timer has run, and the
// state that the last click, close or typing left (taken as the next event
// comes, before it acts: the timer may tick before the test can look), and
// in the page's script a full repaint of a window as the page asks for one.
#include <emscripten/emscripten.h>

#include <cstdint>
#include <cstdio>
#include <exception>
#include <sstream>
#include <string>

#include "script/dump_line.h"
#include "script/script_reader.h"
#include "script/state_commands.h"
#include "tests/runtime/probes.h"
#include "tests/web/json_text.h"
#include "web/page_program.h"

namespace {

Program* program = nullptr;
const forms::Runtime* runtime = nullptr;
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

// The probe points of the form named `form` as it stands, on a window whose
// background is `background` (0xRRGGBB), as JSON: [{"x":..,"y":..,
// "colour":0xRRGGBB,"what":".."}, ...] in client pixels; null for no such
// form. Valid until the next call.
EMSCRIPTEN_KEEPALIVE const char* quorrel_test_probes(const char* form, int background) {
  static std::string answer;
  answer = "null";
  if (runtime == nullptr) return answer.c_str();
  for (const forms::Form* f : runtime->AllForms()) {
    if (f->Design.Name != form) continue;
    const forms::Rgb back{static_cast<std::uint8_t>(background >> 16 & 255),
                          static_cast<std::uint8_t>(background >> 8 & 255),
                          static_cast<std::uint8_t>(background & 255)};
    answer = "[";
    const char* sep = "";
    for (const conformance::Probe& p : conformance::Probes(*f, back)) {
      char point[80];
      std::snprintf(point, sizeof point, "{\"x\":%d,\"y\":%d,\"colour\":%u,\"what\":", p.x, p.y,
                    static_cast<unsigned>(conformance::Packed(p.colour)));
      answer += sep + std::string(point) + web_tests::Json(p.what) + "}";
      sep = ",";
    }
    answer += "]";
  }
  return answer.c_str();
}

}  // extern "C"

int main(int argc, char** argv) {
  // Module.quorrelTestRepaint(form) has the window of the form named repaint
  // its whole client area, through the event the page raises when its
  // canvases have to be painted anew; false when the form has no window.
  // Module.quorrelTestIdle() tells whether the program waits for an event
  // with none queued, or has ended: every event raised before has been
  // handled. Both are called from the page's script, never from the module,
  // which the event wakes.
  EM_ASM({
    Module.quorrelTestRepaint = function(name) {
      for (var id in WEBRT.windows) {
        if (WEBRT.windows[id].name !== name) continue;
        WEBRT.push([7, Number(id), 0, 0]);
        return true;
      }
      return false;
    };
    // How many events the page has raised, for a test to see that an event
    // it made reached the program.
    Module.quorrelTestEventsRaised = 0;
    var push = WEBRT.push;
    WEBRT.push = function(event) {
      ++Module.quorrelTestEventsRaised;
      push(event);
    };
    Module.quorrelTestIdle = function() {
      return WEBRT.queue.length === 0 && (WEBRT.wake !== null || document.body.dataset.state !== undefined);
    };
  });
  return web::RunPage(argc, argv, [](Program& p, webrt::WebRuntime& rt) {
    program = &p;
    runtime = &rt;
    rt.SetDeliveryObserver(&after_event);
    const auto tick = p.frmGame.tmrGameSpeed.Tick;
    p.frmGame.tmrGameSpeed.Tick = [tick] {
      ++ticks;
      tick();
    };
  });
}
