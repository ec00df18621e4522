// A periodic timer on a CLOCK_MONOTONIC timerfd with absolute expirations,
// watched by a QSocketNotifier, on the deadlines of a forms::DeadlineSchedule
// (no drift, missed deadlines dropped). The fd is acknowledged and the next
// deadline armed before the callback runs, so the callback may run a nested
// event loop and the timer keeps firing (re-entering the callback) meanwhile.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/windowed_runtime.h"

class QSocketNotifier;

namespace qtrt {

class PreciseTimer : public forms::ScheduledTimer {
 public:
  explicit PreciseTimer(std::function<void()> on_tick);
  ~PreciseTimer() override;

  // The deadline armed next, CLOCK_MONOTONIC nanoseconds; inside the callback
  // it is already the one after the tick that is running.
  std::int64_t Deadline() const { return schedule_.Deadline(); }
  // Nanoseconds on CLOCK_MONOTONIC.
  static std::int64_t Now();

  // --- forms::NativeTimer ---
  void Start(std::int64_t period_ns) override;
  void Stop() override;

 private:
  void Arm();
  void OnReadable();

  int fd_ = -1;
  QSocketNotifier* notifier_ = nullptr;
};

}  // namespace qtrt
