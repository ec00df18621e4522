// What every runtime that a player drives through a window system shares:
// the way each event of the windows reaches the game. The second of the time
// of day is sampled for the event (game code sees one second for the whole of
// it, and a recording of the events can give it back), the delivery observer
// hears of it, then it goes to the contract; after it, the runtime brings its
// windows in line with the forms. A fatal error out of a handler stops the
// timers and ends the program through the runtime's fatal handler.
//
// forms::WindowedRuntime derives from it and supplies the hooks; the Qt,
// Win32 and web runtimes, on that, call the event entry points below from
// their toolkit's glue.
#pragma once

#include <functional>
#include <string>

#include "platform/forms.h"

namespace forms {

class InteractiveRuntime : public Runtime {
 public:
  // The second sampled when the runtime was made and again for each event
  // it delivers.
  int Second() override { return second_; }

  // At most one; nullptr for none.
  void SetDeliveryObserver(DeliveryObserver* observer) { observer_ = observer; }

  // A fatal error: `message` shown as the runtime shows errors, then the end
  // of the process. Each runtime installs its own; a test may install
  // another. It must not return.
  using FatalHandler = std::function<void(const std::string& message)>;
  void SetFatalHandler(FatalHandler h) { fatal_handler_ = std::move(h); }
  static constexpr int kFatalExitStatus = 1;

  // --- events from the windows, called by the runtime's glue ---
  void Click(CommandButton& b);
  void CloseBox(Form& f);
  void KeyDown(int key_code, int shift);  // a code beyond 16 bits is no key of the forms: dropped
  void Type(TextBox& box, const std::string& typed);
  void TimerFired(Timer& t);

 protected:
  InteractiveRuntime();

  // Runs the program with `run` (which calls Runtime::Run), a fatal error
  // ending it through the fatal handler.
  void RunProgram(const std::function<void()>& run);
  // Set once a fatal error has struck: no event is delivered after it.
  bool FatalStruck() const { return fatal_; }

  // --- hooks ---
  // After each delivered event: widgets, captions and repaints.
  virtual void AfterEvent() = 0;
  // When a fatal error strikes, before the handler runs.
  virtual void StopTimers() = 0;

 private:
  template <class Report, class Deliver>
  void Dispatch(Report&& report, Deliver&& deliver);
  [[noreturn]] void Fatal(const std::string& message);

  int second_;
  bool fatal_ = false;
  DeliveryObserver* observer_ = nullptr;
  FatalHandler fatal_handler_;
};

// The second of the time of day, 0 to 59 (a leap second counts as 59).
int WallClockSecond();

}  // namespace forms
