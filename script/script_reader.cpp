/*
 * Turns raw bytes into checked script lines and their words into numbers. ScriptReader pulls bytes
 * from a ByteSource into one fixed buffer, cuts out a line, checks its length and encoding, and
 * splits it into words. The Line it returns holds views into that buffer, so its user must finish
 * with it before asking for the next. Whatever is wrong with a line is thrown as a ScriptError
 * carrying its number, while a failed read is an IoError.
 */
#include "script/script_reader.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>

#include "script/float_text.h"

namespace headless {

std::string QuoteControls(const std::string& message) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(message.size());
  auto quote = [&](unsigned char c) {
    out += "\\x";
    out += kHex[c >> 4];
    out += kHex[c & 15];
  };
  for (std::size_t i = 0; i < message.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(message[i]);
    // Past the end this is 0, which is outside 0x80 to 0x9f, so a final 0xc2 is copied as it is.
    const unsigned char next = i + 1 < message.size() ? static_cast<unsigned char>(message[i + 1]) : 0;
    if (c < 0x20 || c == 0x7f) {
      quote(c);
    } else if (c == 0xc2 && next >= 0x80 && next <= 0x9f) {
      // C1 controls are two bytes in UTF-8: U+0085 is c2 85 and comes out as \xc2\x85, while c2 a0
      // is no control and stays.
      quote(c);
      quote(next);
      ++i;
    } else {
      out += message[i];
    }
  }
  return out;
}

ScriptError::ScriptError(long line, const std::string& message)
    : std::runtime_error("line " + std::to_string(line) + ": " + QuoteControls(message)) {}

IoError::IoError(const std::string& what_failed, int err)
    : std::runtime_error(what_failed + ": " + std::strerror(err)) {}

std::size_t FdSource::Read(char* buf, std::size_t size) {
  for (;;) {
    const ssize_t n = ::read(fd_, buf, size);
    if (n >= 0) return static_cast<std::size_t>(n);
    // A read interrupted by a signal has taken nothing and is simply tried again.
    if (errno != EINTR) throw IoError("cannot read " + name_, errno);
  }
}

std::size_t ViewSource::Read(char* buf, std::size_t size) {
  // Once all the text is taken this is 0, which the reader understands as the end.
  const std::size_t n = std::min(size, text_.size() - pos_);
  std::memcpy(buf, text_.data() + pos_, n);
  pos_ += n;
  return n;
}

std::size_t GeneratedSource::Read(char* buf, std::size_t size) {
  if (pos_ == next_.size()) {
    next_.clear();
    pos_ = 0;
    Generate();
  }
  // `pos_` is 0 only until the first bytes are handed out, so lines taken in several reads are
  // recorded once. If Generate added nothing, this adds nothing and the read returns 0.
  if (pos_ == 0) script_ += next_;  // the first read of these lines
  const std::size_t n = std::min(size, next_.size() - pos_);
  std::memcpy(buf, next_.data() + pos_, n);
  pos_ += n;
  return n;
}

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

std::string_view Line::RestAfterWord(std::size_t i) const {
  const char* end_of_word = words[i].data() + words[i].size();
  // Words are views into `text`, so the two pointers can be subtracted. In "text Box  hi" word 1
  // ends at 8, one blank is skipped to 9, and the rest is " hi" with its second blank kept.
  std::size_t pos = static_cast<std::size_t>(end_of_word - text.data());
  if (pos < text.size()) ++pos;  // the single blank after the word
  return text.substr(pos);
}

// Needs at least one word for the message, which holds for each line Next returns.
void Line::ExpectWords(std::size_t n) const {
  if (words.size() < n) Fail("missing argument to '" + std::string(words[0]) + "'");
  if (words.size() > n) Fail("extra word '" + std::string(words[n]) + "'");
}

bool IsValidUtf8(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      ++i;
      continue;
    }
    int len;
    std::uint32_t cp;
    // C0 and C1 could only start overlong forms and F5 upwards would pass U+10FFFF, so they are
    // refused along with stray continuation bytes.
    if (c >= 0xC2 && c <= 0xDF) len = 2, cp = c & 0x1F;
    else if (c >= 0xE0 && c <= 0xEF) len = 3, cp = c & 0x0F;
    else if (c >= 0xF0 && c <= 0xF4) len = 4, cp = c & 0x07;
    else return false;
    if (i + len > s.size()) return false;
    for (int k = 1; k < len; ++k) {
      const unsigned char cc = static_cast<unsigned char>(s[i + k]);
      if ((cc & 0xC0) != 0x80) return false;
      // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
      cp = (cp << 6) | (cc & 0x3F);
    }
    // Refuses what the lead byte alone cannot rule out: overlong forms such as E0 80 80,
    // surrogates, and values above U+10FFFF.
    if ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
        (cp >= 0xD800 && cp <= 0xDFFF))
      return false;
    i += len;
  }
  return true;
}

ScriptReader::ScriptReader(ByteSource& source) : source_(source), buf_(64 * 1024) {}

