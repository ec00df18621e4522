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
  // the third tick half a period off the grid; catching up would fire it at once.
  constexpr std::int64_t kPeriodNs = 80'000'000;
  constexpr std::int64_t kStallNs = 7 * kPeriodNs + kPeriodNs / 2;
  QEventLoop loop;
  std::vector<std::int64_t> at;
  std::int64_t started = 0;
  qtrt::PreciseTimer timer([&] {
    at.push_back(qtrt::PreciseTimer::Now());
    if (at.size() == 1) {  // the event loop is stuck for several periods
      const std::int64_t until = qtrt::PreciseTimer::Now() + kStallNs;
      while (qtrt::PreciseTimer::Now() < until) {
      }
    }
    if (at.size() == 3) loop.exit(0);
  });
  started = qtrt::PreciseTimer::Now();
  timer.Start(kPeriodNs);
  RunUntil(timer, [] { return false; }, loop);
  ASSERT_EQ(at.size(), 3u);
  // No burst of catch-up ticks after the stall: the third tick waits for a
  // deadline of its own, on the grid of the first.
  EXPECT_GT(at[2] - at[1], kPeriodNs / 4);
  const std::int64_t phase = (at[2] - started) % kPeriodNs;  // lateness past a grid point
  EXPECT_LT(phase, kPeriodNs / 4) << "phase " << phase;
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
  std::int64_t restarted = 0;
  qtrt::PreciseTimer* self = nullptr;
  qtrt::PreciseTimer timer([&] {
    at.push_back(qtrt::PreciseTimer::Now());
    if (at.size() == 1) {
      restarted = qtrt::PreciseTimer::Now();
      self->Start(kNewPeriodNs);
    }
    if (at.size() == 3) loop.exit(0);
  });
  self = &timer;
  timer.Start(kOldPeriodNs);
  RunUntil(timer, [] { return false; }, loop);
  ASSERT_EQ(at.size(), 3u);
  EXPECT_GE(at[1] - restarted, kNewPeriodNs);
  EXPECT_LT(at[1] - restarted, kOldPeriodNs / 2) << "still on the old schedule";
  EXPECT_GE(at[2] - restarted, 2 * kNewPeriodNs);
}

}  // namespace
