// What every runtime with windows does the same way, written once: the
// window of each form and the timer of each forms timer, the loops, which
// window a dialog is shown over and where it goes, bringing the windows in
// line with the forms after each event and before a modal window appears,
// painting the forms not shown yet ahead of their first paint, and the end of
// a fatal error. A toolkit supplies narrow primitives: a window
// (NativeWindow), a timer (NativeTimer), one turn of its event loop and its
// wake-up, the work area, and the error box.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/deadline_schedule.h"
#include "platform/forms.h"
#include "platform/geometry.h"
#include "platform/interactive_runtime.h"

namespace forms {

// The window of one form, as a toolkit makes it.
class NativeWindow {
 public:
  virtual ~NativeWindow() = default;

  // On the screen now.
  virtual bool Visible() const = 0;
  // Brings the window in line with the form as it stands: caption, and the
  // widgets' boxes and texts (loading resets them to their design values).
  virtual void Refresh() = 0;
  // Schedules the repaint of what changed since the last call: the old and
  // the new place of every painted control whose box, visibility, fill or
  // caption differs. The first call repaints the whole window.
  virtual void RepaintChanged() = 0;
  // Paints at once what RepaintChanged scheduled; a toolkit that paints on
  // its next turn anyway leaves it.
  virtual void PaintNow() {}

  // The size of the client area, at x = y = 0, in the pixels the window is
  // placed in.
  virtual IntRect ClientExtent() const = 0;
  // Where the client area is on the screen.
  virtual IntRect ClientOnScreen() const = 0;
  // The frame around the client area.
  virtual Margins Frame() const = 0;
  // Puts the client area at `client`, the frame around it.
  virtual void MoveClient(const IntRect& client, const Margins& frame) = 0;

  // Whether the window can be shown above `owner` (nullptr: above none). A
  // window whose owner is fixed when it is made is made anew for another.
  virtual bool CanShowAbove(const NativeWindow* owner) const {
    (void)owner;
    return true;
  }
  // Appears above `owner` (nullptr: none), where MoveClient put it, and
  // takes the activation; painted whole.
  virtual void Show(NativeWindow* owner) = 0;
  virtual void Hide() = 0;
  // The keyboard focus to the first control that takes it (a text box's
  // text selected), else to the window itself.
  virtual void Focus() = 0;
  // Takes the activation back once the window above it has gone; a toolkit
  // that hands it back itself leaves it.
  virtual void Reactivate() {}
};

// A periodic timer, firing into the runtime.
class NativeTimer {
 public:
  NativeTimer() = default;
  virtual ~NativeTimer() = default;
  NativeTimer(const NativeTimer&) = delete;
  NativeTimer& operator=(const NativeTimer&) = delete;
  // Starts (or restarts) the period: the first tick falls one period from now.
  virtual void Start(std::int64_t period_ns) = 0;
  virtual void Stop() = 0;
};

// A timer on the deadlines of a DeadlineSchedule (no drift, missed deadlines
// dropped), calling `fire` at each tick.
class ScheduledTimer : public NativeTimer {
 public:
  bool Active() const { return schedule_.Active(); }

 protected:
  explicit ScheduledTimer(std::function<void()> fire) : fire_(std::move(fire)) {}

  DeadlineSchedule schedule_;
  const std::function<void()> fire_;
};

class WindowedRuntime : public InteractiveRuntime {
 public:
  ~WindowedRuntime() override;

  // Runs the program with `run` (which calls Runtime::Run), a fatal error
  // ending it through the fatal handler: by default the error box, then exit
  // status 1. Returns the exit status.
  int Exec(const std::function<void()>& run);

  // The window of a form, once it has been shown; nullptr before.
  NativeWindow* WindowOf(const Form& f) const;
  // Called by a window after its first paint on the screen: the program's
  // first paint has gone out, and the forms that are loaded but not shown
  // yet (the game window behind the menu) are painted ahead once the events
  // queued now have been handled.
  void FirstPainted(NativeWindow& w);
  // Whether the program's first paint has gone out (FirstPainted).
  bool FirstPaintDone() const { return painted_ahead_; }
  // Paints the forms that are loaded but have no window yet off the screen,
  // once, so that their first paint finds ready what it needs.
  void PaintLoadedFormsAhead();
  // The timer of a playback's pace, made anew by each call. It is kept with
  // the forms' timers (under no forms timer), so that a toolkit's loop that
  // waits on its timers waits on it too, and fires whether or not a playback
  // is set.
  NativeTimer& PlaybackTimer(std::function<void()> fire);

 protected:
  WindowedRuntime();

  // --- the contract's hooks, the same on every toolkit ---
  void OnShow(Form& f) override;
  void OnUnload(Form& f) override;
  void ModalLoop(Form& f) override;
  void MainLoop() override;
  void TimerChanged(Timer& t) override;
  // Every shown window refreshed and its changes repainted.
  void AfterEvent() override;
  void StopTimers() override;

  // --- primitives of the toolkit ---
  // A new window for `f`, above `owner` (nullptr: none) when it is shown.
  virtual std::unique_ptr<NativeWindow> MakeWindow(Form& f, NativeWindow* owner) = 0;
  // The part of the screen free for windows, on the screen of `owner`
  // (nullptr: the primary one).
  virtual IntRect WorkArea(const NativeWindow* owner) const = 0;
  // Whether the runtime places its windows at all (a Wayland compositor
  // places every window itself).
  virtual bool PlacesWindows() const { return true; }
  // A timer that calls `fire` at each tick.
  virtual std::unique_ptr<NativeTimer> MakeTimer(std::function<void()> fire) = 0;
  // Waits for the next event of the toolkit and handles it.
  virtual void Turn() = 0;
  // Makes a Turn that waits return; a toolkit whose Turn returns after each
  // event it handled leaves it.
  virtual void Wake() {}
  // After a window appeared or went: only the window of the input form
  // takes input. A toolkit whose modal windows keep the others out leaves it.
  virtual void InputChanged() {}
  // Shows a fatal error's message; the process ends once it returns.
  virtual void ShowErrorBox(const std::string& message) = 0;
  // Once the program has ended normally.
  virtual void Ended() {}
  // For a toolkit that paints ahead (it calls FirstPainted): calls
  // PaintLoadedFormsAhead once the events queued now have been handled, and
  // paints one form off the screen.
  virtual void PostPaintAhead(NativeWindow& painted) { (void)painted; }
  virtual void PaintAhead(const Form& f) { (void)f; }

  // For the derived runtime's own walks.
  const std::map<const Form*, std::unique_ptr<NativeWindow>>& Windows() const { return windows_; }
  const std::map<const Timer*, std::unique_ptr<NativeTimer>>& Timers() const { return timers_; }
  // The windows and timers go; a derived runtime calls it in its destructor,
  // while what they use of it is still there.
  void DestroyWindowsAndTimers();

 private:
  void RunLoop(const Form* until_unloaded);
  void RepaintShownWindows();
  void WakeFinishedLoops();
  NativeWindow& EnsureWindow(Form& f, NativeWindow* owner);
  void Place(NativeWindow& w, const Form& f);
  // The game window when it is on screen and `f` is another form, else nullptr.
  NativeWindow* ShownStartupWindow(const Form& f) const;

  std::map<const Form*, std::unique_ptr<NativeWindow>> windows_;
  std::map<const Timer*, std::unique_ptr<NativeTimer>> timers_;
  std::vector<const Form*> loops_;  // the loops running, outermost first; nullptr: the main loop
  bool painted_ahead_ = false;
};

}  // namespace forms
