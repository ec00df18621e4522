#include "platform/win32/precise_timer.h"

#include <timeapi.h>

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace win32rt {

namespace {

// Windows 10 1803 and later; older systems refuse the flag.
constexpr DWORD kHighResolution = 0x00000002;  // CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
constexpr std::int64_t kNsPerTimerUnit = 100;  // a waitable timer counts in 100 ns

}  // namespace

PreciseTimer::PreciseTimer(std::function<void()> on_tick) : ScheduledTimer(std::move(on_tick)) {
  handle_ = CreateWaitableTimerExW(nullptr, nullptr, kHighResolution, TIMER_ALL_ACCESS);
  if (handle_ == nullptr) {
    handle_ = CreateWaitableTimerExW(nullptr, nullptr, 0, TIMER_ALL_ACCESS);
    raised_resolution_ = true;
  }
  if (handle_ == nullptr) throw std::runtime_error("cannot create a timer");
}

PreciseTimer::~PreciseTimer() {
  Stop();
  CloseHandle(handle_);
}

std::int64_t PreciseTimer::Now() {
  static const std::int64_t frequency = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return static_cast<std::int64_t>(f.QuadPart);
  }();
  LARGE_INTEGER c;
  QueryPerformanceCounter(&c);
  const std::int64_t ticks = c.QuadPart;
  // Split, so that the product stays inside 64 bits for centuries of uptime.
  return ticks / frequency * 1'000'000'000 + ticks % frequency * 1'000'000'000 / frequency;
}

void PreciseTimer::Start(std::int64_t period_ns) {
  if (period_ns <= 0) {
    Stop();
    return;
  }
  if (raised_resolution_ && !Active()) timeBeginPeriod(1);
  schedule_.Start(Now(), period_ns);
  Arm();
}

void PreciseTimer::Stop() {
  if (Active() && raised_resolution_) timeEndPeriod(1);
  schedule_.Stop();
  CancelWaitableTimer(handle_);
}

void PreciseTimer::Arm() {
  // A negative due time is relative to now; zero or less to go is due at once.
  const std::int64_t to_go = std::max<std::int64_t>(schedule_.Deadline() - Now(), 0);
  LARGE_INTEGER due;
  due.QuadPart = -std::max<std::int64_t>(to_go / kNsPerTimerUnit, 1);
  SetWaitableTimer(handle_, &due, 0, nullptr, nullptr, FALSE);
}

void PreciseTimer::Signalled() {
  if (!Active()) return;
  const std::int64_t now = Now();
  if (now < schedule_.Deadline()) {  // woken a little early: wait out the rest
    Arm();
    return;
  }
  schedule_.Fired(now);
  Arm();
  fire_();
}

}  // namespace win32rt
