// quorrel-script's input and output: the commands, the dump line, the end of
// a run and the lines it refuses; and the real program driven through pipes,
// its failures of input and output, and its command line.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "decimal_cases.h"
#include "quorrel_version.h"
#include "testkit/script_session.h"

TEST(Dump, StartupLineIsExactlyTheDocumentedOne) {
  ScriptSession s("dump\n");
  ASSERT_EQ(s.status, 0);
  ASSERT_EQ(s.Lines().size(), 1u);
  const std::string line = s.Lines()[0];
  std::string bricks;
  for (int i = 0; i < 20; ++i) bricks += std::string(i ? "," : "") + "[-1,7]";
  const std::string expected =
      "{\"BallDX\":" + testkit::DumpField(line, "BallDX") +
      ",\"BallDY\":200,\"BatDX\":0,\"Lives\":3,\"Level\":1,\"GameSpeed\":60,\"Score\":0,"
      "\"HighScore\":150,\"LastBrick\":19,\"BricksLeft\":19,\"HighScoreName\":\"Pim Q\",\"QuitGame\":0,"
      "\"InTick\":0,\"Ball\":[3487.5,1800,255,255],\"Bat\":[2711.25,4920,1807.5,375],"
      "\"Bricks\":[" + bricks + "],"
      "\"Interval\":60,\"Enabled\":0,\"ScoreBar\":\"Score: \","
      "\"Open\":[\"frmMenu\"],\"PausedCaption\":\"Game paused...\",\"MenuLabel\":\"Highest score is 150 by Pim Q\","
      "\"NameBox\":null}";
  EXPECT_EQ(line, expected);
  const int dx = std::stoi(testkit::DumpField(line, "BallDX"));
  EXPECT_GE(dx, -30);
  EXPECT_LE(dx, 30);
}

TEST(Dump, FloatsAreTheShortestTextOfTheFloatAndTextsAreEscaped) {
  ScriptSession s(kGo +
                  "set Ball.Left 0.1\nset Ball.Top 1.5e3\nset Bat.Left -0.5\nset Bat.Width 16777217\n"
                  "set HighScoreName a\"b\\c\td\n"
                  "dump\n");
  ASSERT_EQ(s.status, 0) << s.err.str();
  const std::string line = s.Lines().back();
  EXPECT_EQ(testkit::DumpField(line, "Ball"), "[0.1,1500,255,255]");
  EXPECT_EQ(testkit::DumpField(line, "Bat"), "[-0.5,4920,16777216,375]");  // rounded to a float
  EXPECT_EQ(testkit::DumpField(line, "HighScoreName"), "\"a\\\"b\\\\c\\u0009d\"");
}

TEST(Script, CommentsBlanksTabsAndCarriageReturnsAreTolerated) {
  ScriptSession s("# a comment\n\n   \t\n  # indented comment\nclick\t  cmdGo\r\nset   BallDX\t-7\r\ndump\n");
  ASSERT_EQ(s.status, 0) << s.err.str();
  EXPECT_EQ(testkit::DumpField(s.Lines().back(), "BallDX"), "-7");
  EXPECT_EQ(testkit::DumpField(s.Lines().back(), "Open"), "[]");
}

TEST(Script, EndedIsPrintedOnceAndTheRestIgnored) {
  ScriptSession s("click CmdQuit\nthis is no command\ndump\n");
  EXPECT_EQ(s.status, 0);
  EXPECT_EQ(s.Lines(), std::vector<std::string>{"ended"});
  EXPECT_EQ(s.err.str(), "");
}

TEST(Script, RunningOutOfScriptInsideAModalWindowExitsZero) {
  ScriptSession s(kGo + "key 80\ndump\n");  // ends with the pause window open
  EXPECT_EQ(s.status, 0);
  EXPECT_EQ(testkit::DumpField(s.Lines().back(), "Open"), "[\"frmGamePaused\"]");
}

