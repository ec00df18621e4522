#include "platform/windowed_runtime.h"

#include <cstdio>
#include <cstdlib>

namespace forms {

namespace {

constexpr std::int64_t kNsPerMs = 1'000'000;

}  // namespace

WindowedRuntime::WindowedRuntime() {
  SetFatalHandler([this](const std::string& message) {
    ShowErrorBox(message);
    std::fflush(stdout);
    std::fflush(stderr);
    // The handlers that were running when the error struck are still on the
    // stack; none of them may go on, so the process ends here.
    std::_Exit(kFatalExitStatus);
  });
}

WindowedRuntime::~WindowedRuntime() { DestroyWindowsAndTimers(); }

void WindowedRuntime::DestroyWindowsAndTimers() {
  timers_.clear();
  windows_.clear();
}

int WindowedRuntime::Exec(const std::function<void()>& run) {
  RunProgram(run);
  Ended();
  return 0;
}

NativeWindow* WindowedRuntime::WindowOf(const Form& f) const {
  const auto it = windows_.find(&f);
  return it == windows_.end() ? nullptr : it->second.get();
}

// --- events -------------------------------------------------------------------------

void WindowedRuntime::RepaintShownWindows() {
  for (auto& [form, window] : windows_) {
    if (!window->Visible()) continue;
    window->Refresh();
    window->RepaintChanged();
  }
}

void WindowedRuntime::AfterEvent() {
  RepaintShownWindows();
  WakeFinishedLoops();
}

void WindowedRuntime::StopTimers() {
  for (auto& [timer, native] : timers_) native->Stop();
}

void WindowedRuntime::WakeFinishedLoops() {
  for (const Form* until : loops_)
    if (LoopShouldReturn(until)) return Wake();
}

// --- windows ------------------------------------------------------------------------

void WindowedRuntime::FirstPainted(NativeWindow& w) {
  if (painted_ahead_) return;
  painted_ahead_ = true;
  // The player is looking at the first window now.
  PostPaintAhead(w);
}

void WindowedRuntime::PaintLoadedFormsAhead() {
  if (FatalStruck() || Ending()) return;
  for (const Form* f : AllForms())
    if (f->Loaded() && WindowOf(*f) == nullptr) PaintAhead(*f);
}

NativeWindow& WindowedRuntime::EnsureWindow(Form& f, NativeWindow* owner) {
  auto& slot = windows_[&f];
  if (slot && !slot->CanShowAbove(owner)) slot.reset();
  if (!slot) slot = MakeWindow(f, owner);
  return *slot;
}

NativeWindow* WindowedRuntime::ShownStartupWindow(const Form& f) const {
  NativeWindow* game = StartupForm() != nullptr && &f != StartupForm() ? WindowOf(*StartupForm()) : nullptr;
  return game != nullptr && game->Visible() ? game : nullptr;
}

void WindowedRuntime::Place(NativeWindow& w, const Form& f) {
  if (!PlacesWindows()) return;
  // The start-up form goes to the middle of the screen; every other window to
  // the middle of the game window while that is shown, else of the screen.
  const NativeWindow* game =
      f.Design.StartUp == FormDesign::Position::CenterOwner ? ShownStartupWindow(f) : nullptr;
  const IntRect owner = game != nullptr ? game->ClientOnScreen() : IntRect{};
  const IntRect size = w.ClientExtent();
  const Margins frame = w.Frame();
  const IntRect at = PlaceWindow(size.w, size.h, frame, WorkArea(game), game != nullptr ? &owner : nullptr);
  w.MoveClient(at, frame);
}

void WindowedRuntime::OnShow(Form& f) {
  // A window opened from inside a handler (the menu after the last ball, the
  // level announcement from inside the tick) holds that handler up until it
  // closes: what the handler changed so far goes to the screen now.
  RepaintShownWindows();
  // A dialog shown over the game window stays above it. The menu at
  // start-up, shown before the game window, has no owner.
  NativeWindow* owner = ShownStartupWindow(f);
  NativeWindow& w = EnsureWindow(f, owner);
  w.Refresh();
  Place(w, f);
  // Shown first, then the others kept from input, so that the activation
  // stays in the program.
  w.Show(owner);
  InputChanged();
  w.Focus();
  w.RepaintChanged();
  w.PaintNow();
}

void WindowedRuntime::OnUnload(Form& f) {
  for (Timer* t : f.Timers()) {
    const auto it = timers_.find(t);
    if (it != timers_.end()) it->second->Stop();
  }
  // The window that takes input next takes it before this one goes, so that
  // the activation is handed to it.
  InputChanged();
  if (NativeWindow* w = WindowOf(f)) {
    w->Hide();
    if (!Ending())
      if (NativeWindow* next = WindowOf(*InputForm()); next != nullptr && next->Visible()) next->Reactivate();
  }
  WakeFinishedLoops();
  // Unloading the start-up form ends the program once this returns: inside
  // a delivered event the loops see it after the event; an end reached
  // outside one (a call from a test, say) wakes the loop that waits.
  if (&f == StartupForm()) Wake();
}

// --- loops --------------------------------------------------------------------------

void WindowedRuntime::RunLoop(const Form* until_unloaded) {
  loops_.push_back(until_unloaded);
  // A playback may end the run by throwing out of the loops.
  struct Leave {
    std::vector<const Form*>& loops;
    ~Leave() { loops.pop_back(); }
  } leave{loops_};
  while (!FatalStruck() && !LoopShouldReturn(until_unloaded)) {
    if (playback() != nullptr && playback()->PlayNext()) continue;
    Turn();
  }
}

void WindowedRuntime::ModalLoop(Form& f) { RunLoop(&f); }

void WindowedRuntime::MainLoop() { RunLoop(nullptr); }

// --- timers -------------------------------------------------------------------------

NativeTimer& WindowedRuntime::PlaybackTimer(std::function<void()> fire) {
  auto& slot = timers_[nullptr];
  slot = MakeTimer(std::move(fire));
  return *slot;
}

void WindowedRuntime::TimerChanged(Timer& t) {
  auto& slot = timers_[&t];
  if (!slot) slot = MakeTimer([this, &t] { TimerFired(t); });
  // A playback's ticks stand for the timer's own.
  if (!FatalStruck() && playback() == nullptr && TimerFires(t))
    slot->Start(static_cast<std::int64_t>(t.Interval()) * kNsPerMs);
  else
    slot->Stop();
}

}  // namespace forms
