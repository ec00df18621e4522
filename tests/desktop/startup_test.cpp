// Both programs that play the desktop game start up alike: with nowhere to
// show a window they say why in one line, naming what was tried, and end
// with status 1 instead of running unseen. Needs no display.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "testkit/x/x_session.h"

namespace {

using namespace std::chrono_literals;

// A private runtime directory, as a session gives one (without it Qt and
// libwayland say so on standard error themselves).
class RuntimeDir {
 public:
  RuntimeDir() {
    path_ = (std::filesystem::temp_directory_path() / "quorrel-startup-XXXXXX").string();
    if (mkdtemp(path_.data()) == nullptr) throw std::runtime_error("mkdtemp");
  }
  ~RuntimeDir() { std::filesystem::remove_all(path_); }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

struct Case {
  std::string what;
  std::vector<std::string> args;  // after the program (and quorrel-record's OUT)
  std::vector<std::string> env;
  std::vector<std::string> named;  // what the line must name
};

void ExpectRefused(const std::string& program, const std::vector<std::string>& argv, const Case& c,
                   const RuntimeDir& runtime) {
  std::vector<std::string> env = c.env;
  env.push_back("XDG_RUNTIME_DIR=" + runtime.path());
  Child child(argv, WithQuietLeakReport(env));
  const int status = child.Wait(20s);
  if (status == -1) kill(child.Pid(), SIGKILL);
  EXPECT_EQ(status, 1) << "-1: still running after 20 s";
  const std::string err = child.Stderr();
  EXPECT_EQ(err.rfind(program + ": ", 0), 0u) << err;
  for (const std::string& name : c.named) EXPECT_NE(err.find(name), std::string::npos) << name << " in: " << err;
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
}

const std::vector<std::string> kNoDisplay = {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"};

std::vector<std::string> With(std::vector<std::string> env, const std::string& more) {
  env.push_back(more);
  return env;
}

}  // namespace

TEST(Startup, TheGameWithNowhereToShowItsWindowsSaysWhatItTriedAndEnds) {
  const RuntimeDir runtime;
  const Case cases[] = {
      {"nothing set", {}, kNoDisplay, {"cannot open a display", "DISPLAY is not set", "WAYLAND_DISPLAY is not set"}},
      {"a display named by option", {"-display", ":199"}, kNoDisplay,
       {"\":199\" (-display)", "WAYLAND_DISPLAY is not set"}},
      {"the option before the environment", {"--display", ":199"}, With(kNoDisplay, "DISPLAY=:198"),
       {"\":199\" (-display)"}},
      {"a platform named by option", {"-platform", "xcb"}, With(kNoDisplay, "DISPLAY=:198"),
       {"\"xcb\" platform (-platform)", "\":198\" (DISPLAY)"}},
      {"a platform named in the environment", {}, With(kNoDisplay, "QT_QPA_PLATFORM=xcb"),
       {"\"xcb\" platform (QT_QPA_PLATFORM)", "DISPLAY is not set"}},
      {"the offscreen platform", {}, {"QT_QPA_PLATFORM=offscreen"}, {"\"offscreen\" platform shows no windows"}},
      {"the minimal platform, by option", {"-platform", "minimal"}, {}, {"\"minimal\" platform shows no windows"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> argv = {QUORREL_BINARY};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    ExpectRefused("quorrel", argv, c, runtime);
  }
}

// quorrel-record takes no toolkit options, but the same environment.
TEST(Startup, TheRecorderStartsAsTheGameDoes) {
  const RuntimeDir runtime;
  const std::string out = runtime.path() + "/session.txt";
  const Case cases[] = {
      {"nothing set", {}, kNoDisplay, {"cannot open a display", "DISPLAY is not set", "WAYLAND_DISPLAY is not set"}},
      {"a platform named in the environment", {}, With(kNoDisplay, "QT_QPA_PLATFORM=xcb"),
       {"\"xcb\" platform (QT_QPA_PLATFORM)"}},
      {"the offscreen platform", {}, {"QT_QPA_PLATFORM=offscreen"}, {"\"offscreen\" platform shows no windows"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ExpectRefused("quorrel-record", {QUORREL_RECORD, out}, c, runtime);
  }
}
