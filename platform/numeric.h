// The numeric rules every game rule is written in.
//
//  * Int16   - a 16-bit signed game variable. + - * and unary minus are guarded:
//              a result outside -32768..32767 is the fatal error "Overflow".
//              Mixing an Int16 with a double gives a double. `/` is always a
//              floating division.  Storing a double into an Int16 rounds to
//              nearest, ties to even (2.5 -> 2, 3.5 -> 4), then range-checks.
//  * Single  - a 32-bit float shape property. Reading gives a double; storing
//              a double rounds it to the nearest float, a value beyond the float
//              range being an overflow.
//  * True / False - the -1 / 0 flags.
//
// Everything here is header-only and inline: the game tick runs on it.
#pragma once

#include <cmath>
#include <concepts>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>

// vb: the value types and rules of the forms language the game was written
// in (Visual Basic's Integer, Single, True/False, CStr and its run-time
// errors), so that the rules read as they were written and compute the same.
namespace vb {

// A fatal error of the program. Whoever drives the event loop catches it and
// ends the program with its message.
class Error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

[[noreturn]] inline void Overflow() { throw Error("Overflow"); }

class Int16 {
 public:
  static constexpr int kMin = -32768;
  static constexpr int kMax = 32767;

 private:
  // Defined ahead of the constructors that use it in constant expressions.
  template <std::integral I>
  static constexpr std::int16_t Checked(I v) {
    if constexpr (std::numeric_limits<I>::is_signed) {
      if (static_cast<std::intmax_t>(v) < kMin || static_cast<std::intmax_t>(v) > kMax) Overflow();
    } else {
      if (static_cast<std::uintmax_t>(v) > static_cast<std::uintmax_t>(kMax)) Overflow();
    }
    return static_cast<std::int16_t>(v);
  }

 public:
  constexpr Int16() = default;
  constexpr Int16(const Int16&) = default;
  template <std::integral I>
  constexpr Int16(I v) : v_(Checked(v)) {}  // NOLINT: integers convert implicitly, as literals do

  // A floating value stored into a 16-bit variable.
  Int16& operator=(double d) { return *this = FromDouble(d); }
  template <std::integral I>
  Int16& operator=(I v) {
    v_ = Checked(v);
    return *this;
  }
  Int16& operator=(const Int16&) = default;

  constexpr std::int16_t value() const { return v_; }

  // Round to nearest, ties to even, then check the range.
  static Int16 FromDouble(double d) {
    const double r = std::nearbyint(d);
    if (!(r >= kMin && r <= kMax)) Overflow();
    Int16 out;
    out.v_ = static_cast<std::int16_t>(r);
    return out;
  }

  friend constexpr Int16 operator+(Int16 a, Int16 b) { return Int16(a.v_ + b.v_); }
  friend constexpr Int16 operator-(Int16 a, Int16 b) { return Int16(a.v_ - b.v_); }
  friend constexpr Int16 operator*(Int16 a, Int16 b) { return Int16(a.v_ * b.v_); }
  friend constexpr Int16 operator-(Int16 a) { return Int16(-a.v_); }

  // Integer literals and other ints stay in guarded 16-bit arithmetic.
  friend constexpr Int16 operator+(Int16 a, int b) { return a + Int16(b); }
  friend constexpr Int16 operator+(int a, Int16 b) { return Int16(a) + b; }
  friend constexpr Int16 operator-(Int16 a, int b) { return a - Int16(b); }
  friend constexpr Int16 operator-(int a, Int16 b) { return Int16(a) - b; }
  friend constexpr Int16 operator*(Int16 a, int b) { return a * Int16(b); }
  friend constexpr Int16 operator*(int a, Int16 b) { return Int16(a) * b; }

  friend constexpr double operator+(Int16 a, double b) { return a.v_ + b; }
  friend constexpr double operator+(double a, Int16 b) { return a + b.v_; }
  friend constexpr double operator-(Int16 a, double b) { return a.v_ - b; }
  friend constexpr double operator-(double a, Int16 b) { return a - b.v_; }
  friend constexpr double operator*(Int16 a, double b) { return a.v_ * b; }
  friend constexpr double operator*(double a, Int16 b) { return a * b.v_; }
  friend constexpr double operator/(Int16 a, double b) { return a.v_ / b; }
  friend constexpr double operator/(double a, Int16 b) { return a / b.v_; }

  friend constexpr bool operator==(Int16 a, Int16 b) = default;
  friend constexpr auto operator<=>(Int16 a, Int16 b) = default;

 private:
  std::int16_t v_ = 0;
};

// The conversion of a floating expression to a 16-bit integer, for the rules
// that convert an intermediate value before using it.
inline Int16 CInt(double d) { return Int16::FromDouble(d); }

// a + b worked out wide and clamped to 32767 at the top; used where a sum is
// meant to stop at the largest score rather than fail. `b` is a plain wide
// integer so that a product such as 20 x Level can be worked out wide too.
inline Int16 AddSaturating(Int16 a, std::int32_t b) {
  const std::int64_t sum = static_cast<std::int64_t>(a.value()) + b;
  return Int16(sum > Int16::kMax ? Int16::kMax : sum);
}

inline constexpr Int16 True{-1};
inline constexpr Int16 False{0};

// The decimal text of an integer: a leading "-" when negative, no blanks.
inline std::string CStr(Int16 v) { return std::to_string(v.value()); }

class Single {
 public:
  constexpr Single() = default;
  constexpr Single(double d) : v_(ToFloat(d)) {}  // NOLINT: stores round like assignments

  Single& operator=(double d) {
    v_ = ToFloat(d);
    return *this;
  }
  constexpr operator double() const { return v_; }  // NOLINT: reads widen implicitly
  constexpr float value() const { return v_; }

 private:
  static constexpr float ToFloat(double d) {
    // Anything that does not round to a finite float (NaN included) overflows.
    // Values less than half a unit in the last place above the largest float
    // still round down to it; the exact halfway point rounds to infinity.
    constexpr double kLimit = static_cast<double>(std::numeric_limits<float>::max()) + 0x1p103;
    if (!(d < kLimit && d > -kLimit)) Overflow();
    return static_cast<float>(d);
  }

  float v_ = 0;
};

}  // namespace vb
