// The recorder on the Qt runtime, with synthetic input on the offscreen
// platform: what it takes down replays on the headless runner to exactly
// the states it wrote, also for the events the runtime turns away.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "record/recorder.h"
#include "script/script_runner.h"
#include "session.h"
#include "testkit/script_lines.h"

namespace {

std::string Replay(const std::string& script, int& status) {
  headless::StringSource in(script);
  std::ostringstream out, err;
  script::Runner runner(in, out);
  status = runner.Run(err);
  EXPECT_EQ(err.str(), "");
  return out.str();
}

// A run of the game on the Qt runtime with the recorder beside it.
struct Recording {
  Session s;
  std::ostringstream script, expected;
  Recorder rec{s.p, script, expected};

  Recording() { s.rt.SetDeliveryObserver(&rec); }
  // Runs the program through the steps given to s.drive, then closes the
  // recording.
  void Run() {
    s.RunProgram();
    s.rt.SetDeliveryObserver(nullptr);
    rec.Finish();
  }
};

TEST(Recorder, WhatTheRuntimeDeliversReplaysToTheSameStates) {
  Recording r;
  Session& s = r.s;
  Recorder& rec = r.rec;
  s.StartPlay();
  s.NextTick("play", [&] { s.Key(Qt::Key_Right); });
  s.NextTick("the bat pushed", [&] { s.Key(Qt::Key_P); });
  s.drive.When("paused", [&] { return s.Shown(s.p.frmGamePaused); }, [&] {
    // Turned away by the runtime while the pause window is open: a key for
    // the game (written: the runner turns it away too), a button of a window
    // that is not open and the game window's close box (left out: the runner
    // refuses such lines).
    s.rt.KeyDown(forms::key::Left, 0);
    s.rt.Click(s.p.frmMenu.cmdGo);
    s.rt.CloseBox(s.p.frmGame);
    s.Click(s.p.frmGamePaused, "Close");
  });
  s.NextTick("play goes on");
  s.NextTick("and on");
  s.CloseGameWindow();
  r.Run();

  EXPECT_EQ(rec.broken(), "");
  EXPECT_EQ(rec.counts().left_out, 2);
  EXPECT_EQ(rec.counts().clicks, 2);  // Go! and Continue...
  EXPECT_EQ(rec.counts().closes, 1);  // the game window, at the end
  const std::vector<std::string> lines = testkit::Lines(r.script.str());
  const auto pause = std::find(lines.begin(), lines.end(), "key 80");
  ASSERT_NE(pause, lines.end());
  const auto turned_away = std::find(pause, lines.end(), "key 37");
  EXPECT_LT(turned_away, std::find(pause, lines.end(), "click Close"));
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "click cmdGo"), 1);
  EXPECT_EQ(lines.back().rfind("# ", 0), 0u);
  EXPECT_EQ(lines[lines.size() - 2], "close frmGame");

  int status = -1;
  EXPECT_EQ(Replay(r.script.str(), status), r.expected.str());
  EXPECT_EQ(status, script::kExitOk);
  const std::vector<std::string> states = testkit::Lines(r.expected.str());
  ASSERT_GE(states.size(), 2u);
  EXPECT_EQ(states.back(), "ended");
  EXPECT_EQ(static_cast<long>(states.size()) - 1, rec.counts().Events());
}

// A text that no script line can carry stops the recording there: what was
// taken down before it still replays, and nothing after it is written.
TEST(Recorder, StopsAtATextNoLineCanCarry) {
  Recording r;
  Session& s = r.s;
  s.StartPlay();
  s.NextTick("play", [&] { r.rec.Type(s.p.frmNewHiscore.NewHiScore, "Ann\nLee"); });
  s.NextTick("play goes on");
  s.CloseGameWindow();
  r.Run();

  EXPECT_NE(r.rec.broken(), "");
  const std::string text = r.script.str();
  const std::size_t stop = text.find("# the recording stops here");
  ASSERT_NE(stop, std::string::npos) << text;
  for (const std::string& l : testkit::Lines(text.substr(stop))) EXPECT_EQ(l.rfind("# ", 0), 0u) << l;
  int status = -1;
  EXPECT_EQ(Replay(text, status), r.expected.str());
  EXPECT_EQ(status, script::kExitOk);
  EXPECT_EQ(r.expected.str().find("ended"), std::string::npos);
  // One state before each event taken down: the start-up one, then one after
  // each but the last.
  EXPECT_EQ(static_cast<long>(testkit::Lines(r.expected.str()).size()), r.rec.counts().Events());
}

}  // namespace
