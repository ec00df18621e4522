/*
 * Window events and playback events pass through one gate, Dispatch, which filters them by origin,
 * settles the second, tells the observer and then delivers. A handler may open a modal loop, so
 * Dispatch can be entered again while an outer call still waits. Errors from a handler or from the
 * run itself end in Fatal.
 */
#include "platform/interactive_runtime.h"

#include <cstdlib>
#include <ctime>
#include <exception>

namespace forms {

int WallClockSecond() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
#ifdef _WIN32
  localtime_s(&local, &now);
#else
  localtime_r(&now, &local);
#endif
  return local.tm_sec > 59 ? 59 : local.tm_sec;
}

InteractiveRuntime::InteractiveRuntime() : second_(WallClockSecond()) {}

void InteractiveRuntime::RunProgram(const std::function<void()>& run) {
  try {
    run();
  } catch (const std::exception& e) {
    Fatal(e.what());
  }
}

template <class Report, class Deliver>
void InteractiveRuntime::Dispatch(From from, Report&& report, Deliver&& deliver) {
  if (fatal_ || Ending()) return;
  // While a session plays, the player's own input is kept from the game.
  if ((playback_ != nullptr) != (from == From::Playback)) return;
  // Sampled before the observer is told, so a recorder reading Second() gets the value the handler
  // starts with.
  if (playback_ == nullptr) second_ = WallClockSecond();
  if (observer_ != nullptr) report(*observer_);
  // What a playback throws to end the run is no std::exception: it passes through here and skips
  // AfterEvent.
  try {
    deliver();
  } catch (const std::exception& e) {
    Fatal(e.what());
  }
  AfterEvent();
}

void InteractiveRuntime::Fatal(const std::string& message) {
  // Set first, so that Dispatch drops events arriving while the handler shows its message.
  fatal_ = true;
  StopTimers();
  if (fatal_handler_) fatal_handler_(message);
  std::abort();  // a fatal handler never returns
}

void InteractiveRuntime::Click(CommandButton& b, From from) {
  Dispatch(from, [&](DeliveryObserver& o) { o.Click(b); }, [&] { DeliverClick(b); });
}

void InteractiveRuntime::CloseBox(Form& f, From from) {
  // After a fatal error this falls through to Dispatch, which drops the event.
  if (from == From::WindowSystem && playback_ != nullptr && !fatal_) return playback_->PlayerClose();
  Dispatch(from, [&](DeliveryObserver& o) { o.CloseBox(f); }, [&] { DeliverClose(f); });
}

void InteractiveRuntime::KeyDown(int key_code, int shift, From from) {
  // A code such as 40000 stops here, before playback or observer hears of it.
  if (key_code < vb::Int16::kMin || key_code > vb::Int16::kMax) return;
  if (from == From::WindowSystem && playback_ != nullptr && !fatal_) return playback_->PlayerKey(key_code);
  Dispatch(from, [&](DeliveryObserver& o) { o.KeyDown(key_code, shift); },
           [&] { DeliverKeyDown(vb::Int16(key_code), vb::Int16(shift)); });
}

void InteractiveRuntime::Type(TextBox& box, const std::string& typed, From from) {
  Dispatch(from, [&](DeliveryObserver& o) { o.Type(box, typed); }, [&] { DeliverText(box, typed); });
}

void InteractiveRuntime::TimerFired(Timer& t, From from) {
  Dispatch(from, [&](DeliveryObserver& o) { o.Timer(t); }, [&] { DeliverTimer(t); });
}

}  // namespace forms
