// Reading a script: one command a line, checked to be UTF-8 text of at most
// kMaxLineBytes bytes, split into blank-separated words.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace headless {

// The text with each control character (C0, DEL, and C1 as UTF-8 writes it)
// shown as \xNN for each of its bytes, so that the words of a script or the
// name of a file quoted in a message reach a terminal as text and are never
// acted on.
std::string QuoteControls(const std::string& text);

// A line that cannot be run. what() already begins with "line N: "; the
// control characters of the message are shown as \xNN.
class ScriptError : public std::runtime_error {
 public:
  ScriptError(long line, const std::string& message);
};

// A failure of the runner's own input or output: a file that cannot be read,
// an output that cannot be written. what() says what failed and the
// system's reason: "cannot read standard input: Bad file descriptor".
class IoError : public std::runtime_error {
 public:
  // `what_failed` such as "cannot read standard input"; `err` an errno value.
  IoError(const std::string& what_failed, int err);
  using std::runtime_error::runtime_error;
};

// Where the bytes of a script come from.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Up to `size` bytes into `buf`, at least one unless the script has ended;
  // 0 at the end. A source may wait for the first byte, never for more.
  virtual std::size_t Read(char* buf, std::size_t size) = 0;
};

// An open file descriptor, read with read(2): a read returns what has
// arrived so far, so a line written down a pipe or typed at a terminal is
// taken as soon as it is there. A failed read throws IoError naming `name`.
class FdSource : public ByteSource {
 public:
  FdSource(int fd, std::string name) : fd_(fd), name_(std::move(name)) {}
  std::size_t Read(char* buf, std::size_t size) override;

 private:
  int fd_;
  std::string name_;
};

// A script held elsewhere, read without copying it.
class ViewSource : public ByteSource {
 public:
  explicit ViewSource(std::string_view text) : text_(text) {}
  std::size_t Read(char* buf, std::size_t size) override;

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
};

namespace detail {
struct OwnedText {
  std::string text;
};
}  // namespace detail

// A script held in a string of its own.
class StringSource : private detail::OwnedText, public ViewSource {
 public:
  explicit StringSource(std::string text) : OwnedText{std::move(text)}, ViewSource(OwnedText::text) {}
};

// A script made up while it runs: whenever the reader has taken every byte
// handed out so far, Generate appends the next lines to `next_` (it may look
// at the program's state, which is between two events then); appending
// nothing ends the script. Lines put in `next_` before the first read go
// first. Everything handed out is kept in script().
class GeneratedSource : public ByteSource {
 public:
  std::size_t Read(char* buf, std::size_t size) final;
  const std::string& script() const { return script_; }

 protected:
  virtual void Generate() = 0;
  std::string next_;

 private:
  std::string script_;
  std::size_t pos_ = 0;
};

// One line of a script that holds a command.
struct Line {
  long number = 0;
  std::string_view text;                // without the newline and a final CR
  std::vector<std::string_view> words;  // blank-separated

  // The rest of the line after word `i` and the single blank that follows
  // it: blanks kept, empty when nothing follows.
  std::string_view RestAfterWord(std::size_t i) const;

  [[noreturn]] void Fail(const std::string& message) const { throw ScriptError(number, message); }
  // Fails unless the line has exactly `n` words.
  void ExpectWords(std::size_t n) const;
};

class ScriptReader {
 public:
  static constexpr std::size_t kMaxLineBytes = 4096;

  explicit ScriptReader(ByteSource& source);

  // The next line holding a command (comments and blank lines skipped), or
  // nothing at the end of the script. The line's views stay valid until the
  // next call.
  const Line* Next();

 private:
  bool FillBuffer();

  ByteSource& source_;
  std::vector<char> buf_;
  std::size_t begin_ = 0, end_ = 0;
  bool eof_ = false;
  Line line_;
};

// Number words. Each fails the line when the word is malformed or out of range.
// A decimal is read to its nearest 32-bit float (see float_text.h), and is
// out of range when that is infinite.
std::int64_t ParseInteger(const Line& line, std::string_view word, std::int64_t min, std::int64_t max);
float ParseDecimal(const Line& line, std::string_view word);

bool IsValidUtf8(std::string_view text);

}  // namespace headless
