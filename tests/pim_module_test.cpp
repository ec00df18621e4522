// PimModule: the game's random integer, re-seeded from the runtime's clock.
#include "game/PimModule.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/forms.h"

namespace {

// A runtime whose clock the test sets.
class ClockRuntime : public forms::NullRuntime {
 public:
  int second = 0;
  int Second() override { return second; }
};

TEST(RandomInt, StaysWithinZeroToNAndRepeatsWithinASecond) {
  ClockRuntime rt;
  int seen_low = 99, seen_high = -1;
  for (rt.second = 0; rt.second < 60; ++rt.second) {
    const int first = PimModule::RandomInt(rt, 60).value();
    EXPECT_EQ(PimModule::RandomInt(rt, 60).value(), first) << "second " << rt.second;
    EXPECT_GE(first, 0);
    EXPECT_LE(first, 60);
    seen_low = std::min(seen_low, first);
    seen_high = std::max(seen_high, first);
  }
  EXPECT_LT(seen_low, seen_high);  // the second does change the draw
  EXPECT_EQ(PimModule::RandomInt(rt, 0).value(), 0);
}

}  // namespace
