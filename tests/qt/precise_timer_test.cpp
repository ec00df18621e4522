// The Qt runtime's timer: a CLOCK_MONOTONIC timerfd with absolute deadlines,
// in the real event loop.
#include "platform/qt/precise_timer.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <functional>
#include <vector>

namespace {

// Runs the event loop until `done` holds (checked at each tick) or a timeout.
void RunUntil(qtrt::PreciseTimer&, const std::function<bool()>& done, QEventLoop& loop) {
  QTimer guard;
  guard.setSingleShot(true);
  QObject::connect(&guard, &QTimer::timeout, &loop, [&] { loop.exit(1); });
  guard.start(10'000);
  if (!done()) {
    ASSERT_EQ(loop.exec(), 0) << "timed out";
  }
}

TEST(PreciseTimer, KeepsFiringWhileItsOwnCallbackRunsANestedLoop) {
  constexpr std::int64_t kPeriodNs = 5'000'000;
  QEventLoop outer, nested;
  int depth = 0, max_depth = 0, nested_ticks = 0;
  qtrt::PreciseTimer timer([&] {
    ++depth;
    max_depth = std::max(max_depth, depth);
    if (depth == 1) {
      nested.exec();  // like a modal window opened inside a tick
      outer.exit(0);
    } else if (++nested_ticks == 3) {
      nested.exit(0);
    }
    --depth;
  });
  timer.Start(kPeriodNs);
  RunUntil(timer, [] { return false; }, outer);
  EXPECT_EQ(nested_ticks, 3);
  EXPECT_EQ(max_depth, 2);
}

TEST(PreciseTimer, ALateWakeUpFiresOnceAndKeepsTheSchedule) {
  // A stall of 7.5 periods: a schedule kept from the last wake-up would put
  // the next deadline half a period off the grid; catching up would fire the
  // missed ones as a burst. The deadlines the timer arms are read, not the
  // wake-up times, so a loaded machine cannot change the answer.
  constexpr std::int64_t kPeriodNs = 80'000'000;
  constexpr std::int64_t kStallNs = 7 * kPeriodNs + kPeriodNs / 2;
  QEventLoop loop;
  std::vector<std::int64_t> next;  // the deadline armed after each tick
  std::int64_t stall_ended = 0;
  qtrt::PreciseTimer* self = nullptr;
  qtrt::PreciseTimer timer([&] {
    next.push_back(self->Deadline());
    if (next.size() == 1) {  // the event loop is stuck for several periods
      const std::int64_t until = qtrt::PreciseTimer::Now() + kStallNs;
      while (qtrt::PreciseTimer::Now() < until) {
      }
      stall_ended = qtrt::PreciseTimer::Now();
    }
    if (next.size() == 3) loop.exit(0);
  });
  self = &timer;
  timer.Start(kPeriodNs);
  const std::int64_t first = timer.Deadline();
  RunUntil(timer, [] { return false; }, loop);
  ASSERT_EQ(next.size(), 3u);
  for (const std::int64_t d : next) EXPECT_EQ((d - first) % kPeriodNs, 0) << "off the grid of the first deadline";
  // The tick after the stall is the only one for it: the deadline it arms
  // lies ahead of the stall's end, and the next tick waits for it.
  EXPECT_GT(next[1], stall_ended);
  EXPECT_EQ(next[2] - next[1], kPeriodNs);
}

TEST(PreciseTimer, StopAndRestart) {
  constexpr std::int64_t kPeriodNs = 2'000'000;
  QEventLoop loop;
  int ticks = 0;
  qtrt::PreciseTimer timer([&] {
    if (++ticks == 2) loop.exit(0);
  });
  timer.Start(kPeriodNs);
  timer.Stop();
  EXPECT_FALSE(timer.Active());
  QCoreApplication::processEvents();
  EXPECT_EQ(ticks, 0);
  timer.Start(kPeriodNs);
  EXPECT_TRUE(timer.Active());
  RunUntil(timer, [] { return false; }, loop);
  EXPECT_EQ(ticks, 2);
}

TEST(PreciseTimer, ARestartInsideATickTakesEffectFromThatMoment) {
  // As when a new level shortens the interval from inside a tick: the next
  // tick falls one new period after the restart, neither at once nor on the
  // old schedule.
  constexpr std::int64_t kOldPeriodNs = 300'000'000;
  constexpr std::int64_t kNewPeriodNs = 20'000'000;
  QEventLoop loop;
  std::vector<std::int64_t> at;
  std::int64_t before_restart = 0, after_restart = 0, armed = 0, armed_after_second = 0;
  qtrt::PreciseTimer* self = nullptr;
  qtrt::PreciseTimer timer([&] {
    at.push_back(qtrt::PreciseTimer::Now());
    if (at.size() == 1) {
      before_restart = qtrt::PreciseTimer::Now();
      self->Start(kNewPeriodNs);
      after_restart = qtrt::PreciseTimer::Now();
      armed = self->Deadline();
    }
    if (at.size() == 2) armed_after_second = self->Deadline();
    if (at.size() == 3) loop.exit(0);
  });
  self = &timer;
  timer.Start(kOldPeriodNs);
  RunUntil(timer, [] { return false; }, loop);
  ASSERT_EQ(at.size(), 3u);
  EXPECT_GE(armed, before_restart + kNewPeriodNs);
  EXPECT_LE(armed, after_restart + kNewPeriodNs) << "still on the old schedule";
  EXPECT_GE(at[1], armed) << "fired before its deadline";
  EXPECT_EQ((armed_after_second - armed) % kNewPeriodNs, 0) << "off the new period's grid";
  EXPECT_GT(armed_after_second, armed);
}

}  // namespace