TEST(Script, TextTakesTheRestOfTheLineAfterOneBlank) {
  struct Case {
    std::string line, stored;
  } cases[] = {
      {"text NewHiScore Ann Lee", "Ann Lee"},
      {"text NewHiScore   two before", "  two before"},
      {"text NewHiScore trailing  ", "trailing  "},
      {"text NewHiScore", ""},
      {"text NewHiScore ", ""},
      {"text NewHiScore 123456789012345678901234", "12345678901234567890"},
  };
  for (const Case& c : cases) {
    ScriptSession s(GameOverAtNextTick(500) + "tick\n" + c.line + "\ndump\n");
    ASSERT_EQ(s.status, 0) << c.line << ": " << s.err.str();
    EXPECT_EQ(testkit::DumpField(s.Lines().back(), "NameBox"), "\"" + c.stored + "\"") << c.line;
  }
}

TEST(Script, FatalErrorOfTheGameExitsThreeNamingIt) {
  // -(-32768) does not fit: the left-wall bounce overflows.
  ScriptSession s(kGo + "set Ball.Left 100\nset BallDX -32768\ndump\ntick\ndump\n");
  EXPECT_EQ(s.status, 3);
  EXPECT_NE(s.err.str().find("Overflow"), std::string::npos) << s.err.str();
  EXPECT_EQ(s.Lines().size(), 1u);  // the dump before it stays printed
  // A brick index the array does not have is fatal too.
  ScriptSession t(kGo + "set LastBrick 25\ntick\n");
  EXPECT_EQ(t.status, 3);
  EXPECT_NE(t.err.str().find("doesn't exist"), std::string::npos) << t.err.str();
}

TEST(Script, LinesThatCannotRunStopWithStatusTwoNamingTheLine) {
  struct Case {
    std::string script;
    int line;
  } cases[] = {
      {"bogus\n", 1},
      {"dump\nDump\n", 2},                       // names are case-sensitive
      {"tick 1 2\n", 1},                         // extra word
      {"tick -1\n", 1},                          // out of range
      {"tick 1x\n", 1},                          // malformed
      {"tick 99999999999999999999999\n", 1},     // too large for any integer
      {"key\n", 1},                              // missing argument
      {"key 32768\n", 1},
      {"key +5\n", 1},
      {"clock 60\n", 1},
      {"clock -1\n", 1},
      {"click\n", 1},
      {"click cmdStart\n", 1},                   // no such button
      {"click Close\n", 1},                      // a button of a window that is not open
      {kGo + "click cmdGo\n", 2},                // the menu has gone
      {"close frmGame\n", 1},                    // not while the menu is open
      {"close frmGamePaused\n", 1},
      {"close frmNowhere\n", 1},
      {"text NewHiScore Ann\n", 1},              // the window is not open
      {"text Name Ann\n", 1},
      {"set\n", 1},
      {"set BallDX\n", 1},
      {"set BallDX 1 2\n", 1},
      {"set BallDX 40000\n", 1},
      {"set BallDX 1.5\n", 1},
      {"set Nothing 1\n", 1},
      {"set Ball.Colour 1\n", 1},
      {"set Ball.Left 1e39\n", 1},               // beyond a 32-bit float
      {"set Ball.Left .5\n", 1},
      {"set Ball.Left 5.\n", 1},
      {"set Ball.Left 1e\n", 1},
      {"set Ball.Visible 0\n", 1},
      {"set Bricks(20).Visible 0\n", 1},
      {"set Bricks(x).Visible 0\n", 1},
      {"set Bricks(3).Visible 1\n", 1},
      {"set Bricks(3).FillStyle 8\n", 1},
      {"set tmrGameSpeed.Enabled -2\n", 1},
      {"set tmrGameSpeed.Interval 2147483648\n", 1},
      {"dump now\n", 1},
      {"# fine\n\ndump\n\xff\xfe\n", 4},         // not UTF-8
      {"dump\n\xc0\xaf\n", 2},                   // an overlong encoding
      {"dump\n\xed\xa0\x80\n", 2},               // a surrogate
      {std::string("dump\nset HighScoreName a\0b\n", 25), 2},  // a NUL byte
      {"dump\nset HighScoreName " + std::string(4100, 'x') + "\n", 2},
  };
  for (const Case& c : cases) {
    ScriptSession s(c.script);
    EXPECT_EQ(s.status, 2) << c.script;
    EXPECT_TRUE(s.err.str().starts_with("line " + std::to_string(c.line) + ": ")) << c.script << " -> " << s.err.str();
  }
}

