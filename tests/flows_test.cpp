// The game's flows between windows: start, play, lost balls, cleared levels,
// pauses, game over with and without a new high score, and quitting.
#include <gtest/gtest.h>

#include "testkit/script_session.h"
#include "tests/name_box_cases.h"

namespace {

std::string Field(const std::string& line, const char* key) { return testkit::DumpField(line, key); }

// Moves the ball up into brick 8 (Left 3000, Top 960) at the next tick.
const std::string kHitBrick8 = "set BallDX 0\nset BallDY -200\nset Ball.Left 3100\nset Ball.Top 1200\ntick\n";

}  // namespace

TEST(Flows, QuitAndTheMenuCloseBoxEndTheProgramBeforeTheGameWindowShows) {
  for (const char* quit : {"click CmdQuit\n", "close frmMenu\n"}) {
    ScriptSession s(std::string(quit) + "dump\n");
    EXPECT_EQ(s.status, 0) << quit;
    EXPECT_EQ(s.Lines(), std::vector<std::string>{"ended"}) << quit;
    EXPECT_EQ(s.P().QuitGame, vb::True) << quit;
    EXPECT_EQ(s.Game().ScoreBar.Caption, "Level 1, 3 Lives, Score: 0") << quit;
  }
}

TEST(Flows, GoStartsPlayWithTheServeOfANewGame) {
  ScriptSession s(kGo + "dump\ntick\ndump\n");
  ASSERT_EQ(s.status, 0) << s.err.str();
  const auto l = s.Lines();
  EXPECT_EQ(Field(l[0], "Open"), "[]");
  EXPECT_EQ(Field(l[0], "Enabled"), "-1");
  EXPECT_EQ(Field(l[0], "QuitGame"), "0");
  EXPECT_EQ(Field(l[0], "MenuLabel"), "null");
  EXPECT_EQ(Field(l[0], "ScoreBar"), "\"Level 1, 3 Lives, Score: 0\"");
  const int dx = std::stoi(Field(l[0], "BallDX"));
  EXPECT_TRUE(Field(l[1], "Ball").ends_with(",2000,255,255]")) << l[1];
  EXPECT_FLOAT_EQ(s.Game().Ball.Left, 3487.5f + dx);
  EXPECT_FLOAT_EQ(s.Game().Bat.Left, 2711.25f);
  EXPECT_EQ(s.Game().tmrGameSpeed.Interval(), 60);
}

TEST(Flows, ALostBallCostsALifeAndServesAtOnce) {
  ScriptSession s(kGo + "set Bricks(4).FillStyle 5\nset Score 35\n" + kLoseBall + "dump\n");
  ASSERT_EQ(s.status, 0) << s.err.str();
  const std::string d = s.Lines().back();
  EXPECT_EQ(Field(d, "Lives"), "2");
  EXPECT_EQ(Field(d, "ScoreBar"), "\"Level 1, 2 Lives, Score: 35\"");
  EXPECT_EQ(Field(d, "Ball"), "[3487.5,1800,255,255]");
  EXPECT_EQ(Field(d, "Enabled"), "-1");
  EXPECT_EQ(Field(d, "Open"), "[]");
  EXPECT_EQ(s.Game().Bricks(4).FillStyle, 5);  // damage stays
  EXPECT_EQ(Field(d, "Interval"), "60");
  // The singular takes only one life.
  ScriptSession one(kGo + "set Lives 2\n" + kLoseBall);
  EXPECT_EQ(one.Game().ScoreBar.Caption, "Level 1, 1 life, Score: 0");
}

TEST(Flows, AClearedLevelAnnouncesTheNextAndALaterPauseSaysPausedAgain) {
  ScriptSession s(kGo + "set Score 95\n" + OneBrickLeft(8) + kHitBrick8 +
                  "dump\n"       // the announcement is open
                  "tick 3\nkey 39\ndump\n"  // nothing runs meanwhile
                  "close frmGamePaused\ndump\n"
                  "key 80\ndump\nclick Close\ndump\n");
  ASSERT_EQ(s.status, 0) << s.err.str();
  const auto l = s.Lines();
  ASSERT_EQ(l.size(), 5u);
  EXPECT_EQ(Field(l[0], "Open"), "[\"frmGamePaused\"]");
  EXPECT_EQ(Field(l[0], "PausedCaption"), "\"Prepare for level 2\"");
  EXPECT_EQ(Field(l[0], "Level"), "2");
  EXPECT_EQ(Field(l[0], "Score"), "140");  // 95 + 5 + 40
  EXPECT_EQ(Field(l[0], "ScoreBar"), "\"Level 2, 3 Lives, Score: 140\"");
  EXPECT_EQ(Field(l[0], "Enabled"), "0");
  EXPECT_EQ(Field(l[0], "Interval"), "58");
  EXPECT_EQ(Field(l[0], "BricksLeft"), "19");
  EXPECT_EQ(Field(l[0], "InTick"), "-1");
  EXPECT_EQ(Field(l[0], "BallDX"), "0");
  EXPECT_EQ(Field(l[0], "Ball"), "[3487.5,1800,255,255]");  // served, no bounce after it
  EXPECT_EQ(l[1], l[0]);
  EXPECT_EQ(Field(l[2], "Open"), "[]");
  EXPECT_EQ(Field(l[2], "PausedCaption"), "\"Game paused...\"");
  EXPECT_EQ(Field(l[2], "Enabled"), "-1");
  EXPECT_EQ(Field(l[2], "InTick"), "0");
  EXPECT_EQ(Field(l[3], "PausedCaption"), "\"Game paused...\"");
  EXPECT_EQ(Field(l[3], "Open"), "[\"frmGamePaused\"]");
  EXPECT_EQ(Field(l[3], "Enabled"), "0");
  EXPECT_EQ(Field(l[4], "Enabled"), "-1");
  for (int i = 0; i < 20; ++i) {
    EXPECT_EQ(s.Game().Bricks(i).Visible, vb::True);
    EXPECT_EQ(s.Game().Bricks(i).FillStyle, 7);
  }
}

