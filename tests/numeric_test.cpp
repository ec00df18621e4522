// The 16-bit, rounding and float rules the game is written in.
#include "platform/numeric.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>


using vb::Int16;

TEST(Int16, StoringADoubleRoundsHalfToEven) {
  struct Case {
    double in;
    // Ties go to the even neighbour, so 12.5 gives 12 but 13.5 gives 14. The last two inputs lie
    // outside the 16-bit range yet are accepted, because the limit applies to the rounded value:
    // -32768.5 ties to the even -32768.
    int out;
  } cases[] = {{12.5, 12}, {13.5, 14}, {-1.5, -2}, {2.5, 2},   {3.5, 4},         {0.5, 0},
               {-0.5, 0},  {0.4, 0},   {-2.6, -3}, {-274.5, -274}, {480.5, 480}, {32767.4, 32767},
               {-32768.5, -32768}};
  for (const Case& c : cases) {
    Int16 v;
    v = c.in;
    EXPECT_EQ(v.value(), c.out) << c.in;
    EXPECT_EQ(vb::CInt(c.in).value(), c.out) << c.in;
  }
}

TEST(Int16, OutOfRangeIsTheOverflowError) {
  Int16 v;
  // 32767.5 ties to the even 32768, one past the top, and -32768.6 rounds to -32769. NaN has no
  // integer value and raises the same error.
  for (double bad : {32767.5, 32768.0, -32768.6, 1e10, std::numeric_limits<double>::quiet_NaN()})
    EXPECT_THROW(v = bad, vb::Error) << bad;
  const Int16 max = 32767, min = -32768;
  EXPECT_THROW(max + 1, vb::Error);
  EXPECT_THROW(min - 1, vb::Error);
  EXPECT_THROW(-min, vb::Error);
  // The product 40000 overflows in the multiplication itself, although nothing stores it.
  EXPECT_THROW(Int16(200) * 200, vb::Error);
  EXPECT_THROW(Int16(40000), vb::Error);
  try {
    (void)(max + Int16(1));
    FAIL();
  } catch (const vb::Error& e) {
    EXPECT_STREQ(e.what(), "Overflow");
  }
  // The edges themselves are fine.
  EXPECT_EQ((max - 0).value(), 32767);
  // The result may land exactly on the lower limit; it is negating that limit that has no 16-bit
  // answer.
  EXPECT_EQ((Int16(-32767) - 1).value(), -32768);
  EXPECT_EQ((-Int16(32767)).value(), -32767);
}

TEST(Int16, MixingWithADoubleIsFloatingAndDivisionIsAlwaysFloating) {
  const Int16 v = 5;
  EXPECT_DOUBLE_EQ(v / 2, 2.5);
  // Integer division would make this 0; here 5 / 10 is 0.5, and times 8 gives 4.
  EXPECT_DOUBLE_EQ(v / 10 * 8, 4.0);
  EXPECT_DOUBLE_EQ(v + 0.25, 5.25);
  // A sum past the 16-bit range in double arithmetic is not itself an error...
  EXPECT_DOUBLE_EQ(Int16(32767) + 1.0, 32768.0);
  // ...only storing it is.
  Int16 w;
  EXPECT_THROW(w = Int16(32767) + 1.0, vb::Error);
}

TEST(Int16, SaturatingAddStopsAtTheTop) {
  // The true sum is 32770, which is held at 32767 where the plain operator would throw.
  EXPECT_EQ(vb::AddSaturating(32765, 5).value(), 32767);
  EXPECT_EQ(vb::AddSaturating(32767, 1060).value(), 32767);
  EXPECT_EQ(vb::AddSaturating(100, 5).value(), 105);
}

TEST(Int16, DecimalText) {
  EXPECT_EQ(vb::CStr(0), "0");
  EXPECT_EQ(vb::CStr(1250), "1250");
  EXPECT_EQ(vb::CStr(-32768), "-32768");
}

TEST(Single, StoresRoundToFloatAndOverflowBeyondIt) {
  vb::Single s;
  s = 0.1;
  // 0.1 has no exact binary form, so storing it keeps the nearest float, and widening that back
  // does not restore the double. 3487.5 below is exact in a float and survives the round trip.
  EXPECT_EQ(s.value(), 0.1f);
  EXPECT_NE(static_cast<double>(s), 0.1);  // the float, not the double
  s = 3487.5;
  EXPECT_EQ(static_cast<double>(s), 3487.5);
  s = static_cast<double>(std::numeric_limits<float>::max());
  EXPECT_EQ(s.value(), std::numeric_limits<float>::max());
  // The largest float is about 3.4e38, so 1e39 is beyond it in either direction; infinity and NaN
  // are refused as well.
  EXPECT_THROW(s = 1e39, vb::Error);
  EXPECT_THROW(s = -1e39, vb::Error);
  EXPECT_THROW(s = std::numeric_limits<double>::infinity(), vb::Error);
  EXPECT_THROW(s = std::nan(""), vb::Error);
}
