// Fuzzing quorrel-script: any bytes go through the script reader and the
// runner exactly as quorrel-script takes them, and the run must end with one
// of its statuses and the output that belongs to it:
//   0  the script ran out or the program ended ("ended" last, nothing after);
//   2  a line that cannot be run, one message beginning "line N: ";
//   3  a fatal error of the program, one "Run-time error: " message;
//   4  the runner's own output failed, one "quorrel-script: " message.
// A second run of the same script must print exactly the same. A third run
// whose output fails halfway, as a full disk does, must end with status 4
// after printing the start of the same output. Anything else aborts, and so
// do the sanitizers on any report.
//
// A `tick N` with a huge N is a valid script that just runs for long, so
// inputs whose ticks add up beyond kMaxTicks are turned away unrun.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <sstream>
#include <streambuf>
#include <string>
#include <string_view>
#include <vector>

#include "script/script_reader.h"
#include "script/script_runner.h"

namespace {

constexpr std::int64_t kMaxTicks = 100000;

std::vector<std::string_view> Split(std::string_view text, char sep) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t at = text.find(sep, start);
    parts.push_back(text.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
    if (at == std::string_view::npos) return parts;
    start = at + 1;
  }
}

// An upper bound of the timer events the script asks for, its lines read by
// quorrel-script's own reader. A line the reader refuses ends the count: the
// run stops there too.
std::int64_t TicksAskedFor(std::string_view text) {
  headless::ViewSource source(text);
  headless::ScriptReader reader(source);
  std::int64_t total = 0;
  try {
    while (const headless::Line* line = reader.Next()) {
      const std::vector<std::string_view>& w = line->words;
      if (w[0] != "tick") continue;
      if (w.size() == 1) {
        ++total;
        continue;
      }
      std::string_view n = w[1];
      while (n.size() > 1 && n[0] == '0') n.remove_prefix(1);
      if (n.empty() || n.size() > 12 || n.find_first_not_of("0123456789") != std::string_view::npos) continue;
      total += std::stoll(std::string(n));
      if (total > kMaxTicks) return total;
    }
  } catch (const headless::ScriptError&) {
  }
  return total;
}

// An output with room for `room` bytes that then fails as a full disk does,
// throwing the runner's IoError like quorrel-script's own output.
class FullAfter : public std::streambuf {
 public:
  explicit FullAfter(std::size_t room) : room_(room) {}
  const std::string& taken() const { return taken_; }

 protected:
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    for (std::streamsize i = 0; i < n; ++i) Put(s[i]);
    return n;
  }
  int_type overflow(int_type c) override {
    if (!traits_type::eq_int_type(c, traits_type::eof())) Put(traits_type::to_char_type(c));
    return traits_type::not_eof(c);
  }

 private:
  void Put(char c) {
    if (taken_.size() == room_) throw headless::IoError("cannot write standard output", ENOSPC);
    taken_ += c;
  }
  std::size_t room_;
  std::string taken_;
};

[[noreturn]] void Broken(const std::string& why, const std::string& out, const std::string& err) {
  std::fprintf(stderr, "quorrel-script broke its contract: %s\n--- stdout ---\n%s--- stderr ---\n%s\n", why.c_str(),
               out.c_str(), err.c_str());
  std::abort();
}

bool IsOneLine(const std::string& s) { return !s.empty() && s.back() == '\n' && s.find('\n') == s.size() - 1; }

void CheckOutcome(std::string_view script, int status, const std::string& out, const std::string& err) {
  // Every printed line is a dump, except a final "ended" after a normal end.
  const std::vector<std::string_view> lines = Split(out, '\n');
  if (!lines.back().empty()) Broken("the output does not end with a newline", out, err);
  for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
    const std::string_view l = lines[i];
    const bool last = i + 2 == lines.size();
    if (l == "ended" && last && status == script::kExitOk) continue;
    if (!(l.starts_with("{\"BallDX\":") && l.ends_with("}")))
      Broken("an output line that is neither a dump nor a final \"ended\"", out, err);
  }
  switch (status) {
    case script::kExitOk:
      if (!err.empty()) Broken("a message with exit status 0", out, err);
      return;
    case script::kExitBadScript: {
      if (!IsOneLine(err) || !err.starts_with("line ")) Broken("exit 2 without one \"line N: \" message", out, err);
      const std::size_t colon = err.find(": ");
      const std::string number = err.substr(5, colon == std::string::npos ? 0 : colon - 5);
      if (number.empty() || number[0] == '0' || number.find_first_not_of("0123456789") != std::string::npos)
        Broken("exit 2 with a malformed line number", out, err);
      if (std::stoll(number) > static_cast<long long>(Split(script, '\n').size()))
        Broken("exit 2 naming a line the script does not have", out, err);
      if (err.size() <= colon + 3) Broken("exit 2 with an empty message", out, err);
      return;
    }
    case script::kExitFatal:
      if (!IsOneLine(err) || !err.starts_with("Run-time error: ") || err.size() <= 17)
        Broken("exit 3 without one \"Run-time error: \" message", out, err);
      return;
    case script::kExitIo:
      Broken("exit 4 with an output that cannot fail", out, err);
    default:
      Broken("exit status " + std::to_string(status), out, err);
  }
}

// The same script again with room for half of what it printed.
void CheckFullOutput(const std::string& script, const std::string& whole) {
  headless::StringSource source(script);
  FullAfter full(whole.size() / 2);
  std::ostream out(&full);
  out.exceptions(std::ios::badbit);
  std::ostringstream err;
  int status;
  {
    script::Runner runner(source, out);
    status = runner.Run(err);
  }
  if (status != script::kExitIo) Broken("a failed output not reported with exit 4", full.taken(), err.str());
  if (err.str() != "quorrel-script: cannot write standard output: " + std::string(std::strerror(ENOSPC)) + "\n")
    Broken("a failed output without its one \"quorrel-script: \" message", full.taken(), err.str());
  if (whole.compare(0, full.taken().size(), full.taken()) != 0)
    Broken("a failed output that printed something else before failing", full.taken(), err.str());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string script(reinterpret_cast<const char*>(data), size);
  if (TicksAskedFor(script) > kMaxTicks) return -1;  // valid, but too long to be worth running

  // Twice: a script is a replay, so a second run must print the same.
  std::string first;
  for (int run = 0; run < 2; ++run) {
    headless::StringSource source(script);
    std::ostringstream out, err;
    int status;
    {
      script::Runner runner(source, out);
      status = runner.Run(err);
    }
    if (run == 0) {
      CheckOutcome(script, status, out.str(), err.str());
      first = std::to_string(status) + "\n" + out.str() + err.str();
    } else if (std::to_string(status) + "\n" + out.str() + err.str() != first) {
      Broken("a second run of the same script printed something else", out.str(), err.str());
    } else if (!out.str().empty()) {
      CheckFullOutput(script, out.str());
    }
  }
  return 0;
}
