#include "script/float_text.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <system_error>
#include <vector>

// __cpp_lib_to_chars promises both directions for floating point; libc++
// had to_chars for them years before from_chars.
#if defined(__cpp_lib_to_chars)
#define QUORREL_STD_FLOAT_FROM_CHARS 1
#define QUORREL_STD_FLOAT_TO_CHARS 1
#elif defined(_LIBCPP_VERSION) && _LIBCPP_VERSION >= 14000
#define QUORREL_STD_FLOAT_TO_CHARS 1
#endif

namespace headless {

namespace {

static_assert(std::numeric_limits<float>::is_iec559 && sizeof(float) == 4);

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// std::bit_cast, which not every library has yet.
std::uint32_t BitsOf(float v) {
  std::uint32_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  return bits;
}

float FloatOf(std::uint32_t bits) {
  float v;
  std::memcpy(&v, &bits, sizeof v);
  return v;
}

// A non-negative integer of any size, in 32-bit limbs, least significant first.
class BigInt {
 public:
  explicit BigInt(std::uint64_t v = 0) {
    for (; v != 0; v >>= 32) limbs_.push_back(static_cast<std::uint32_t>(v));
  }

  bool IsZero() const { return limbs_.empty(); }

  void MulAdd(std::uint32_t mul, std::uint32_t add) {
    std::uint64_t carry = add;
    for (std::uint32_t& limb : limbs_) {
      const std::uint64_t t = std::uint64_t{limb} * mul + carry;
      limb = static_cast<std::uint32_t>(t);
      carry = t >> 32;
    }
    if (carry != 0) limbs_.push_back(static_cast<std::uint32_t>(carry));
    Trim();
  }

  // *this *= base^times, for base from 2 to 10.
  void MulPow(std::uint32_t base, std::int64_t times) {
    std::uint32_t chunk = 1;
    int per_chunk = 0;
    while (chunk <= std::numeric_limits<std::uint32_t>::max() / base) chunk *= base, ++per_chunk;
    for (; times >= per_chunk; times -= per_chunk) MulAdd(chunk, 0);
    for (; times > 0; --times) MulAdd(base, 0);
  }

  void ShiftLeft(std::int64_t bits) {
    if (IsZero() || bits <= 0) return;
    const std::size_t words = static_cast<std::size_t>(bits / 32), rest = static_cast<std::size_t>(bits % 32);
    if (rest != 0) {
      std::uint32_t carry = 0;
      for (std::uint32_t& limb : limbs_) {
        const std::uint32_t next = limb >> (32 - rest);
        limb = (limb << rest) | carry;
        carry = next;
      }
      if (carry != 0) limbs_.push_back(carry);
    }
    limbs_.insert(limbs_.begin(), words, 0);
  }

  std::int64_t BitLength() const {
    if (IsZero()) return 0;
    return static_cast<std::int64_t>(limbs_.size() - 1) * 32 + std::bit_width(limbs_.back());
  }

  // -1, 0 or 1 as *this is less than, equal to or greater than `o`.
  int Compare(const BigInt& o) const {
    if (limbs_.size() != o.limbs_.size()) return limbs_.size() < o.limbs_.size() ? -1 : 1;
    for (std::size_t i = limbs_.size(); i-- > 0;)
      if (limbs_[i] != o.limbs_[i]) return limbs_[i] < o.limbs_[i] ? -1 : 1;
    return 0;
  }

  // *this -= o, for o <= *this.
  void Subtract(const BigInt& o) {
    std::int64_t borrow = 0;
    for (std::size_t i = 0; i < limbs_.size(); ++i) {
      std::int64_t t = std::int64_t{limbs_[i]} - borrow - (i < o.limbs_.size() ? std::int64_t{o.limbs_[i]} : 0);
      borrow = t < 0 ? 1 : 0;
      limbs_[i] = static_cast<std::uint32_t>(t + (borrow << 32));
    }
    Trim();
  }