// A script's words are quoted in the message; a terminal must not act on
// the control characters among them.
TEST(Script, ControlCharactersOfABadLineAreShownAsEscapesInItsMessage) {
  struct Case {
    std::string line, message;
  } cases[] = {
      {"bog\x1b[2Jus", "unknown command 'bog\\x1b[2Jus'"},
      {"tick 1\r2", "malformed integer '1\\x0d2'"},         // a carriage return inside the line
      {"click \x07\x7f", "unknown button '\\x07\\x7f'"},
      {"close \xc2\x9b" "31m", "unknown window '\\xc2\\x9b31m'"},  // U+009B, the one-character CSI
      {"set Ball.Left 1\x1b", "malformed number '1\\x1b'"},
      {"dump \x01", "extra word '\\x01'"},
      // Printable text, UTF-8 included, and backslashes stay as they are.
      {"caf\xc3\xa9 \\x1b", "unknown command 'caf\xc3\xa9'"},
      {"set \xc2\xa0\\n 1", "unknown name '\xc2\xa0\\n'"},
  };
  for (const Case& c : cases) {
    ScriptSession s("dump\n" + c.line + "\n");
    EXPECT_EQ(s.status, 2);
    EXPECT_EQ(s.err.str(), "line 2: " + c.message + "\n");
  }
}

// A byte-order mark is not a command: it is named, not shown as part of an
// unknown one.
TEST(Script, AByteOrderMarkAtTheStartIsNamed) {
  for (const std::string script : {"\xef\xbb\xbf" "click cmdGo\n", "\xef\xbb\xbf# a comment\ndump\n"}) {
    ScriptSession s(script);
    EXPECT_EQ(s.status, 2);
    EXPECT_EQ(s.err.str(), "line 1: the script begins with a byte-order mark (U+FEFF)\n");
  }
}

TEST(Script, LongestLineIsStillRead) {
  const std::string name(4096 - std::string("set HighScoreName ").size(), 'x');
  ScriptSession s("set HighScoreName " + name + "\ndump\n");
  EXPECT_EQ(s.status, 0) << s.err.str();
  EXPECT_EQ(testkit::DumpField(s.Lines().back(), "HighScoreName"), "\"" + name + "\"");
}

TEST(Script, AnOverLongLineAtTheEndWithoutNewlineIsRefused) {
  ScriptSession s("dump\n" + std::string(5000, 'x'));
  EXPECT_EQ(s.status, 2);
  EXPECT_TRUE(s.err.str().starts_with("line 2: ")) << s.err.str();
  EXPECT_EQ(s.Lines().size(), 1u);  // what was printed before stays
}

TEST(Script, TicksWhileTheTimerIsStoppedAreDropped) {
  ScriptSession s("tick 5\ndump\n" + kGo + "key 80\ntick 3\nclick Close\ndump\n");
  ASSERT_EQ(s.status, 0) << s.err.str();
  const auto lines = s.Lines();
  EXPECT_EQ(testkit::DumpField(lines[0], "Ball"), "[3487.5,1800,255,255]");
  EXPECT_EQ(testkit::DumpField(lines[1], "Ball"), "[3487.5,1800,255,255]");
  EXPECT_EQ(testkit::DumpField(lines[1], "Enabled"), "-1");
}