TEST(Flows, TheSecondClearedLevelAddsSixtyAndTheIntervalKeepsFalling) {
  ScriptSession s(kGo + OneBrickLeft(8) + kHitBrick8 + "click Close\n" + OneBrickLeft(8) + kHitBrick8 + "dump\n");
  ASSERT_EQ(s.status, 0) << s.err.str();
  const std::string d = s.Lines().back();
  EXPECT_EQ(Field(d, "PausedCaption"), "\"Prepare for level 3\"");
  EXPECT_EQ(Field(d, "Score"), "110");  // 5 + 40 + 5 + 60
  EXPECT_EQ(Field(d, "Interval"), "56");
}

TEST(Flows, GameOverWithoutANewHighScoreGoesStraightToTheMenu) {
  // Equal to the high score does not beat it.
  ScriptSession s(GameOverAtNextTick(150) + "set Bricks(2).FillStyle 1\ntick\n" +
                  "dump\ntick 4\ndump\nclick cmdGo\ndump\n");
  ASSERT_EQ(s.status, 0) << s.err.str();
  const auto l = s.Lines();
  EXPECT_EQ(Field(l[0], "Open"), "[\"frmMenu\"]");
  EXPECT_EQ(Field(l[0], "MenuLabel"), "\"Highest score is 150 by Pim Q\"");
  EXPECT_EQ(Field(l[0], "HighScore"), "150");
  EXPECT_EQ(Field(l[0], "ScoreBar"), "\"Level 1, 0 Lives, Score: 150\"");  // the finished game
  EXPECT_EQ(Field(l[0], "InTick"), "-1");  // its tick is still on the stack
  EXPECT_EQ(Field(l[0], "Enabled"), "0");
  EXPECT_EQ(Field(l[0], "Lives"), "3");  // the new game is set up behind the menu
  EXPECT_EQ(Field(l[0], "Score"), "0");
  EXPECT_EQ(Field(l[0], "Bat"), "[2711.25,4920,1807.5,375]");
  EXPECT_EQ(l[1], l[0]);  // ticks while the menu is open are dropped
  EXPECT_EQ(Field(l[2], "ScoreBar"), "\"Level 1, 3 Lives, Score: 0\"");
  EXPECT_EQ(Field(l[2], "InTick"), "0");
  EXPECT_EQ(Field(l[2], "Enabled"), "-1");
  EXPECT_EQ(Field(l[2], "Bricks").substr(0, 13), "[[-1,7],[-1,7");
  EXPECT_EQ(s.Game().Bricks(2).FillStyle, 7);
}

TEST(Flows, ANewHighScoreAsksForANameWhileTicksAreTurnedAway) {
  ScriptSession s(GameOverAtNextTick(151) +
                  "tick\ndump\ntick 5\nkey 39\ndump\n"
                  "text NewHiScore  Ann \nclick Command1\ndump\n");
  ASSERT_EQ(s.status, 0) << s.err.str();
  const auto l = s.Lines();
  EXPECT_EQ(Field(l[0], "Open"), "[\"frmNewHiscore\"]");
  EXPECT_EQ(Field(l[0], "HighScore"), "151");  // set before the window opens
  EXPECT_EQ(Field(l[0], "NameBox"), "\"Pim\"");
  EXPECT_EQ(Field(l[0], "Enabled"), "-1");     // the timer runs on...
  EXPECT_EQ(l[1], l[0]);                        // ...and its ticks change nothing
  EXPECT_EQ(Field(l[2], "Open"), "[\"frmMenu\"]");
  EXPECT_EQ(Field(l[2], "HighScoreName"), "\" Ann \"");
  EXPECT_EQ(Field(l[2], "MenuLabel"), "\"Highest score is 151 by  Ann \"");
  EXPECT_EQ(Field(l[2], "NameBox"), "null");
}

