// Floats to and from decimal text: the library's floating-point charconv and
// the exact versions that stand in for it where a library has none, against
// the table of decimals and against each other over sweeps of floats.
#include "script/float_text.h"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <optional>
#include <random>
#include <string>

#include "decimal_cases.h"
#include "script/script_reader.h"

// The sweeps compare the exact versions with this library's own.
#if !defined(__cpp_lib_to_chars)
#error "these tests need a library with floating-point std::from_chars and std::to_chars"
#endif

namespace {

std::uint32_t Bits(float v) { return std::bit_cast<std::uint32_t>(v); }
float FromBits(std::uint32_t b) { return std::bit_cast<float>(b); }

std::string Text(float v) {
  std::string s;
  headless::AppendFloatText(s, v);
  return s;
}

std::string ExactText(float v) {
  std::string s;
  headless::exact::AppendFloatText(s, v);
  return s;
}

std::string LibraryText(float v) {
  char buf[64];
  const auto res = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, res.ptr);
}

// Equal as floats go, the sign of 0 included; "none" for out of range.
std::string Show(std::optional<float> v) {
  if (!v) return "none";
  char buf[64];
  std::snprintf(buf, sizeof buf, "%a", static_cast<double>(*v));
  return buf;
}

headless::Line LineOf(std::string_view word) {
  headless::Line line;
  line.number = 1;
  line.text = word;
  line.words = {word};
  return line;
}

TEST(FloatText, EachDecimalOfTheTableReadsAsItsNearestFloatAndPrintsAsShown) {
  for (const decimal_cases::Case& c : decimal_cases::Cases()) {
    SCOPED_TRACE(c.decimal.size() > 60 ? c.decimal.substr(0, 60) + "..." : c.decimal);
    EXPECT_EQ(Show(headless::NearestFloat(c.decimal)), Show(c.nearest));
    EXPECT_EQ(Show(headless::exact::NearestFloat(c.decimal)), Show(c.nearest));
    const headless::Line line = LineOf(c.decimal);
    if (c.nearest) {
      EXPECT_EQ(Show(headless::ParseDecimal(line, c.decimal)), Show(c.nearest));
      EXPECT_EQ(Text(*c.nearest), c.printed);
      EXPECT_EQ(ExactText(*c.nearest), c.printed);
    } else {
      try {
        headless::ParseDecimal(line, c.decimal);
        ADD_FAILURE() << "accepted";
      } catch (const headless::ScriptError& e) {
        EXPECT_EQ(std::string(e.what()), "line 1: number " + c.decimal + " does not fit a 32-bit float");
      }
    }
  }
}

// Decimals around the points where the rounding changes: the exact halfway
// point between a float and the next one, a hair either side of it, and
// cut after a few digits; and random digits with exponents across the range.
TEST(FloatText, ExactReadingAgreesWithTheLibraryAroundEveryKindOfRoundingPoint) {
  std::mt19937 rng(20261225);
  auto check = [](const std::string& decimal) {
    const std::optional<float> library = headless::NearestFloat(decimal), exact = headless::exact::NearestFloat(decimal);
    if (Show(library) != Show(exact)) ADD_FAILURE() << decimal << ": library " << Show(library) << ", exact " << Show(exact);
  };
  for (int i = 0; i < 40000; ++i) {
    std::uint32_t bits = rng() & 0x7fffffffu;
    if (i % 4 == 0) bits = (rng() % 3 == 0 ? 0x7f7fff00u : 0u) + rng() % 256;  // near the largest float or 0
    const float v = FromBits(bits);
    if (!std::isfinite(v)) continue;
    // Halfway to the next float (or to 2^128 after the largest), exact in a double.
    const double next = bits == 0x7f7fffffu ? 0x1p128 : static_cast<double>(FromBits(bits + 1));
    const double half = (static_cast<double>(v) + next) / 2;
    char buf[160];
    std::snprintf(buf, sizeof buf, "%.120e", half);  // every digit of a double's decimal
    std::string exact_half = buf;
    while (exact_half[exact_half.find('e') - 1] == '0') exact_half.erase(exact_half.find('e') - 1, 1);
    const std::size_t e = exact_half.find('e');
    const std::string mantissa = exact_half.substr(0, e), exponent = exact_half.substr(e);
    check(exact_half);
    check(mantissa + "000000000000000000000000000001" + exponent);
    std::string below = mantissa;  // the last digit lowered, then 9s
    for (std::size_t k = below.size(); k-- > 0;)
      if (below[k] != '.' && below[k] != '0') {
        --below[k];
        break;
      }
    check(below + "9999" + exponent);
    for (int digits : {6, 9, 12, 17, 25})
      if (static_cast<std::size_t>(digits) + 2 < mantissa.size()) check(mantissa.substr(0, digits + 2) + exponent);
    check("-" + exact_half);
  }
  std::uniform_int_distribution<int> digit(0, 9), length(1, 60), power(-70, 60);
  for (int i = 0; i < 40000; ++i) {
    std::string d(1, static_cast<char>('1' + digit(rng) % 9));
    for (int k = length(rng); k > 0; --k) d += static_cast<char>('0' + digit(rng));
    if (i % 2 == 0) d.insert(1 + static_cast<std::size_t>(rng() % (d.size())), ".");
    if (d.back() == '.') d += '0';
    check(d + "e" + std::to_string(power(rng)));
  }
}

TEST(FloatText, ExactTextIsTheLibrarysForFloatsAcrossTheRange) {
  auto check = [](float v) {
    if (!std::isfinite(v)) return;
    const std::string exact = ExactText(v), library = LibraryText(v);
    if (exact != library) ADD_FAILURE() << "exact " << exact << ", library " << library;
    const std::optional<float> back = headless::exact::NearestFloat(library);
    if (!back || Bits(*back) != Bits(v)) ADD_FAILURE() << library << " does not read back as itself";
  };
  std::mt19937 rng(7);
  for (int i = 0; i < 60000; ++i) {
    const float v = FromBits(rng());
    if (std::isfinite(v)) check(v);
  }
  // Every float from 0 up, and down from the largest; the neighbours of each
  // power of two and ten, where the shortest text changes length or notation.
  for (std::uint32_t b = 0; b < 3000; ++b) check(FromBits(b)), check(FromBits(0x7f7fffffu - b));
  for (int p = -149; p <= 127; ++p)
    for (int d = -2; d <= 2; ++d) check(FromBits(Bits(std::ldexp(1.0f, p)) + static_cast<std::uint32_t>(d)));
  for (int p = -45; p <= 38; ++p) {
    const float ten = std::pow(10.0f, static_cast<float>(p));
    for (int d = -3; d <= 3; ++d) check(FromBits(Bits(ten) + static_cast<std::uint32_t>(d)));
  }
  // Integers around where fixed notation stops being the shorter one.
  for (double v = 1; v < 1e16; v *= 1.37) check(static_cast<float>(v)), check(static_cast<float>(-v));
  check(0.0f);
  check(-0.0f);
}

}  // namespace
