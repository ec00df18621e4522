// Decimals as a shape's position or size takes them: each one rounded once,
// from the exact decimal, to its nearest 32-bit float, ties to even, and out
// of range when that nearest float is infinite. One table for the reader of
// number words and for the runner.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace decimal_cases {

struct Case {
  std::string decimal;
  std::optional<float> nearest;  // nothing: out of range
  std::string printed;           // how the dump line shows the nearest float
};

inline const std::string kZeros400(400, '0');
// 1 + 2^-24, halfway between 1 and the float after it; and 2^-150, halfway
// between 0 and the smallest subnormal; both written out exactly.
inline const std::string kHalfAfterOne = "1.000000059604644775390625";
inline const std::string kHalfSubnormal =
    "7.00649232162408535461864791644958065640130970938257885878534141944895541342930300743319094181060791015625e-46";
// 2^128 - 2^103, halfway between the largest float and 2^128.
inline const std::string kHalfBeyondLargest = "340282356779733661637539395458142568448";

inline const std::vector<Case>& Cases() {
  static const std::vector<Case> cases = {
      // A double in between would round these a second time.
      {"16777217.000000001", 16777218.0f, "16777218"},
      {"1.0000000596046447753906250001", 0x1.000002p0f, "1.0000001"},
      {"7.0064923216240854e-46", 0x1p-149f, "1e-45"},
      {"3.4028235677973366e38", 0x1.fffffep127f, "3.4028235e+38"},
      // Exactly halfway: to the even one.
      {"16777217", 16777216.0f, "16777216"},
      {"16777219", 16777220.0f, "16777220"},
      {kHalfAfterOne, 1.0f, "1"},
      {kHalfSubnormal, 0.0f, "0"},
      {"-" + kHalfSubnormal, -0.0f, "-0"},
      {kHalfBeyondLargest, std::nullopt, ""},
      // What decides lies far beyond the first hundred digits.
      {kHalfAfterOne + std::string(200, '0') + "1", 0x1.000002p0f, "1.0000001"},
      {kHalfAfterOne + std::string(200, '0'), 1.0f, "1"},
      {kHalfBeyondLargest + "." + std::string(200, '9'), std::nullopt, ""},
      {"340282356779733661637539395458142568447." + std::string(200, '9'), 0x1.fffffep127f, "3.4028235e+38"},
      {"3.4028235e38", 0x1.fffffep127f, "3.4028235e+38"},
      {"-3.4028235e38", -0x1.fffffep127f, "-3.4028235e+38"},
      {"3.4028235677973367e38", std::nullopt, ""},
      {"-3.4028235677973367e38", std::nullopt, ""},
      {"3.5e38", std::nullopt, ""},
      {"1e39", std::nullopt, ""},
      {"0.001e310", std::nullopt, ""},
      {"1e400", std::nullopt, ""},
      {"1" + kZeros400, std::nullopt, ""},
      {"1e99999999999999999999", std::nullopt, ""},
      // The small end: subnormals, and 0 below half the smallest.
      {"1.4e-45", 0x1p-149f, "1e-45"},
      {"1e-45", 0x1p-149f, "1e-45"},
      {"1.1754943508222875e-38", 0x1p-126f, "1.1754944e-38"},
      {"1.1754942e-38", 0x1.fffffcp-127f, "1.1754942e-38"},
      {"1e-400", 0.0f, "0"},
      {"-1e-400", -0.0f, "-0"},
      {"1e-46", 0.0f, "0"},
      {"0.0000000001e-400", 0.0f, "0"},
      {"100000e-410", 0.0f, "0"},
      {"1" + kZeros400 + "e-800", 0.0f, "0"},
      {"0." + kZeros400 + "1", 0.0f, "0"},
      {"1e-99999999999999999999", 0.0f, "0"},
      // Everyday numbers.
      {"0", 0.0f, "0"},
      {"-0", -0.0f, "-0"},
      {"007", 7.0f, "7"},
      {"0.1", 0.1f, "0.1"},
      {"-0.5", -0.5f, "-0.5"},
      {"1.5e3", 1500.0f, "1500"},
      {"1805", 1805.0f, "1805"},
      {"3487.5", 3487.5f, "3487.5"},
      {"1E2", 100.0f, "100"},
      {"25e-1", 2.5f, "2.5"},
      {"12345678901", 12345678848.0f, "12345678848"},
      {"1e10", 1e10f, "1e+10"},
  };
  return cases;
}

}  // namespace decimal_cases