TEST(Flows, TheHighScoreWindowStoresItsNameHoweverItCloses) {
  struct Case {
    std::string commands, name;
  } cases[] = {
      {"click Command1\n", "Pim"},
      {"close frmNewHiscore\n", "Pim"},
      {"text NewHiScore Zoe\nclose frmNewHiscore\n", "Zoe"},
      {"text NewHiScore\nclick Command1\n", ""},
  };
  for (const Case& c : cases) {
    ScriptSession s(GameOverAtNextTick(200) + "tick\n" + c.commands + "dump\n");
    ASSERT_EQ(s.status, 0) << s.err.str();
    EXPECT_EQ(s.P().HighScoreName, c.name) << c.commands;
    EXPECT_EQ(Field(s.Lines().back(), "MenuLabel"), "\"Highest score is 200 by " + c.name + "\"") << c.commands;
  }
  // Each new high score loads the window afresh: "Pim" again, not the last name.
  ScriptSession s(GameOverAtNextTick(200) + "tick\ntext NewHiScore Zoe\nclick Command1\n" +
                  GameOverAtNextTick(300) + "tick\ndump\n");
  EXPECT_EQ(Field(s.Lines().back(), "NameBox"), "\"Pim\"");
}

TEST(Flows, TheNameStoredIsWhatABoxOfTwentyCharactersHolds) {
  for (const name_box::Case& c : name_box::Cases()) {
    SCOPED_TRACE(c.what);
    ScriptSession s(GameOverAtNextTick(200) + "tick\ntext NewHiScore " + c.input + "\nclick Command1\n");
    ASSERT_EQ(s.status, 0) << s.err.str();
    EXPECT_EQ(s.P().HighScoreName, c.held);
    EXPECT_EQ(s.P().HighScoreName.find("\xEF\xBF\xBD"), std::string::npos);  // no replacement character
  }
}

TEST(Flows, QuittingFromTheMenuAfterAGameOverEndsWhileTheTickUnwinds) {
  for (const char* quit : {"click CmdQuit\n", "close frmMenu\n"}) {
    ScriptSession s(GameOverAtNextTick(20) + "tick\n" + quit + "dump\n");
    EXPECT_EQ(s.status, 0) << s.err.str();
    EXPECT_EQ(s.Lines(), std::vector<std::string>{"ended"});
    EXPECT_FALSE(s.Game().Loaded());
    EXPECT_EQ(s.Game().InTick, vb::False);  // the unwinding tick cleared its flag...
    // ...and moved nothing after the new game's serve.
    EXPECT_FLOAT_EQ(s.Game().Ball.Left, 3487.5f);
    EXPECT_FLOAT_EQ(s.Game().Ball.Top, 1800.0f);
    EXPECT_EQ(s.Game().ScoreBar.Caption, "Level 1, 3 Lives, Score: 0");
  }
  // The same after a new high score was named.
  ScriptSession s(GameOverAtNextTick(999) + "tick\nclick Command1\nclick CmdQuit\n");
  EXPECT_EQ(s.status, 0);
  EXPECT_EQ(s.Lines(), std::vector<std::string>{"ended"});
}

TEST(Flows, ClosingTheGameWindowEndsThePlay) {
  ScriptSession s(kGo + "tick 3\nclose frmGame\ntick\ndump\n");
  EXPECT_EQ(s.status, 0);
  EXPECT_EQ(s.Lines(), std::vector<std::string>{"ended"});
}

TEST(Flows, TheRemainingTicksOfOneCommandGoToTheWindowOpenedByTheFirst) {
  // The first tick clears the level; the other four find the timer stopped
  // in the announcement's loop and are dropped.
  ScriptSession s(kGo + OneBrickLeft(8) + "set BallDX 0\nset BallDY -200\nset Ball.Left 3100\nset Ball.Top 1200\n"
                  "tick 5\nclick Close\ndump\n");
  ASSERT_EQ(s.status, 0) << s.err.str();
  EXPECT_EQ(Field(s.Lines().back(), "Ball"), "[3487.5,1800,255,255]");
  // On a game over with a new high score the timer keeps running: the rest
  // of the ticks are delivered and turned away.
  ScriptSession t(GameOverAtNextTick(151) + "tick 5\ndump\n");
  EXPECT_EQ(Field(t.Lines().back(), "Open"), "[\"frmNewHiscore\"]");
  EXPECT_EQ(Field(t.Lines().back(), "Ball"), "[3487.5,1800,255,255]");
}

TEST(Flows, TheLevelBonusIsWorkedOutWideAndTheScoreStopsAtItsTop) {
  // 20 x 1639 does not fit 16 bits; the score stops at 32767 all the same.
  ScriptSession s(kGo + "set Level 1638\nset Score 32000\n" + OneBrickLeft(8) + kHitBrick8 + "dump\n");
  ASSERT_EQ(s.status, 0) << s.err.str();
  EXPECT_EQ(Field(s.Lines().back(), "Score"), "32767");
  EXPECT_EQ(Field(s.Lines().back(), "Level"), "1639");
  // The level count itself is a guarded 16-bit value.
  ScriptSession t(kGo + "set Level 32767\n" + OneBrickLeft(8) + kHitBrick8);
  EXPECT_EQ(t.status, 3);
  EXPECT_NE(t.err.str().find("Overflow"), std::string::npos);
}