TEST(Script, ATimerWhoseIntervalIsZeroOrLessFiresNoTick) {
  struct Case {
    const char* interval;
    bool fires;
  } cases[] = {{"0", false}, {"-1", false}, {"-2147483648", false}, {"1", true}, {"60", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.interval);
    ScriptSession s(kGo + "set BallDX 0\nset tmrGameSpeed.Interval " + c.interval + "\ntick 3\ndump\n");
    ASSERT_EQ(s.status, 0) << s.err.str();
    EXPECT_EQ(testkit::DumpField(s.Lines().back(), "Ball"), c.fires ? "[3487.5,2400,255,255]" : "[3487.5,1800,255,255]");
    EXPECT_EQ(testkit::DumpField(s.Lines().back(), "Interval"), c.interval);
  }
  // A tick dropped while the Interval was 0 stays dropped once it is set again.
  ScriptSession s(kGo + "set BallDX 0\nset tmrGameSpeed.Interval 0\ntick 3\nset tmrGameSpeed.Interval 60\ntick\ndump\n");
  ASSERT_EQ(s.status, 0) << s.err.str();
  EXPECT_EQ(testkit::DumpField(s.Lines().back(), "Ball"), "[3487.5,2000,255,255]");
}

TEST(Script, KeysWhileAModalWindowIsOpenNeverReachTheGame) {
  ScriptSession s(kGo + "key 80\nkey 39\nkey 80\nclick Close\ndump\n");
  ASSERT_EQ(s.status, 0) << s.err.str();
  EXPECT_EQ(testkit::DumpField(s.Lines().back(), "BatDX"), "0");
  EXPECT_EQ(testkit::DumpField(s.Lines().back(), "Open"), "[]");
}

TEST(Script, TheClockSecondSeedsTheServe) {
  // Same second, same serve; the generator is the runtime's own, so this
  // holds on every runtime.
  // The start-up serve happens before the script's first line, at second 0;
  // the serve after a lost ball reads the clock the script set.
  auto serve_at = [](int second) {
    ScriptSession s(kGo + "clock " + std::to_string(second) + "\n" + kLoseBall);
    return s.P().BallDX.value();
  };
  EXPECT_EQ(serve_at(17), serve_at(17));
  std::set<int> serves;
  for (int sec = 0; sec < 60; ++sec) serves.insert(serve_at(sec));
  EXPECT_GT(serves.size(), 10u);
  EXPECT_GE(*serves.begin(), -30);
  EXPECT_LE(*serves.rbegin(), 30);
}

TEST(Script, EachDecimalIsStoredAsItsNearestFloatOrRefused) {
  for (const decimal_cases::Case& c : decimal_cases::Cases()) {
    SCOPED_TRACE(c.decimal.size() > 60 ? c.decimal.substr(0, 60) + "..." : c.decimal);
    ScriptSession s("set Ball.Left " + c.decimal + "\ndump\n");
    if (!c.nearest) {
      EXPECT_EQ(s.status, 2);
      EXPECT_EQ(s.err.str(), "line 1: number " + c.decimal + " does not fit a 32-bit float\n");
      EXPECT_EQ(s.out.str(), "");
      continue;
    }
    ASSERT_EQ(s.status, 0) << s.err.str();
    EXPECT_EQ(testkit::DumpField(s.Lines().back(), "Ball"), "[" + c.printed + ",1800,255,255]");
    const float stored = s.Game().Ball.Left.value();
    EXPECT_EQ(stored, *c.nearest);
    EXPECT_EQ(std::signbit(stored), std::signbit(*c.nearest));
  }
}

