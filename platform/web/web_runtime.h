// The forms runtime in a web page, compiled with emscripten: every form a
// window element in the page (page_bridge.js builds and shows them), the
// painted controls on a canvas, command buttons and text boxes as real
// <button>s and <input>s. The loops take the player's events off the page's
// queue one at a time and sleep through Asyncify while it is empty, so a
// modal Show is a nested loop that gives the browser its turn; the timer runs
// on absolute deadlines of performance.now().
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/deadline_schedule.h"
#include "platform/forms.h"
#include "platform/interactive_runtime.h"
#include "platform/paint_model.h"

namespace webrt {

// Who the program is, as its windows show it: the icon (a URL of the page) of
// every form whose design asks for one.
struct ProgramIdentity {
  std::string IconUrl;
};

class WebRuntime : public forms::InteractiveRuntime {
 public:
  explicit WebRuntime(ProgramIdentity identity = {});
  ~WebRuntime() override;

  // Runs the program with `run` (which calls Runtime::Run). When it ends the
  // page shows that it has; a fatal error shows its message there instead,
  // and nothing of the program runs again (Exec does not return then).
  void Exec(const std::function<void()>& run);

 protected:
  void OnShow(forms::Form& f) override;
  void OnUnload(forms::Form& f) override;
  void ModalLoop(forms::Form& f) override;
  void MainLoop() override;
  void TimerChanged(forms::Timer& t) override;

 private:
  struct Widget {
    forms::Control* control;
    std::u16string shown;  // a text box's text as its <input> shows it
  };
  struct Window {
    int id;
    forms::Form* form;
    std::vector<Widget> widgets;  // by index in form->Controls(); control nullptr for painted ones
    forms::RepaintTracker tracker;
    bool shown = false;
  };
  struct TimerSlot {
    int id;
    forms::Timer* timer;
    forms::DeadlineSchedule schedule;
    int token = 0;  // a tick armed under another token is stale
  };

  void RunLoop(const forms::Form* until_unloaded);
  void Step();  // waits for one event of the page and handles it
  void AfterEvent() override;  // widgets, captions, paint, and which window takes input
  void StopTimers() override;

  Window& EnsureWindow(forms::Form& f);
  Window* WindowOf(const forms::Form& f);
  Window* WindowById(int id);
  void CreateWidgets(Window& w);
  void Refresh(Window& w);
  void Paint(Window& w);
  void Place(Window& w);
  void UpdateInput();

  void OnTimer(int id, int token);
  void OnKey(int key_code, int shift);
  void OnClick(int form_id, int control);
  void OnClose(int form_id);
  void OnText(int form_id, int control, int cursor);
  void OnHover(int form_id, double x_px, double y_px);
  TimerSlot& SlotOf(forms::Timer& t);

  std::map<const forms::Form*, std::unique_ptr<Window>> windows_;
  std::vector<std::unique_ptr<TimerSlot>> timers_;
  const forms::Form* input_form_ = nullptr;  // the window that has the focus and takes input
  ProgramIdentity identity_;
};

}  // namespace webrt
