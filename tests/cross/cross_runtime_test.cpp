// A session taken down on one runtime and watched on the others: played in
// the page in a headless Chromium and recorded there (?record), it is
// watched by the Linux quorrel-watch --check on a private X server with a
// window manager, and by quorrel-watch.exe --check under Wine on another,
// each with the game's windows on the screen; both print byte for byte what
// the Linux quorrel-script prints on it, on both streams, and end with its
// status. And a session played in the desktop game with real X input and
// taken down by quorrel-record is watched in the page, which prints what
// quorrel-script prints on it and ends with its status.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "testkit/x/desktop_session.h"
#include "testkit/x/x_session.h"
#include "tests/windows/host/wine_session.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// A folder for one test's files, kept when it fails.
struct Folder {
  std::string path;
  Folder() {
    char dir[] = "/tmp/quorrel-cross-XXXXXX";
    if (mkdtemp(dir) != nullptr) path = dir;
  }
  ~Folder() {
    if (!::testing::Test::HasFailure() && !path.empty()) fs::remove_all(path);
  }
};

// The page's tests' own environment: the page built by make web, in Chromium.
std::vector<std::string> PageEnvironment() { return {"QUORREL_WEB=" QUORREL_WEB_SITE, "QUORREL_ENGINE=chromium"}; }

// A node program of the page's tests run to its end, its standard output
// into `out_file`; its status.
int RunNode(const std::vector<std::string>& args, const std::string& out_file, std::string& err) {
  std::string command = "exec node";
  for (const std::string& a : args) command += " '" + a + "'";
  Child node({"/bin/sh", "-c", command + " > '" + out_file + "'"}, PageEnvironment());
  const int status = node.Wait(180s);
  err = node.Stderr();
  return status;
}

bool HasLine(const std::string& text, const std::string& line) {
  return ("\n" + text).find("\n" + line + "\n") != std::string::npos;
}

void ExpectWatchedAsRun(const wine::Outcome& watched, const wine::Outcome& runner, const std::string& what) {
  EXPECT_EQ(watched.status, runner.status) << what << ": " << watched.err;
  EXPECT_EQ(watched.out, runner.out) << what;
  EXPECT_EQ(watched.err, runner.err) << what;
  EXPECT_TRUE(watched.menu_shown) << what << ": the menu did not come on the screen";
  EXPECT_TRUE(watched.game_shown) << what << ": the game window did not come on the screen";
}

TEST(CrossRuntime, ASessionRecordedInThePageIsWatchedOnLinuxAndUnderWineAsTheRunnerPlaysIt) {
  ASSERT_TRUE(fs::exists(QUORREL_WEB_SITE "/index.html")) << "no page in " QUORREL_WEB_SITE " (make web builds it)";
  ASSERT_TRUE(fs::exists(QUORREL_WATCH_EXE)) << "no " QUORREL_WATCH_EXE " (make windows builds it)";
  const Folder dir;
  ASSERT_FALSE(dir.path.empty());
  const std::string session = dir.path + "/page.txt";
  std::string err;
  ASSERT_EQ(RunNode({QUORREL_SOURCE_DIR "tests/cross/record_in_page.mjs", session}, dir.path + "/node.out", err), 0)
      << err;
  const std::string script = wine::ReadAll(session), recorded = wine::ReadAll(session + ".expected");
  // Real play: the arrows, the pause and its click, the close box.
  for (const char* line : {"click cmdGo", "key 39", "key 37", "key 80", "click Close", "close frmGame"})
    EXPECT_TRUE(HasLine(script, line)) << "not recorded: " << line << "\n" << script;

  const wine::Outcome runner = wine::RunRunner(QUORREL_SCRIPT, session, dir.path);
  ASSERT_EQ(runner.status, 0) << runner.err;
  ASSERT_EQ(runner.out, recorded) << "the runner went through other states than the page";
  ExpectWatchedAsRun(wine::RunWatch(QUORREL_WATCH, false, session, dir.path), runner, "quorrel-watch");
  ExpectWatchedAsRun(wine::RunWatch(QUORREL_WATCH_EXE, true, session, dir.path), runner, "quorrel-watch.exe");
}

TEST(CrossRuntime, ASessionRecordedOnLinuxIsWatchedInThePageAsTheRunnerPlaysIt) {
  ASSERT_TRUE(fs::exists(QUORREL_WEB_SITE "/index.html")) << "no page in " QUORREL_WEB_SITE " (make web builds it)";
  const Folder dir;
  ASSERT_FALSE(dir.path.empty());
  const std::string session = dir.path + "/desktop.txt";
  {
    XSession x;
    Child recorder({QUORREL_RECORD, session}, x.ClientEnvironment());
    std::string failure;
    ASSERT_EQ(testkit::PlayShortDesktopSession(x, recorder, session + ".expected", failure), 0) << failure;
  }
  const std::string script = wine::ReadAll(session);
  for (const char* line : {"click cmdGo", "key 80", "click Close", "close frmGame"})
    EXPECT_TRUE(HasLine(script, line)) << "not recorded: " << line << "\n" << script;
  const wine::Outcome runner = wine::RunRunner(QUORREL_SCRIPT, session, dir.path);
  ASSERT_EQ(runner.status, 0) << runner.err;
  ASSERT_EQ(runner.out, wine::ReadAll(session + ".expected")) << "the runner went through other states than the game";

  const std::string watched = dir.path + "/page.out";
  std::string err;
  EXPECT_EQ(RunNode({QUORREL_SOURCE_DIR "tests/cross/watch_in_page.mjs", session}, watched, err), runner.status) << err;
  EXPECT_EQ(wine::ReadAll(watched), runner.out) << "the page printed other states than the runner";
  EXPECT_EQ(err, runner.err);
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::AddGlobalTestEnvironment(new wine::Prefix);
  return RUN_ALL_TESTS();
}
