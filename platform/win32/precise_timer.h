// A periodic timer on a waitable timer object, for the runtime's own loops to
// wait on beside the window messages.
//
// The deadlines lie on the performance counter, one period apart from the
// first: each is armed as the time still to go until it, so late wake-ups do
// not add up to drift, and a wake-up later than a whole period skips the
// deadlines it missed instead of firing them as a burst. A high-resolution
// timer is asked for where the system has one; elsewhere the system's timer
// resolution is raised to a millisecond while a timer runs, since the
// default 15.6 ms would shake a 60 ms tick by a quarter. The next deadline is
// armed before the callback runs, so the callback may run a nested loop and
// the timer keeps firing (re-entering the callback) meanwhile.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>

#include "platform/windowed_runtime.h"

namespace win32rt {

class PreciseTimer : public forms::ScheduledTimer {
 public:
  explicit PreciseTimer(std::function<void()> on_tick);
  ~PreciseTimer() override;

  // Signalled once the next deadline is due; the loop that sees it calls
  // Signalled().
  HANDLE Handle() const { return handle_; }
  void Signalled();
  // Nanoseconds on the performance counter.
  static std::int64_t Now();

  // --- forms::NativeTimer ---
  void Start(std::int64_t period_ns) override;
  void Stop() override;

 private:
  void Arm();

  HANDLE handle_ = nullptr;
  bool raised_resolution_ = false;  // timeBeginPeriod in force
};

}  // namespace win32rt
