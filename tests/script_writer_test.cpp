// The script writer: every line it gives is taken by the runner as the
// command it was written for, and a text it agrees to carry comes back from
// the runner exactly as given, while one it refuses would not.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "script/script_writer.h"
#include "tests/closing_phases.h"

namespace ln = script::line;

namespace {

// The name box holds `text` after `text_line` in the new-high-score window:
// true when the runner took the line and the box holds exactly `text`.
bool BoxTakesBack(const std::string& text_line, const std::string& text) {
  ScriptSession s(closing::kHighScore + "tick\n" + text_line + "dump\n");
  return s.status == script::kExitOk && s.P().frmNewHiscore.Loaded() && s.P().frmNewHiscore.NewHiScore.Text == text;
}

}  // namespace

TEST(ScriptWriter, ATextComesBackExactlyWhenTheWriterCarriesIt) {
  struct Case {
    const char* what;
    std::string text;
    bool carried;
  };
  const std::vector<Case> cases = {
      {"empty", "", true},
      {"blanks only", "   ", true},
      {"blanks around and within", "  Ann  Lee ", true},
      {"tabs", "\tAnn\tLee\t", true},
      {"a hash first", "# not a comment", true},
      {"quotes and backslashes", "a\"b\\c", true},
      {"outside the Basic Multilingual Plane", "Ann \xF0\x9F\x99\x82 \xE5\x90\x8D", true},
      {"a carriage return within", "Ann\rLee", true},
      {"a line break", "Ann\nLee", false},
      {"a NUL", std::string("Ann\0Lee", 7), false},
      {"a carriage return at the end", "Ann Lee\r", false},
      {"bytes that are not UTF-8", "Ann \xFF", false},
      {"a surrogate in UTF-8", "\xED\xA0\x80", false},
      {"longer than a line", std::string(5000, 'x'), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ln::CanCarry(c.text), c.carried);
    // As it would read written out by hand: the reader would not give the
    // refused ones back.
    EXPECT_EQ(BoxTakesBack("text NewHiScore " + c.text + "\n", c.text), c.carried);
    if (c.carried) {
      EXPECT_TRUE(BoxTakesBack(ln::Text("NewHiScore", c.text), c.text));
    } else {
      EXPECT_THROW(ln::Text("NewHiScore", c.text), std::invalid_argument);
      EXPECT_THROW(ln::Set("HighScoreName", c.text), std::invalid_argument);
    }
  }
}

// Each command's line, run, does what the command does: the dump after it
// shows the effect, and a comment's line break does not make a second line.
TEST(ScriptWriter, EachCommandsLineDoesWhatTheCommandDoes) {
  ScriptSession s(ln::Click("cmdGo") + ln::Tick(3) + ln::Key(39) + ln::Tick() + ln::Clock(42) +
                  ln::Set("HighScoreName", "Ann Lee") + ln::Comment("a comment\nover two lines") + ln::Dump() +
                  ln::Key(80) + ln::Dump() + ln::Close("frmGamePaused") + ln::Dump() + ln::Close("frmGame"));
  ASSERT_EQ(s.status, script::kExitOk) << s.err.str();
  const std::vector<std::string> lines = s.Lines();
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(testkit::DumpField(lines[0], "Open"), "[]");
  EXPECT_EQ(testkit::DumpField(lines[0], "BatDX"), "40");  // pushed, then one tick's damping
  const std::string ball = testkit::DumpField(lines[0], "Ball");
  EXPECT_EQ(ball.substr(ball.find(',')), ",2600,255,255]");  // four ticks down from 1800
  EXPECT_EQ(testkit::DumpField(lines[0], "HighScoreName"), "\"Ann Lee\"");
  EXPECT_EQ(testkit::DumpField(lines[1], "Open"), "[\"frmGamePaused\"]");
  EXPECT_EQ(testkit::DumpField(lines[2], "Open"), "[]");
  EXPECT_EQ(lines[3], "ended");
}
