// The timer schedule every runtime keeps: deadlines on a grid from the start,
// missed ones dropped.
#include "platform/deadline_schedule.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

TEST(DeadlineSchedule, AWakeUpFiresOnceAndTheNextDeadlineStaysOnTheGridOfTheStart) {
  constexpr std::int64_t kStart = 1'000, kPeriod = 100;
  struct Case {
    std::string what;
    std::int64_t woken_at;  // the first deadline, 1100, has fired then
    std::int64_t dropped, next;
  } cases[] = {
      {"on time", 1'100, 0, 1'200},
      {"late by less than a period", 1'199, 0, 1'200},
      {"late by exactly a period: that deadline is due too, and dropped", 1'200, 1, 1'300},
      {"late by seven and a half periods", 1'850, 7, 1'900},
      {"early (a clock that is not the schedule's)", 1'050, 0, 1'200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    forms::DeadlineSchedule s;
    s.Start(kStart, kPeriod);
    ASSERT_TRUE(s.Active());
    EXPECT_EQ(s.Deadline(), kStart + kPeriod);
    EXPECT_EQ(s.Fired(c.woken_at), c.dropped);
    EXPECT_EQ(s.Deadline(), c.next);
    EXPECT_EQ(s.Fired(c.next), 0) << "the next wake-up on time drops nothing";
    EXPECT_EQ(s.Deadline(), c.next + kPeriod);
  }
}

TEST(DeadlineSchedule, StartSetsANewGridAndNoPeriodStopsIt) {
  forms::DeadlineSchedule s;
  EXPECT_FALSE(s.Active());
  EXPECT_EQ(s.Fired(500), 0);  // a stopped schedule has nothing due
  s.Start(0, 60);
  s.Fired(60);
  s.Start(1'000'005, 60);  // a restart counts from its own moment
  EXPECT_EQ(s.Deadline(), 1'000'065);
  for (const std::int64_t none : {std::int64_t{0}, std::int64_t{-60}}) {
    s.Start(2'000, none);
    EXPECT_FALSE(s.Active()) << none;
    const std::int64_t kept = s.Deadline();
    EXPECT_EQ(s.Fired(3'000), 0);
    EXPECT_EQ(s.Deadline(), kept);
    s.Start(0, 60);
  }
  s.Stop();
  EXPECT_FALSE(s.Active());
  // The longest interval a form's timer can have, in nanoseconds, from a
  // clock that has run for decades: no overflow on the way.
  constexpr std::int64_t kLongest = 2'147'483'647LL * 1'000'000, kDecades = 3'000'000'000'000'000'000LL;
  s.Start(kDecades, kLongest);
  EXPECT_EQ(s.Deadline(), kDecades + kLongest);
  EXPECT_EQ(s.Fired(kDecades + 3 * kLongest + 1), 2);
  EXPECT_EQ(s.Deadline(), kDecades + 4 * kLongest);
}
