// A periodic timer on a CLOCK_MONOTONIC timerfd with absolute expirations,
// watched by a QSocketNotifier.
//
// Each period is added to the previous deadline, not to the time of the last
// wake-up, so late wake-ups do not accumulate into drift. A wake-up that is
// later than a whole period skips the deadlines it missed instead of firing
// them as a burst. The fd is acknowledged and the next deadline armed before
// the callback runs, so the callback may run a nested event loop and the
// timer keeps firing (re-entering the callback) meanwhile.
#pragma once

#include <cstdint>
#include <functional>

class QSocketNotifier;

namespace qtrt {

class PreciseTimer {
 public:
  explicit PreciseTimer(std::function<void()> on_tick);
  ~PreciseTimer();
  PreciseTimer(const PreciseTimer&) = delete;
  PreciseTimer& operator=(const PreciseTimer&) = delete;

  // Start (or restart) the schedule: the first tick falls one period from now.
  void Start(std::int64_t period_ns);
  void Stop();
  bool Active() const { return period_ns_ > 0; }

  // Nanoseconds on CLOCK_MONOTONIC.
  static std::int64_t Now();

 private:
  void Arm();
  void OnReadable();

  int fd_ = -1;
  QSocketNotifier* notifier_ = nullptr;
  std::int64_t period_ns_ = 0;    // 0 while stopped
  std::int64_t deadline_ns_ = 0;  // next expiration, CLOCK_MONOTONIC
  std::function<void()> on_tick_;
};

}  // namespace qtrt
