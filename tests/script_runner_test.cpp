// quorrel-script's input and output: the commands, the dump line, the end of
// a run and the lines it refuses.
#include <gtest/gtest.h>

#include <set>

#include "testing/script_session.h"

TEST(Dump, StartupLineIsExactlyTheDocumentedOne) {
  ScriptSession s("dump\n");
  ASSERT_EQ(s.status, 0);
  ASSERT_EQ(s.Lines().size(), 1u);
  const std::string line = s.Lines()[0];
  std::string bricks;
  for (int i = 0; i < 20; ++i) bricks += std::string(i ? "," : "") + "[-1,7]";
  const std::string expected =
      "{\"BallDX\":" + support::DumpField(line, "BallDX") +
      ",\"BallDY\":200,\"BatDX\":0,\"Lives\":3,\"Level\":1,\"GameSpeed\":60,\"Score\":0,"
      "\"HighScore\":150,\"LastBrick\":19,\"BricksLeft\":19,\"HighScoreName\":\"Pim Q\",\"QuitGame\":0,"
      "\"InTick\":0,\"Ball\":[3487.5,1800,255,255],\"Bat\":[2711.25,4920,1807.5,375],"
      "\"Bricks\":[" + bricks + "],"
      "\"Interval\":60,\"Enabled\":0,\"ScoreBar\":\"Score: \","
      "\"Open\":[\"frmMenu\"],\"PausedCaption\":\"Game paused...\",\"MenuLabel\":\"Highest score is 150 by Pim Q\","
      "\"NameBox\":null}";
  EXPECT_EQ(line, expected);
  const int dx = std::stoi(support::DumpField(line, "BallDX"));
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
  EXPECT_EQ(support::DumpField(line, "Ball"), "[0.1,1500,255,255]");
  EXPECT_EQ(support::DumpField(line, "Bat"), "[-0.5,4920,16777216,375]");  // rounded to a float
  EXPECT_EQ(support::DumpField(line, "HighScoreName"), "\"a\\\"b\\\\c\\u0009d\"");
}

TEST(Script, CommentsBlanksTabsAndCarriageReturnsAreTolerated) {
  ScriptSession s("# a comment\n\n   \t\n  # indented comment\nclick\t  cmdGo\r\nset   BallDX\t-7\r\ndump\n");
  ASSERT_EQ(s.status, 0) << s.err.str();
  EXPECT_EQ(support::DumpField(s.Lines().back(), "BallDX"), "-7");
  EXPECT_EQ(support::DumpField(s.Lines().back(), "Open"), "[]");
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
  EXPECT_EQ(support::DumpField(s.Lines().back(), "Open"), "[\"frmGamePaused\"]");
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
    ScriptSession s(kGo + "set Score 500\nset Lives 1\n" + kLoseBall + c.line + "\ndump\n");
    ASSERT_EQ(s.status, 0) << c.line << ": " << s.err.str();
    EXPECT_EQ(support::DumpField(s.Lines().back(), "NameBox"), "\"" + c.stored + "\"") << c.line;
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

TEST(Script, LongestLineIsStillRead) {
  const std::string name(4096 - std::string("set HighScoreName ").size(), 'x');
  ScriptSession s("set HighScoreName " + name + "\ndump\n");
  EXPECT_EQ(s.status, 0) << s.err.str();
  EXPECT_EQ(support::DumpField(s.Lines().back(), "HighScoreName"), "\"" + name + "\"");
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
  EXPECT_EQ(support::DumpField(lines[0], "Ball"), "[3487.5,1800,255,255]");
  EXPECT_EQ(support::DumpField(lines[1], "Ball"), "[3487.5,1800,255,255]");
  EXPECT_EQ(support::DumpField(lines[1], "Enabled"), "-1");
}

TEST(Script, KeysWhileAModalWindowIsOpenNeverReachTheGame) {
  ScriptSession s(kGo + "key 80\nkey 39\nkey 80\nclick Close\ndump\n");
  ASSERT_EQ(s.status, 0) << s.err.str();
  EXPECT_EQ(support::DumpField(s.Lines().back(), "BatDX"), "0");
  EXPECT_EQ(support::DumpField(s.Lines().back(), "Open"), "[]");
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
