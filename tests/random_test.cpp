// The runtime's random-number generator.
#include "platform/random.h"

#include <gtest/gtest.h>

namespace {

TEST(Random, SameSeedSameSequenceAndAlwaysBelowOne) {
  forms::Random a, b;
  a.Randomize(22.0 / 7.0 * 13);
  b.Randomize(22.0 / 7.0 * 13);
  double sum = 0;
  for (int i = 0; i < 10000; ++i) {
    const float r = a.Next();
    ASSERT_EQ(r, b.Next());
    ASSERT_GE(r, 0.0f);
    ASSERT_LT(r, 1.0f);
    sum += r;
  }
  // The mean of 10000 independent uniform draws strays by about 0.003, so 0.02 allows nearly seven
  // standard deviations.
  EXPECT_NEAR(sum / 10000, 0.5, 0.02);
  // Both generators have had the same seed and 10000 draws, so only these new seeds can part them.
  a.Randomize(1.0);
  b.Randomize(2.0);
  EXPECT_NE(a.Next(), b.Next());
}

}  // namespace
