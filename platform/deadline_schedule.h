// The schedule of a periodic timer on a monotonic clock of the runtime's
// choosing, in nanoseconds. Each period is added to the previous deadline,
// not to the time of the last wake-up, so late wake-ups do not add up to a
// drift; a wake-up later than a whole period drops the deadlines it missed
// instead of firing them as a burst, and keeps the phase of the first.
#pragma once

#include <cstdint>

namespace forms {

class DeadlineSchedule {
 public:
  // Start (or restart) the schedule: the first deadline falls one period
  // from `now_ns`. A period of 0 or less stops it.
  void Start(std::int64_t now_ns, std::int64_t period_ns);
  void Stop() { period_ns_ = 0; }
  bool Active() const { return period_ns_ > 0; }
  // The next deadline; meaningful while Active.
  std::int64_t Deadline() const { return deadline_ns_; }
  // The due deadline has fired at `now_ns`: the next deadline is the first
  // one of the schedule after `now_ns`. Returns how many deadlines were
  // dropped on the way (0 for a wake-up less than a period late, and while
  // stopped, when nothing changes).
  std::int64_t Fired(std::int64_t now_ns);

 private:
  std::int64_t period_ns_ = 0;  // 0 while stopped
  std::int64_t deadline_ns_ = 0;
};

}  // namespace forms