bool ScriptReader::FillBuffer() {
  if (eof_) return false;
  if (begin_ > 0) {  // keep the unread part at the front
    // This overwrites the bytes behind the previous line's views, which is why they last only
    // until the next call of Next.
    std::memmove(buf_.data(), buf_.data() + begin_, end_ - begin_);
    end_ -= begin_;
    begin_ = 0;
  }
  // Next calls this with at most kMaxLineBytes unread in a 64 KiB buffer, so there is room left. A
  // full buffer would ask for 0 bytes and be mistaken for the end.
  const std::size_t n = source_.Read(buf_.data() + end_, buf_.size() - end_);
  if (n == 0) eof_ = true;
  end_ += n;
  return n > 0;
}

const Line* ScriptReader::Next() {
  for (;;) {
    // Find the end of the next line, reading more while the buffer holds no
    // newline and no more than one line's worth of bytes.
    const char* nl = static_cast<const char*>(std::memchr(buf_.data() + begin_, '\n', end_ - begin_));
    while (!nl && end_ - begin_ <= kMaxLineBytes && FillBuffer())
      nl = static_cast<const char*>(std::memchr(buf_.data() + begin_, '\n', end_ - begin_));
    // Bytes left without a newline still make a last line; only an empty rest ends the script.
    if (!nl && begin_ == end_) return nullptr;  // the end of the script

    // Comments and blank lines count too, and the number goes up before the checks so that their
    // messages name this line.
    ++line_.number;
    const std::size_t len = nl ? static_cast<std::size_t>(nl - (buf_.data() + begin_)) : end_ - begin_;
    // A final CR is still part of the length here.
    if (len > kMaxLineBytes) line_.Fail("line longer than " + std::to_string(kMaxLineBytes) + " bytes");
    std::string_view text(buf_.data() + begin_, len);
    begin_ += len + (nl ? 1 : 0);

    if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
    // NUL passes as valid UTF-8, so it needs a test of its own.
    if (text.find('\0') != std::string_view::npos || !IsValidUtf8(text)) line_.Fail("bytes that are not UTF-8 text");
    // The mark is valid UTF-8 and not a blank, so it would otherwise become part of the first
    // word.
    if (line_.number == 1 && text.starts_with("\xef\xbb\xbf"))
      line_.Fail("the script begins with a byte-order mark (U+FEFF)");

    line_.text = text;
    line_.words.clear();
    std::size_t i = 0;
    while (i < text.size()) {
      while (i < text.size() && IsBlank(text[i])) ++i;
      const std::size_t start = i;
      while (i < text.size() && !IsBlank(text[i])) ++i;
      if (i > start) line_.words.push_back(text.substr(start, i - start));
    }
    if (line_.words.empty() || line_.words[0][0] == '#') continue;
    return &line_;
  }
}

std::int64_t ParseInteger(const Line& line, std::string_view word, std::int64_t min, std::int64_t max) {
  std::size_t digits = word.size() > 0 && word[0] == '-' ? 1 : 0;
  bool ok = word.size() > digits;
  // Checking the form first keeps the two messages apart: "12x" and "+5" are malformed, while a
  // long run of digits that overflows 64 bits is out of range.
  for (std::size_t i = digits; ok && i < word.size(); ++i) ok = word[i] >= '0' && word[i] <= '9';
  if (!ok) line.Fail("malformed integer '" + std::string(word) + "'");
  std::int64_t v = 0;
  const auto [ptr, ec] = std::from_chars(word.data(), word.data() + word.size(), v);
  if (ec != std::errc() || ptr != word.data() + word.size() || v < min || v > max)
    line.Fail("number " + std::string(word) + " out of range " + std::to_string(min) + " to " + std::to_string(max));
  return v;
}

float ParseDecimal(const Line& line, std::string_view word) {
  // -?digits(.digits)?([eE][+-]?digits)?
  std::size_t i = 0;
  auto digits = [&] {
    const std::size_t start = i;
    while (i < word.size() && word[i] >= '0' && word[i] <= '9') ++i;
    return i > start;
  };
  if (i < word.size() && word[i] == '-') ++i;
  // Digits are required before the point, after it and in the exponent, so ".5", "1." and "1e" are
  // all malformed.
  bool ok = digits();
  if (ok && i < word.size() && word[i] == '.') ++i, ok = digits();
  if (ok && i < word.size() && (word[i] == 'e' || word[i] == 'E')) {
    ++i;
    if (i < word.size() && (word[i] == '+' || word[i] == '-')) ++i;
    ok = digits();
  }
  if (!ok || i != word.size()) line.Fail("malformed number '" + std::string(word) + "'");
  // NearestFloat relies on the form checked above. "1e39" gives nothing and fails the line, but
  // "1e-50" is accepted as 0.
  const std::optional<float> v = NearestFloat(word);
  if (!v) line.Fail("number " + std::string(word) + " does not fit a 32-bit float");
  return *v;
}

}  // namespace headless
