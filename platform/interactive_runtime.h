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

// A recorded session played in the windows in place of the player and the
// clock (quorrel-watch). While one is set on a runtime, the window system's
// input and the runtime's own timers reach no game, the second is the
// playback's, and each loop of the runtime asks it for the next event
// before each turn of the toolkit.
class Playback {
 public:
  virtual ~Playback() = default;
  // Delivers at most one event, through the runtime's entry points with
  // From::Playback. True to be asked again at once; false to be asked after
  // the toolkit's next event (a timer of its own firing, a control pressed).
  // It may end the run by throwing something that is no std::exception, out
  // of the loops and of Run, as the headless runtime's source does.
  virtual bool PlayNext() = 0;
  // The clock's second now.
  virtual int Second() = 0;
  // The player's key presses and close boxes, kept from the game while the
  // session plays: the playback's own controls.
  virtual void PlayerKey(int key_code) = 0;
  virtual void PlayerClose() = 0;
};

class InteractiveRuntime : public Runtime {
 public:
  // The second sampled when the runtime was made and again for each event
  // it delivers; the playback's while one is set.
  int Second() override { return playback_ != nullptr ? playback_->Second() : second_; }

  // At most one, set before the program runs and kept until the runtime
  // goes; nullptr for none.
  void SetPlayback(Playback* playback) { playback_ = playback; }

  // At most one; nullptr for none.
  void SetDeliveryObserver(DeliveryObserver* observer) { observer_ = observer; }

  // A fatal error: `message` shown as the runtime shows errors, then the end
  // of the process. Each runtime installs its own; a test may install
  // another. It must not return.
  using FatalHandler = std::function<void(const std::string& message)>;
  void SetFatalHandler(FatalHandler h) { fatal_handler_ = std::move(h); }
  static constexpr int kFatalExitStatus = 1;

  // --- events from the windows, called by the runtime's glue ---
  // Or from a playback, which alone reaches the game while it is set.
  enum class From { WindowSystem, Playback };
  void Click(CommandButton& b, From from = From::WindowSystem);
  void CloseBox(Form& f, From from = From::WindowSystem);
  // A code beyond 16 bits is no key of the forms: dropped.
  void KeyDown(int key_code, int shift, From from = From::WindowSystem);
  void Type(TextBox& box, const std::string& typed, From from = From::WindowSystem);
  void TimerFired(Timer& t, From from = From::WindowSystem);

 protected:
  InteractiveRuntime();

  // Runs the program with `run` (which calls Runtime::Run), a fatal error
  // ending it through the fatal handler.
  void RunProgram(const std::function<void()>& run);
  // Set once a fatal error has struck: no event is delivered after it.
  bool FatalStruck() const { return fatal_; }
  Playback* playback() const { return playback_; }

  // --- hooks ---
  // After each delivered event: widgets, captions and repaints.
  virtual void AfterEvent() = 0;
  // When a fatal error strikes, before the handler runs.
  virtual void StopTimers() = 0;

 private:
  template <class Report, class Deliver>
  void Dispatch(From from, Report&& report, Deliver&& deliver);
  [[noreturn]] void Fatal(const std::string& message);

  int second_;
  bool fatal_ = false;
  DeliveryObserver* observer_ = nullptr;
  Playback* playback_ = nullptr;
  FatalHandler fatal_handler_;
};

// The second of the time of day, 0 to 59 (a leap second counts as 59).
int WallClockSecond();

}  // namespace forms
