// The game's windows on the forms contract: their control array and text box
// as declared, and the start-up from the menu to the game window.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "game/program.h"
#include "logging_runtime.h"

namespace {

using logging::LoggingRuntime;

TEST(GameForms, ControlArrayIndexOutsideIsAFatalError) {
  forms::NullRuntime rt;
  Program p(rt);
  EXPECT_NO_THROW(p.frmGame.Bricks(19));
  EXPECT_THROW(p.frmGame.Bricks(20), vb::Error);
  EXPECT_THROW(p.frmGame.Bricks(-1), vb::Error);
}

TEST(GameForms, TextBoxRefusesCharactersBeyondItsMaximum) {
  forms::NullRuntime rt;
  Program p(rt);
  forms::TextBox& box = p.frmNewHiscore.NewHiScore;
  box.Type("abcdefghijklmnopqrstuvwxyz");
  EXPECT_EQ(box.Text, "abcdefghijklmnopqrst");
  // Characters, not bytes: twenty-one two-byte letters keep twenty.
  std::string umlauts;
  for (int i = 0; i < 21; ++i) umlauts += "\xC3\xA4";
  box.Type(umlauts);
  EXPECT_EQ(box.Text, umlauts.substr(0, 40));
  box.Type("  Ann  ");
  EXPECT_EQ(box.Text, "  Ann  ");
}

TEST(GameForms, TheGameShowsTheMenuFirstAndTheGameWindowOnlyAfterGo) {
  for (const char* ending : {"CmdQuit", "close box"}) {
    LoggingRuntime rt;
    Program p(rt);
    rt.actions.push_back([&](forms::Form& menu) {
      if (std::string(ending) == "close box") rt.Close(menu);
      else rt.Click(menu, ending);
    });
    p.Run();
    EXPECT_EQ(rt.log.front(), "show frmMenu") << ending;
    EXPECT_EQ(std::count(rt.log.begin(), rt.log.end(), "show frmGame"), 0) << ending;
    EXPECT_TRUE(rt.Ending()) << ending;
  }
  LoggingRuntime rt;
  Program p(rt);
  rt.actions.push_back([&](forms::Form& menu) { rt.Click(menu, "cmdGo"); });
  rt.actions.push_back([&](forms::Form&) { rt.Close(p.frmGame); });
  p.Run();
  EXPECT_EQ(rt.log, (std::vector<std::string>{"show frmMenu", "loop frmMenu", "unload frmMenu", "return frmMenu",
                                              "show frmGame", "main loop", "unload frmGame"}));
}

TEST(GameForms, NullRuntimeRunsTheGameToItsEnd) {
  forms::NullRuntime rt;
  Program p(rt);
  p.Run();  // the menu is closed by its close box at once: the program ends
  EXPECT_TRUE(rt.Ending());
  EXPECT_EQ(p.QuitGame, vb::True);
  EXPECT_FALSE(p.frmGame.Loaded());
}

}  // namespace
