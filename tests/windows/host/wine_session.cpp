// Before Xlib, whose True and False are macros.
#include "testkit/window_geometry.h"
#include "tests/windows/host/wine_session.h"

#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

namespace wine {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The ASSERT macros return from SetUp on failure, so wineboot runs only once the temporary
// directory exists.
void Prefix::SetUp() {
  char dir[] = "/tmp/quorrel-wine-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  // The prefix is a child of the new directory, so wineboot creates it itself and TearDown has to
  // remove the parent.
  path_ = std::string(dir) + "/prefix";
  // The status is 0 only when both commands succeed; wineserver -w holds the setup back until the
  // prefix's server has exited.
  ASSERT_EQ(Shell(std::string(kFixedLayout) + " env -u DISPLAY WINEPREFIX=" + path_ +
                  " WINEDEBUG=-all WINEDLLOVERRIDES='" + kOverrides + "' wineboot -i >/dev/null 2>&1 && WINEPREFIX=" +
                  path_ + " wineserver -w"),
            0)
      << "wineboot could not make a prefix";
}

// Kills the prefix's server first, so that no Wine process still uses the files being deleted.
// Errors in the removal are dropped.
void Prefix::TearDown() {
  Shell("WINEPREFIX=" + path_ + " wineserver -k >/dev/null 2>&1");
  std::error_code ignored;
  fs::remove_all(fs::path(path_).parent_path(), ignored);
}

void Prefix::WaitForWine() { Shell("WINEPREFIX=" + path_ + " wineserver -w"); }

std::vector<std::string> Environment(const XSession& x) {
  return x.ClientEnvironment({"WINEPREFIX=" + Prefix::Path(), "WINEDEBUG=-all",
                              std::string("WINEDLLOVERRIDES=") + Prefix::kOverrides});
}

namespace {

// Wine's own lines on standard error, none of them the program's: the
// launcher's note that this Wine has no 32-bit part, and the making of a
// fresh prefix.
bool IsWineLine(const std::string& line) {
  static const char* const kWine[] = {
      "it looks like wine32 is missing, you should install it.",
      "multiarch needs to be enabled first.  as root, please",
      "execute \"dpkg --add-architecture i386 && apt-get update &&",
      "apt-get install wine32:i386\"",
  };
  // These lines must match whole; the two kinds below vary in their wording, so only fixed parts
  // of them are compared.
  for (const char* w : kWine)
    if (line == w) return true;
  return line.rfind("wine: created the configuration directory", 0) == 0 ||
         (line.rfind("wine: configuration in", 0) == 0 && line.find("has been updated") != std::string::npos);
}

}  // namespace

// Splits at newlines and drops empty lines too, so an empty result means that the program itself
// reported nothing.
std::vector<std::string> NotWines(const std::string& err) {
  std::vector<std::string> lines;
  std::istringstream in(err);
  for (std::string l; std::getline(in, l);)
    if (!l.empty() && !IsWineLine(l)) lines.push_back(l);
  return lines;
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string s;
  for (const std::string& l : lines) s += l + "\n";
  return s;
}

// Returns the raw status of system(), not an exit code: 0 is success, but an exit code of 1
// arrives as 256 on Linux, hence WEXITSTATUS in RunRunner.
int Shell(const std::string& command) { return std::system(command.c_str()); }

// A file that cannot be opened reads as an empty string.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The paths stand in single quotes, so they may hold spaces but no single quote. A status of -1
// means there was no normal exit.
Outcome RunRunner(const std::string& runner, const std::string& script, const std::string& dir) {
  const std::string out = dir + "/runner.out", err = dir + "/runner.err";
  const int st = Shell("'" + runner + "' '" + script + "' > '" + out + "' 2> '" + err + "'");
  return {ReadAll(out), ReadAll(err), WIFEXITED(st) ? WEXITSTATUS(st) : -1};
}

Outcome RunWatch(const std::string& watch, bool under_wine, const std::string& script, const std::string& dir) {
  XSession x;
  const std::string out = dir + "/watch.out";
  const std::string program = (under_wine ? std::string(Prefix::kFixedLayout) + " wine '" : "'") + watch + "'";
  // With exec the program takes the shell's place, so the child that is waited for is the program
  // and not a shell around it. Only standard output goes to the file; standard error is read
  // through Child.
  Child child({"/bin/sh", "-c", "exec " + program + " --check --speed 8 '" + script + "' > '" + out + "'"},
              under_wine ? Environment(x) : x.ClientEnvironment());
  Outcome run;
  x.WaitFor([&] { return !child.Running(); }, 120s);
  x.SyncWindowManager(5s);
  // Under Wine a window's size is compared with its frame included, the outer size of an empty
  // client area being the frame alone.
  const int frame_w = under_wine ? OuterW(0) : 0, frame_h = under_wine ? OuterH(0) : 0;
  const geometry::Size menu = geometry::Menu(), game = geometry::Game();
  for (const auto& [id, client] : x.Clients()) {
    // The program has normally exited by now, so what counts is whether a window was ever mapped,
    // not whether it still is.
    if (!client.ever_mapped) continue;
    run.menu_shown |= client.width == menu.width + frame_w && client.height == menu.height + frame_h;
    run.game_shown |= client.width == game.width + frame_w && client.height == game.height + frame_h;
  }
  run.status = child.Wait(1s);
  run.err = Joined(NotWines(child.Stderr()));
  run.out = ReadAll(out);
  if (under_wine) Prefix::WaitForWine();
  return run;
}

}  // namespace wine