  // The decimal digits, most significant first; "0" for zero.
  std::string Decimal() const {
    std::vector<std::uint32_t> n = limbs_;
    std::string digits;
    while (!n.empty()) {
      std::uint64_t rem = 0;
      for (std::size_t i = n.size(); i-- > 0;) {
        const std::uint64_t cur = (rem << 32) | n[i];
        n[i] = static_cast<std::uint32_t>(cur / 1'000'000'000);
        rem = cur % 1'000'000'000;
      }
      while (!n.empty() && n.back() == 0) n.pop_back();
      for (int k = 0; k < 9 && (!n.empty() || rem != 0); ++k, rem /= 10) digits += static_cast<char>('0' + rem % 10);
    }
    if (digits.empty()) digits = "0";
    std::reverse(digits.begin(), digits.end());
    return digits;
  }

 private:
  void Trim() {
    while (!limbs_.empty() && limbs_.back() == 0) limbs_.pop_back();
  }

  std::vector<std::uint32_t> limbs_;
};

// Every point where rounding to a float changes (halfway between two
// neighbouring floats, between 0 and the smallest subnormal, or between the
// largest float and 2^128) is m * 2^k with m below 2^25 and k from -150 to
// 103: at most 113 significant decimal digits. A decimal cut after more
// digits than that, with a 1 put after the cut when anything other than 0
// was cut off, therefore lies between the same two such points as the
// whole decimal, and rounds the same.
constexpr std::size_t kKeptDigits = 120;

// A float's magnitude in its parts: the value is significand * 2^exponent.
struct FloatParts {
  std::uint32_t significand;
  int exponent;
};

FloatParts Parts(float v) {
  const std::uint32_t bits = BitsOf(v) & 0x7fffffffu;
  const std::uint32_t biased = bits >> 23, fraction = bits & 0x7fffffu;
  if (biased == 0) return {fraction, -149};
  return {fraction | 0x800000u, static_cast<int>(biased) - 150};
}

// The decimal digits of a finite float's magnitude, exactly, without the
// zeros at either end: the value is digits * 10^exponent.
struct Decimal {
  std::string digits;
  std::int64_t exponent;
};

Decimal ExactDecimal(float v) {
  const FloatParts p = Parts(v);
  BigInt n(p.significand);
  std::int64_t exponent = 0;
  if (p.exponent >= 0) {
    n.ShiftLeft(p.exponent);
  } else {  // significand * 2^-k = significand * 5^k * 10^-k
    n.MulPow(5, -p.exponent);
    exponent = p.exponent;
  }
  std::string digits = n.Decimal();
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back(), ++exponent;
  return {digits, exponent};
}

// The power of ten of the first digit, for a number digits * 10^exponent.
std::int64_t LeadingPower(const Decimal& d) { return static_cast<std::int64_t>(d.digits.size()) - 1 + d.exponent; }

// Whether digits * 10^exponent, with `digits` not empty, reads back as `v`.
bool ReadsBackAs(const Decimal& d, float v) {
  const std::optional<float> back = exact::NearestFloat(d.digits + 'e' + std::to_string(d.exponent));
  return back && *back == v;
}

// The decimal with the fewest significant digits that reads back as `v` (a
// finite float above 0), the nearer of two as short, the even one of two as
// near.
Decimal ShortestDecimal(float v) {
  const Decimal whole = ExactDecimal(v);
  const std::size_t size = whole.digits.size();
  for (std::size_t keep = 1; keep < size; ++keep) {
    // Of the decimals with `keep` digits, only the two either side of `v` can
    // be the nearest that reads back as `v`.
    const std::int64_t exponent = whole.exponent + static_cast<std::int64_t>(size - keep);
    Decimal below{whole.digits.substr(0, keep), exponent};
    Decimal above = below;
    std::size_t i = keep;
    while (i > 0 && above.digits[i - 1] == '9') above.digits[--i] = '0';
    if (i == 0) above.digits.insert(above.digits.begin(), '1');
    else ++above.digits[i - 1];
    const bool below_ok = ReadsBackAs(below, v), above_ok = ReadsBackAs(above, v);
    if (!below_ok && !above_ok) continue;
    // Which one is nearer: the cut-off digits against one half.
    const std::string_view cut = std::string_view(whole.digits).substr(keep);
    const int vs_half = cut[0] != '5' ? (cut[0] < '5' ? -1 : 1) : (cut.size() > 1 ? 1 : 0);
    const bool even_below = (below.digits.back() - '0') % 2 == 0;
    const bool take_above = above_ok && (!below_ok || vs_half > 0 || (vs_half == 0 && !even_below));
    Decimal& d = take_above ? above : below;
    while (d.digits.size() > 1 && d.digits.back() == '0') d.digits.pop_back(), ++d.exponent;
    return d;
  }
  return whole;
}

}  // namespace

std::optional<float> exact::NearestFloat(std::string_view word) {
  std::size_t i = 0;
  const bool negative = !word.empty() && word[0] == '-';
  if (negative) ++i;
  // The significant digits from the first one other than 0, and the power of
  // ten of the last digit read.
  std::string digits;
  std::int64_t exponent = 0;
  bool cut_nonzero = false;
  auto take = [&](char c) {
    if (digits.empty() && c == '0') return;
    if (digits.size() < kKeptDigits) digits += c;
    else {
      ++exponent;
      cut_nonzero = cut_nonzero || c != '0';
    }
  };
  for (; i < word.size() && IsDigit(word[i]); ++i) take(word[i]);
  if (i < word.size() && word[i] == '.') {
    for (++i; i < word.size() && IsDigit(word[i]); ++i) take(word[i]), --exponent;
  }
  if (i < word.size() && (word[i] == 'e' || word[i] == 'E')) {
    ++i;
    const bool minus = i < word.size() && word[i] == '-';
    if (i < word.size() && (word[i] == '-' || word[i] == '+')) ++i;
    // Anything beyond this puts every decimal far past either end of the floats.
    constexpr std::int64_t kFarOut = 1'000'000'000;
    std::int64_t e = 0;
    for (; i < word.size() && IsDigit(word[i]); ++i) e = std::min(e * 10 + (word[i] - '0'), kFarOut);
    exponent += minus ? -e : e;
  }
  const float zero = negative ? -0.0f : 0.0f;
  if (digits.empty()) return zero;
  if (cut_nonzero) digits += '1', --exponent;

  // The value lies in [10^lead, 10^(lead + 1)).
  const std::int64_t lead = static_cast<std::int64_t>(digits.size()) - 1 + exponent;
  if (lead >= 39) return std::nullopt;  // 1e39 is beyond 2^128
  if (lead <= -47) return zero;          // 1e-46 is below 2^-150

  // value = num / den exactly.
  BigInt num, den(1);
  for (const char c : digits) num.MulAdd(10, static_cast<std::uint32_t>(c - '0'));
  if (exponent >= 0) num.MulPow(10, exponent);
  else den.MulPow(10, -exponent);

  // floor(log2(value)): 2^(b-1) <= value < 2^(b+1) for b the difference of
  // the bit lengths; one comparison says which side of 2^b it is.
  const std::int64_t b = num.BitLength() - den.BitLength();
  BigInt scaled_num = num, scaled_den = den;
  if (b >= 0) scaled_den.ShiftLeft(b);
  else scaled_num.ShiftLeft(-b);
  const std::int64_t log2 = scaled_num.Compare(scaled_den) >= 0 ? b : b - 1;

  // The significand at the float's precision: value / 2^shift in [2^23, 2^24)
  // for a normal float, below 2^23 for a subnormal one.
  const std::int64_t shift = std::max<std::int64_t>(log2 - 23, -149);
  if (shift >= 0) den.ShiftLeft(shift);
  else num.ShiftLeft(-shift);
  // Long division, one bit of the quotient q (below 2^24) at a time: the
  // remainder is doubled instead of the divisor halved, so that after the
  // last bit it stands at (num - q * den) * 2^24.
  den.ShiftLeft(23);
  std::uint32_t q = 0;
  for (int bit = 0; bit < 24; ++bit) {
    q <<= 1;
    if (num.Compare(den) >= 0) num.Subtract(den), q |= 1;
    num.ShiftLeft(1);
  }
  // Round half to even: the remainder against half the divisor.
  const int vs_half = num.Compare(den);
  if (vs_half > 0 || (vs_half == 0 && (q & 1) != 0)) ++q;

  std::int64_t e = shift;
  if (q == std::uint32_t{1} << 24) q >>= 1, ++e;
  std::uint32_t bits;
  if (q < (std::uint32_t{1} << 23)) {
    bits = q;  // subnormal (or 0), shift is -149
  } else {
    const std::int64_t biased = e + 150;
    if (biased >= 255) return std::nullopt;
    bits = static_cast<std::uint32_t>(biased) << 23 | (q & 0x7fffffu);
  }
  if (negative) bits |= 0x80000000u;
  return FloatOf(bits);
}

void exact::AppendFloatText(std::string& out, float v) {
  if (std::signbit(v)) out += '-';
  if (v != v) {
    out += "nan";
    return;
  }
  if (v == 0) {
    out += '0';
    return;
  }
  if (v == std::numeric_limits<float>::infinity() || v == -std::numeric_limits<float>::infinity()) {
    out += "inf";
    return;
  }
  v = std::fabs(v);
  const Decimal d = ShortestDecimal(v);
  const std::int64_t lead = LeadingPower(d);
  const std::size_t size = d.digits.size();

  std::string scientific(1, d.digits[0]);
  if (size > 1) scientific += '.' + d.digits.substr(1);
  scientific += lead < 0 ? "e-" : "e+";
  const std::int64_t magnitude = lead < 0 ? -lead : lead;
  if (magnitude < 10) scientific += '0';
  scientific += std::to_string(magnitude);

  std::string fixed;
  if (d.exponent >= 0) {
    // An integer: only a float that is one reads back from one. All texts of
    // its length read back, so the nearest is the float's own value.
    const Decimal whole = ExactDecimal(v);
    fixed = whole.digits + std::string(static_cast<std::size_t>(whole.exponent), '0');
  } else if (lead >= 0) {
    fixed = d.digits.substr(0, static_cast<std::size_t>(lead + 1)) + '.' +
            d.digits.substr(static_cast<std::size_t>(lead + 1));
  } else {
    fixed = "0." + std::string(static_cast<std::size_t>(-lead - 1), '0') + d.digits;
  }
  out += fixed.size() <= scientific.size() ? fixed : scientific;
}

namespace {

// Whether a well-formed decimal is below 1 in magnitude: the power of ten of
// its first digit other than 0, its exponent added, is negative. Exact
// whatever the number of digits or the size of the exponent.
[[maybe_unused]] bool BelowOne(std::string_view word) {
  std::size_t i = word[0] == '-' ? 1 : 0;
  const std::size_t int_start = i;
  while (i < word.size() && IsDigit(word[i])) ++i;
  const std::size_t int_end = i;
  std::int64_t power = 0;
  bool seen = false;
  for (std::size_t k = int_start; k < int_end && !seen; ++k)
    if (word[k] != '0') seen = true, power = static_cast<std::int64_t>(int_end - k) - 1;
  if (i < word.size() && word[i] == '.') {
    ++i;
    for (std::int64_t place = 1; i < word.size() && IsDigit(word[i]); ++i, ++place)
      if (!seen && word[i] != '0') seen = true, power = -place;
  }
  std::int64_t exponent = 0;
  if (i < word.size() && (word[i] == 'e' || word[i] == 'E')) {
    ++i;
    const bool negative = word[i] == '-';
    if (word[i] == '-' || word[i] == '+') ++i;
    constexpr std::int64_t kFarBeyondAnyLine = 1'000'000'000;  // digits on a line are far fewer
    for (; i < word.size(); ++i) exponent = std::min(exponent * 10 + (word[i] - '0'), kFarBeyondAnyLine);
    if (negative) exponent = -exponent;
  }
  return power + exponent < 0;
}

}  // namespace

std::optional<float> NearestFloat(std::string_view word) {
#if defined(QUORREL_STD_FLOAT_FROM_CHARS)
  float v = 0;
  const auto [ptr, ec] = std::from_chars(word.data(), word.data() + word.size(), v);
  (void)ptr;
  if (ec == std::errc()) return v;
  // Out of range: nearer to 0 than any float, or beyond the largest.
  if (BelowOne(word)) return word[0] == '-' ? -0.0f : 0.0f;
  return std::nullopt;
#else
  return exact::NearestFloat(word);
#endif
}

void AppendFloatText(std::string& out, float v) {
#if defined(QUORREL_STD_FLOAT_TO_CHARS)
  char buf[64];
  const auto res = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, res.ptr);
#else
  exact::AppendFloatText(out, v);
#endif
}

}  // namespace headless
