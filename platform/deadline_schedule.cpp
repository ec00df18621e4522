/*
 * Fired advances the deadline set by Start in whole periods.
 */
#include "platform/deadline_schedule.h"

namespace forms {

void DeadlineSchedule::Start(std::int64_t now_ns, std::int64_t period_ns) {
  if (period_ns <= 0) return Stop();
  period_ns_ = period_ns;
  deadline_ns_ = now_ns + period_ns;
}

std::int64_t DeadlineSchedule::Fired(std::int64_t now_ns) {
  if (!Active()) return 0;
  deadline_ns_ += period_ns_;
  if (deadline_ns_ > now_ns) return 0;
  // With period 10 and deadline 100, firing at 125 drops 110 and 120, leaving 130.
  const std::int64_t missed = (now_ns - deadline_ns_) / period_ns_ + 1;
  deadline_ns_ += missed * period_ns_;
  return missed;
}

}  // namespace forms
