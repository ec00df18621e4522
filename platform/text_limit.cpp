/*
 * Converts text between UTF-8 and UTF-16 and trims an edit to a character limit without splitting
 * a surrogate pair. Both conversions walk their input one code point at a time, decoding it and
 * handing it to the append helper of the other encoding. Counting, trimming and UTF-16 decoding
 * share one pair test, so they agree that a lone surrogate is a single character. No state is kept
 * between calls.
 */
#include "platform/text_limit.h"

#include <algorithm>
#include <utility>

namespace forms::text {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool IsHigh(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool IsLow(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

bool PairStartsAt(std::u16string_view s, std::size_t i) { return i + 1 < s.size() && IsHigh(s[i]) && IsLow(s[i + 1]); }

// The number of units that the first `n` characters of `s` take.
std::size_t UnitsOf(std::u16string_view s, std::size_t n) {
  std::size_t i = 0;
  // Stops early when `s` has fewer than `n` characters, so the result can be used as a substring
  // length.
  for (; i < s.size() && n > 0; --n) i += PairStartsAt(s, i) ? 2 : 1;
  return i;
}

void AppendUtf16(std::u16string& out, char32_t c) {
  if (c < 0x10000) {
    out.push_back(static_cast<char16_t>(c));
  } else {
    // U+1F600 leaves 0xF600 here: the upper ten bits, 0x3D, give 0xD83D and the lower ten, 0x200,
    // give 0xDE00.
    c -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
  }
}

void AppendUtf8(std::string& out, char32_t c) {
  auto put = [&out](unsigned v) { out.push_back(static_cast<char>(v)); };
  if (c < 0x80) {
    put(c);
  } else if (c < 0x800) {
    put(0xC0 | (c >> 6));
    put(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    put(0xE0 | (c >> 12));
    put(0x80 | ((c >> 6) & 0x3F));
    put(0x80 | (c & 0x3F));
  } else {
    put(0xF0 | (c >> 18));
    put(0x80 | ((c >> 12) & 0x3F));
    put(0x80 | ((c >> 6) & 0x3F));
    put(0x80 | (c & 0x3F));
  }
}

// The code point of the well-formed UTF-8 sequence at s[i], and its length;
// a length of 0 for a malformed one.
std::pair<char32_t, std::size_t> DecodeUtf8(std::string_view s, std::size_t i) {
  const auto byte = [&s](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned lead = byte(i);
  std::size_t length;
  char32_t c, least;
  if (lead < 0x80) return {lead, 1};
  // `least` is the smallest code point that needs this length; the check after the loop uses it to
  // refuse overlong forms such as E0 80 80.
  if (lead >= 0xC2 && lead <= 0xDF) length = 2, c = lead & 0x1F, least = 0x80;
  else if (lead >= 0xE0 && lead <= 0xEF) length = 3, c = lead & 0x0F, least = 0x800;
  else if (lead >= 0xF0 && lead <= 0xF4) length = 4, c = lead & 0x07, least = 0x10000;
  else return {0, 0};
  if (i + length > s.size()) return {0, 0};
  for (std::size_t k = 1; k < length; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return {0, 0};
    // E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
    c = (c << 6) | (byte(i + k) & 0x3F);
  }
  if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return {0, 0};
  return {c, length};
}

}  // namespace

std::u16string ToUtf16(std::string_view utf8) {
  std::u16string out;
  // Enough for any input, since no UTF-8 sequence yields more UTF-16 units than it has bytes.
  out.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();) {
    const auto [c, length] = DecodeUtf8(utf8, i);
    AppendUtf16(out, length == 0 ? kReplacement : c);
    // A malformed sequence advances by one byte only, so decoding resumes at the next byte: a
    // truncated E2 82 gives two replacement characters.
    i += length == 0 ? 1 : length;
  }
  return out;
}

std::string ToUtf8(std::u16string_view utf16) {
  std::string out;
  out.reserve(utf16.size());
  for (std::size_t i = 0; i < utf16.size();) {
    if (PairStartsAt(utf16, i)) {
      AppendUtf8(out, 0x10000 + ((static_cast<char32_t>(utf16[i]) - 0xD800) << 10) + (utf16[i + 1] - 0xDC00));
      i += 2;
    } else {
      const char16_t u = utf16[i++];
      AppendUtf8(out, IsHigh(u) || IsLow(u) ? kReplacement : u);
    }
  }
  return out;
}

std::size_t Characters(std::u16string_view s) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < s.size(); ++n) i += PairStartsAt(s, i) ? 2 : 1;
  return n;
}

bool HasUnpairedSurrogate(std::u16string_view s) {
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (PairStartsAt(s, i)) ++i;
    else if (IsHigh(s[i]) || IsLow(s[i])) return true;
  }
  return false;
}

Fitted FitEdit(std::u16string_view accepted, std::u16string_view proposed, std::size_t cursor, std::size_t limit) {
  if (Characters(proposed) <= limit) return {std::u16string(proposed), cursor};
  // What changed lies between the two texts' common beginning and common
  // end, neither of them cutting a pair.
  const std::size_t common = std::min(proposed.size(), accepted.size());
  std::size_t head = 0;
  while (head < common && proposed[head] == accepted[head]) ++head;
  // Two different pairs can share their high half; stepping back leaves the whole pair in the
  // changed part.
  if (head > 0 && IsHigh(proposed[head - 1])) --head;
  // Bounded by what the head left over, so the two never overlap: from "aa" to "aaa" the head is
  // 2, the tail 0.
  std::size_t tail = 0;
  while (tail < common - head && proposed[proposed.size() - 1 - tail] == accepted[accepted.size() - 1 - tail]) ++tail;
  if (tail > 0 && IsLow(proposed[proposed.size() - tail])) --tail;
  const std::u16string_view before = proposed.substr(0, head), after = proposed.substr(proposed.size() - tail);
  const std::size_t kept = Characters(before) + Characters(after);
  if (kept > limit) {
    std::u16string first(proposed.substr(0, UnitsOf(proposed, limit)));
    const std::size_t at = std::min(cursor, first.size());
    return {std::move(first), at};
  }
  const std::u16string_view added = proposed.substr(head, proposed.size() - head - tail);
  // `kept` is at most `limit` here, so the subtraction cannot wrap. With "abcd" accepted,
  // "abXYZcd" proposed and a limit of 5, four characters are kept, one fits, and the result is
  // "abXcd" with the cursor at 3.
  const std::size_t fits = UnitsOf(added, limit - kept);
  std::u16string text(before);
  text.append(added.substr(0, fits)).append(after);
  return {std::move(text), head + fits};
}

}  // namespace forms::text
