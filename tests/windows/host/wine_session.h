// What the tests that run the Windows programs under Wine from Linux share:
// a Wine prefix for the test process, the environment of a program run
// there on a private X server, Wine's own lines told from the program's, the
// frame Wine draws around a window, and a watch (quorrel-watch.exe, or the
// Linux quorrel-watch beside it) or the Linux quorrel-script run on a
// script, with what it printed and which windows came on the screen.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testkit/x/x_session.h"

namespace wine {

// The frame Wine draws itself around a tool window's client area at 96 dpi:
// the sides, and the small title bar above. The X window is the whole window.
constexpr int kFrameSide = 3, kFrameTop = 19, kFrameBottom = 3;
constexpr int OuterW(int client_w) { return client_w + 2 * kFrameSide; }
constexpr int OuterH(int client_h) { return client_h + kFrameTop + kFrameBottom; }

// A Wine prefix for the tests of this process, made once (its first start
// takes seconds), and taken away at the end: added by the test's main.
class Prefix : public ::testing::Environment {
 public:
  static std::string Path() { return path_; }
  void SetUp() override;
  void TearDown() override;
  // Waits for the prefix's Wine to end: Wine serves a prefix's windows on
  // one X server at a time, so it goes before the X server does.
  static void WaitForWine();
  // Wine without address space randomisation: Debian's Wine has no preloader
  // to keep free the pages it maps at fixed addresses (cmake/wine.cmake).
  static constexpr const char* kFixedLayout = "setarch -R";
  // No Mono or Gecko to offer, and no desktop entries written outside the prefix.
  static constexpr const char* kOverrides = "mscoree,mshtml=;winemenubuilder.exe=d";

 private:
  static inline std::string path_;
};

// The environment of a program run by Wine on `x`, in the prefix.
std::vector<std::string> Environment(const XSession& x);

// The lines of `err` that are not Wine's own.
std::vector<std::string> NotWines(const std::string& err);
std::string Joined(const std::vector<std::string>& lines);

int Shell(const std::string& command);
std::string ReadAll(const std::string& path);

// What a program printed on its two streams (Wine's own lines left out), how
// it ended, and which of the game's windows came on the screen meanwhile.
struct Outcome {
  std::string out, err;
  int status = -1;
  bool menu_shown = false, game_shown = false;
};

// The Linux quorrel-script `runner` on `script`, its output kept in `dir`.
Outcome RunRunner(const std::string& runner, const std::string& script, const std::string& dir);

// quorrel-watch --check --speed 8 `script` on an X server of its own, its
// output kept in `dir`: `watch` is quorrel-watch.exe run by Wine, or the
// Linux quorrel-watch.
Outcome RunWatch(const std::string& watch, bool under_wine, const std::string& script, const std::string& dir);

}  // namespace wine