// The program ends inside a modal window that a tick opened while an older
// tick waits in another modal window (tests/scripts/end-inside-*.txt): the
// older tick does not go on, and nothing runs after "ended".
TEST(Script, NoGameCodeRunsAfterTheEndWhateverWasOnTheStack) {
  struct Case {
    const char* file;
    int lives, bricks_left;  // as the quitting left them
  } cases[] = {
      {"end-inside-high-score.txt", 3, 19},          // a new game would set 25 from LastBrick
      {"end-inside-level-announcement.txt", 1, 19},  // the wall check would lose this life
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    std::ifstream in(std::string(QUORREL_TEST_SCRIPTS) + c.file, std::ios::binary);
    ASSERT_TRUE(in) << "cannot read " << c.file;
    ScriptSession s(std::string(std::istreambuf_iterator<char>(in), {}));
    EXPECT_EQ(s.status, 0);
    EXPECT_EQ(s.err.str(), "");
    EXPECT_EQ(s.out.str(), "ended\n");
    EXPECT_EQ(s.P().LastBrick, 25);
    EXPECT_EQ(s.P().Lives, c.lives);
    EXPECT_EQ(s.P().BricksLeft, c.bricks_left);
    EXPECT_FALSE(s.Game().Loaded());
    EXPECT_TRUE(s.P().Rt.OpenModals().empty());
  }
}

// --- the real program -------------------------------------------------------
// Started through POSIX pipes and fork(), which Windows has not: the Windows
// build plays the golden scripts through the real program instead.
#ifndef _WIN32

namespace {

using namespace std::chrono_literals;

// Long enough for any answer on a loaded machine; only a hang reaches it.
constexpr auto kAnswerTimeout = 20s;

// quorrel-script started by the test, with its standard input and output
// as a case needs them and its standard error always a pipe to the test.
class ScriptProcess {
 public:
  enum class Stream { Pipe, Closed, DevFull, PipeWithoutReader };
  struct Setup {
    std::vector<std::string> args = {};
    Stream in = Stream::Pipe, out = Stream::Pipe;
    bool ignore_sigpipe = false;
    std::string cwd = {};
  };

  explicit ScriptProcess(const Setup& setup) {
    int in[2] = {-1, -1}, out[2] = {-1, -1}, err[2] = {-1, -1};
    if (setup.in == Stream::Pipe && pipe2(in, O_CLOEXEC) != 0) return;
    if ((setup.out == Stream::Pipe || setup.out == Stream::PipeWithoutReader) && pipe2(out, O_CLOEXEC) != 0) return;
    if (pipe2(err, O_CLOEXEC) != 0) return;
    const int full = setup.out == Stream::DevFull ? open("/dev/full", O_WRONLY | O_CLOEXEC) : -1;
    std::vector<std::string> argv_text = {QUORREL_SCRIPT_BINARY};
    argv_text.insert(argv_text.end(), setup.args.begin(), setup.args.end());
    std::vector<char*> argv;
    for (std::string& a : argv_text) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_ = fork();
    if (pid_ == 0) {
      if (setup.in == Stream::Pipe) dup2(in[0], 0);
      else close(0);
      if (setup.out == Stream::DevFull) dup2(full, 1);
      else if (setup.out == Stream::Closed) close(1);
      else dup2(out[1], 1);
      dup2(err[1], 2);
      if (setup.ignore_sigpipe) signal(SIGPIPE, SIG_IGN);
      if (!setup.cwd.empty() && chdir(setup.cwd.c_str()) != 0) _exit(126);
      execv(argv[0], argv.data());
      _exit(127);
    }
    for (int fd : {in[0], out[1], err[1], full})
      if (fd >= 0) close(fd);
    in_ = in[1];
    out_ = out[0];
    err_ = err[0];
    if (setup.out == Stream::PipeWithoutReader) {
      close(out_);
      out_ = -1;
    }
  }
  ~ScriptProcess() {
    if (pid_ > 0 && status_ == kRunning) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    for (int fd : {in_, out_, err_})
      if (fd >= 0) close(fd);
  }

