/*
 * Turns the expirations of a kernel timer into calls of fire_ on the event loop. Start sets the
 * schedule and Arm hands its deadline to the fd; once the fd is readable, OnReadable takes the
 * expiration, moves the schedule on, arms again and then fires. Schedule and fd share one clock,
 * so deadlines pass to the kernel unchanged.
 */
#include "platform/qt/precise_timer.h"

#include <sys/timerfd.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <cerrno>
#include <ctime>
#include <stdexcept>
#include <string>

namespace qtrt {

namespace {

constexpr std::int64_t kNsPerSecond = 1'000'000'000;

// The kernel wants the nanosecond part below one second: 2,500,000,000 becomes 2 s and 500,000,000
// ns.
timespec ToTimespec(std::int64_t ns) {
  timespec ts{};
  ts.tv_sec = static_cast<time_t>(ns / kNsPerSecond);
  ts.tv_nsec = static_cast<long>(ns % kNsPerSecond);
  return ts;
}

}  // namespace

std::int64_t PreciseTimer::Now() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * kNsPerSecond + ts.tv_nsec;
}

PreciseTimer::PreciseTimer(std::function<void()> on_tick) : ScheduledTimer(std::move(on_tick)) {
  fd_ = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
  if (fd_ < 0) throw std::runtime_error("timerfd_create failed: errno " + std::to_string(errno));
  notifier_ = new QSocketNotifier(fd_, QSocketNotifier::Read);
  QObject::connect(notifier_, &QSocketNotifier::activated, [this] { OnReadable(); });
}

PreciseTimer::~PreciseTimer() {
  // The notifier goes first, so that the event loop never watches a closed descriptor.
  delete notifier_;
  close(fd_);
}

void PreciseTimer::Start(std::int64_t period_ns) {
  schedule_.Start(Now(), period_ns);
  // A schedule left inactive by this period must also disarm the fd, or an earlier arming could
  // still expire.
  if (schedule_.Active())
    Arm();
  else
    Stop();
}

void PreciseTimer::Stop() {
  schedule_.Stop();
  itimerspec off{};
  timerfd_settime(fd_, TFD_TIMER_ABSTIME, &off, nullptr);  // also clears a pending expiration
}

void PreciseTimer::Arm() {
  itimerspec when{};
  when.it_value = ToTimespec(schedule_.Deadline());  // one shot; each tick arms the next
  timerfd_settime(fd_, TFD_TIMER_ABSTIME, &when, nullptr);
}

void PreciseTimer::OnReadable() {
  std::uint64_t expirations = 0;
  // Nothing to read: the timer was stopped or re-armed after it became readable.
  if (read(fd_, &expirations, sizeof expirations) != static_cast<ssize_t>(sizeof expirations)) return;
  if (!Active()) return;
  schedule_.Fired(Now());
  Arm();
  fire_();
}

}  // namespace qtrt