  bool Started() const { return pid_ > 0; }
  void Write(std::string_view text) {
    ASSERT_GE(in_, 0);
    ASSERT_EQ(write(in_, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  }
  void CloseInput() {
    close(in_);
    in_ = -1;
  }
  // The next line of standard output or error, without its newline; empty
  // with a test failure when none comes in time.
  std::string OutLine() { return ReadLine(out_, out_buf_); }
  std::string ErrLine() { return ReadLine(err_, err_buf_); }
  // Everything on standard error until the program closes it.
  std::string AllErr() {
    std::string all = err_buf_;
    err_buf_.clear();
    for (;;) {
      const std::string more = ReadSome(err_);
      if (more.empty()) return all;
      all += more;
    }
  }
  // The exit status; -1 with a test failure when the program does not end in time.
  int Wait() {
    const auto until = std::chrono::steady_clock::now() + kAnswerTimeout;
    while (status_ == kRunning) {
      int st = 0;
      const pid_t r = waitpid(pid_, &st, WNOHANG);
      if (r == pid_) status_ = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
      else if (std::chrono::steady_clock::now() > until) break;
      else std::this_thread::sleep_for(5ms);
    }
    if (status_ == kRunning) ADD_FAILURE() << "quorrel-script did not end";
    return status_ == kRunning ? -1 : status_;
  }

 private:
  static constexpr int kRunning = -1000;

  std::string ReadSome(int fd) {
    pollfd p{fd, POLLIN, 0};
    const int ready = poll(&p, 1, static_cast<int>(std::chrono::milliseconds(kAnswerTimeout).count()));
    if (ready <= 0) {
      ADD_FAILURE() << "no answer from quorrel-script in time";
      return {};
    }
    char buf[4096];
    const ssize_t n = read(fd, buf, sizeof buf);
    return n > 0 ? std::string(buf, static_cast<std::size_t>(n)) : std::string();
  }
  std::string ReadLine(int fd, std::string& buf) {
    for (;;) {
      const std::size_t nl = buf.find('\n');
      if (nl != std::string::npos) {
        std::string line = buf.substr(0, nl);
        buf.erase(0, nl + 1);
        return line;
      }
      const std::string more = ReadSome(fd);
      if (more.empty()) return {};
      buf += more;
    }
  }

  pid_t pid_ = -1;
  int in_ = -1, out_ = -1, err_ = -1;
  int status_ = kRunning;
  std::string out_buf_, err_buf_;
};

}  // namespace

// A program driving quorrel-script writes a line and waits for the answer:
// each dump must come before the next line is written, and a bad line's
// message before the input is closed.
TEST(RealProgram, AnswersEachLineBeforeTheNextIsWritten) {
  ScriptProcess p({});
  ASSERT_TRUE(p.Started());
  p.Write("click cmdGo\n");
  p.Write("dump\n");
  const std::string after_go = p.OutLine();
  ASSERT_FALSE(after_go.empty()) << "no answer to the first dump before the input was closed";
  EXPECT_EQ(testkit::DumpField(after_go, "Open"), "[]") << after_go;
  EXPECT_EQ(testkit::DumpField(after_go, "Enabled"), "-1") << after_go;
  p.Write("tick 10\n");
  p.Write("dump\n");
  const std::string after_ticks = p.OutLine();
  EXPECT_EQ(testkit::DumpField(after_ticks, "Ball").substr(0, 1), "[") << after_ticks;
  EXPECT_NE(testkit::DumpField(after_ticks, "Ball"), testkit::DumpField(after_go, "Ball"));
  p.Write("dump\n");
  EXPECT_EQ(p.OutLine(), after_ticks);  // nothing happened in between
  p.Write("# a comment, then a line that cannot be run\n");
  p.Write("tick many\n");
  EXPECT_TRUE(p.ErrLine().starts_with("line 7: ")) << "the message must come while the input is still open";
  EXPECT_EQ(p.Wait(), 2);
  p.CloseInput();

  ScriptProcess quit({});
  ASSERT_TRUE(quit.Started());
  quit.Write("click CmdQuit\n");
  EXPECT_EQ(quit.OutLine(), "ended");
  EXPECT_EQ(quit.Wait(), 0) << "the end must not wait for the input to close";
}

TEST(RealProgram, ItsOwnInputAndOutputFailuresExitFourWithOneLineGivingTheReason) {
  using Stream = ScriptProcess::Stream;
  const std::string dir = testing::TempDir();
  struct Case {
    const char* what;
    ScriptProcess::Setup setup;
    std::string feed;  // written to standard input, which then stays open
    std::string reason;
    std::string names;
  } cases[] = {
      {"standard output on /dev/full", {.out = Stream::DevFull}, "dump\n", std::strerror(ENOSPC), "standard output"},
      {"standard output closed", {.out = Stream::Closed}, "dump\n", std::strerror(EBADF), "standard output"},
      {"a pipe without reader, SIGPIPE ignored",
       {.out = Stream::PipeWithoutReader, .ignore_sigpipe = true},
       "dump\n",
       std::strerror(EPIPE),
       "standard output"},
      {"a directory as FILE", {.args = {dir}}, "", std::strerror(EISDIR), dir},
      {"standard input closed", {.in = Stream::Closed}, "", std::strerror(EBADF), "standard input"},
      {"a missing FILE", {.args = {dir + "/no-such-script.txt"}}, "", std::strerror(ENOENT),
       dir + "/no-such-script.txt"},
      // A terminal shows the name and acts on none of it.
      {"a missing FILE with control characters in its name", {.args = {dir + "/no\x1b]0;T\x07such"}}, "",
       std::strerror(ENOENT), dir + "/no\\x1b]0;T\\x07such"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptProcess p(c.setup);
    ASSERT_TRUE(p.Started());
    if (!c.feed.empty()) p.Write(c.feed);
    EXPECT_EQ(p.Wait(), 4);
    const std::string err = p.AllErr();
    EXPECT_TRUE(err.starts_with("quorrel-script: ")) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_TRUE(err.ends_with(c.reason + "\n")) << err;
    EXPECT_NE(err.find(c.names), std::string::npos) << err;
    EXPECT_EQ(err.find_first_of("\x1b\x07"), std::string::npos) << err;
  }
}

TEST(RealProgram, CommandLine) {
  const std::string dir = testing::TempDir();
  {
    std::ofstream dash(dir + "/-dash.txt");
    dash << "dump\n";
  }
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string out_starts, err_starts;
  } cases[] = {
      {{"--help"}, 0, "usage: quorrel-script [FILE]", ""},
      {{"--version"}, 0, "quorrel-script " QUORREL_VERSION, ""},
      {{"./-dash.txt"}, 0, "{\"BallDX\":", ""},
      {{"-"}, 0, "", ""},  // standard input, here empty
      {{"-dash.txt"}, 2, "", "quorrel-script: unknown option -dash.txt"},
      {{"--bogus"}, 2, "", "quorrel-script: unknown option --bogus"},
      {{"-\x1b[2J"}, 2, "", "quorrel-script: unknown option -\\x1b[2J\n"},
      {{"a", "b"}, 2, "", "usage: quorrel-script [FILE]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.front());
    ScriptProcess p({.args = c.args, .cwd = dir});
    ASSERT_TRUE(p.Started());
    p.CloseInput();
    const std::string out = p.OutLine();
    EXPECT_EQ(p.Wait(), c.status);
    EXPECT_TRUE(out.starts_with(c.out_starts)) << out;
    const std::string err = p.AllErr();
    EXPECT_TRUE(err.starts_with(c.err_starts)) << err;
    if (c.err_starts.empty()) {
      EXPECT_EQ(err, "");
    }
  }
  ScriptProcess version({.args = {"--version"}});
  version.CloseInput();
  EXPECT_EQ(version.OutLine(), "quorrel-script " QUORREL_VERSION);
}

#endif  // _WIN32
