// The real forms of the game on the Qt runtime, driven by synthetic input on
// the offscreen platform.
#include <gtest/gtest.h>

#include <QImage>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QTest>
#include <QToolTip>
#include <memory>
#include <string>
#include <vector>

#include "platform/qt/look.h"
#include "session.h"
#include "testkit/window_geometry.h"

namespace {

TEST(QtGame, MenuComesFirstAndTheGameWindowAppearsOnlyAfterGo) {
  Session s;
  bool game_hidden_under_menu = false;
  std::string label;
  s.MenuShown([&] {
    game_hidden_under_menu = !s.Shown(s.p.frmGame);
    label = s.p.frmMenu.lblHiscore.Caption;
    s.Click(s.p.frmMenu, "cmdGo");
  });
  s.drive.When("the game window is shown", [&] { return s.Shown(s.p.frmGame); }, [&] {
    EXPECT_FALSE(s.Shown(s.p.frmMenu));
    EXPECT_EQ(s.p.frmGame.tmrGameSpeed.Enabled(), vb::True);
    EXPECT_EQ(s.p.frmGame.ScoreBar.Caption, "Level 1, 3 Lives, Score: 0");
    EXPECT_EQ(s.Win(s.p.frmGame)->windowTitle(), "Quorrel");
  });
  s.NextTick("the timer moves the ball");
  s.CloseGameWindow();
  s.RunProgram();
  EXPECT_TRUE(game_hidden_under_menu);
  EXPECT_EQ(label, "Highest score is 150 by Pim Q");
  EXPECT_TRUE(s.rt.Ending());
  EXPECT_FALSE(s.Shown(s.p.frmGame));
}

// The game window's playfield painted ahead while the menu is up is the one
// the window shows once "Go!" is clicked, before the first tick: what the
// paint ahead builds is what the first paint uses. Only the score bar
// differs, its caption written when the menu closes.
TEST(QtGame, ThePlayfieldPaintedAheadUnderTheMenuIsTheOneShownAfterGo) {
  Session s;
  QImage ahead;
  QImage shown;
  s.MenuShown([&] {
    ahead = qtrt::FormWindow::PaintAhead(s.p.frmGame);
    s.Click(s.p.frmMenu, "cmdGo");
  });
  s.drive.When("the game window is shown", [&] { return s.Shown(s.p.frmGame); },
               [&] { shown = s.Win(s.p.frmGame)->grab().toImage().convertToFormat(QImage::Format_RGB32); });
  s.CloseGameWindow();
  s.RunProgram();
  ASSERT_EQ(ahead.size(), QSize(geometry::Game().width, geometry::Game().height));
  ASSERT_EQ(shown.size(), ahead.size());
  const int below_score_bar = static_cast<int>(forms::TwipsToPixels(s.p.frmGame.ScoreBar.Height)) + 1;
  int differ = 0;
  for (int y = below_score_bar; y < ahead.height(); ++y)
    for (int x = 0; x < ahead.width(); ++x) differ += ahead.pixel(x, y) != shown.pixel(x, y);
  EXPECT_EQ(differ, 0) << "pixels of the playfield painted differently ahead";
  int score_bar_differs = 0;
  for (int y = 0; y < below_score_bar - 1; ++y)
    for (int x = 0; x < ahead.width(); ++x) score_bar_differs += ahead.pixel(x, y) != shown.pixel(x, y);
  EXPECT_GT(score_bar_differs, 0) << "the score bar's caption changed, its pixels did not";
}

// Both ways of leaving the menu at start-up end the program before the game
// window is ever created.
TEST(QtGame, QuitAndTheMenusCloseBoxEndTheProgram) {
  const std::vector<std::pair<std::string, std::function<void(Session&)>>> ways = {
      {"Quit!", [](Session& s) { s.Click(s.p.frmMenu, "CmdQuit"); }},
      {"close box", [](Session& s) { s.Win(s.p.frmMenu)->close(); }},
  };
  for (const auto& [name, leave] : ways) {
    SCOPED_TRACE(name);
    Session s;
    s.MenuShown([&s, &leave = leave] { leave(s); });
    s.RunProgram();
    EXPECT_TRUE(s.rt.Ending());
    EXPECT_EQ(s.p.QuitGame, vb::True);
    EXPECT_FALSE(s.p.frmGame.Loaded());
    EXPECT_EQ(s.Win(s.p.frmGame), nullptr) << "the game window was created";
    EXPECT_FALSE(s.Shown(s.p.frmMenu));
  }
}

TEST(QtGame, ArrowKeysChangeTheBatsCourseAtTheNextTicks) {
  Session s;
  double before = 0;
  s.StartPlay();
  s.NextTick("a first tick");
  s.drive.Then("press right", [&] {
    before = s.p.frmGame.Bat.Left;
    s.Key(Qt::Key_Right);
    EXPECT_EQ(s.p.BatDX, 50);  // the key only gives an impulse...
    EXPECT_EQ(double(s.p.frmGame.Bat.Left), before);
  });
  s.NextTick("the next tick moves the bat right", [&] {  // ...the tick moves the bat
    EXPECT_GT(double(s.p.frmGame.Bat.Left), before);
    // Held with Shift, and auto-repeated: each is one press, to the left.
    s.Key(Qt::Key_Left, Qt::ShiftModifier);
    QTest::sendKeyEvent(QTest::KeyAction::Press, s.Win(s.p.frmGame)->windowHandle(), Qt::Key_Left,
                        QString(), Qt::NoModifier);
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Left, Qt::NoModifier, QString(), /*autorep=*/true);
    QCoreApplication::sendEvent(s.Win(s.p.frmGame), &repeat);
    EXPECT_LT(s.p.BatDX, -50);
    before = s.p.frmGame.Bat.Left;
  });
  s.NextTick("the next tick moves the bat left", [&] { EXPECT_LT(double(s.p.frmGame.Bat.Left), before); });
  s.drive.Then("other keys do nothing", [&] {
    const vb::Int16 dx = s.p.BatDX;
    for (Qt::Key k : {Qt::Key_Up, Qt::Key_Down, Qt::Key_Space, Qt::Key_Return, Qt::Key_Q}) s.Key(k);
    EXPECT_EQ(s.p.BatDX, dx);
  });
  s.CloseGameWindow();
  s.RunProgram();
}

// P stops the timer and opens the pause window over the game; while it is
// open the game takes no keys; a click anywhere in it continues the game.
TEST(QtGame, PPausesAndAClickAnywhereInThePauseWindowContinues) {
  const QSize pause_px(geometry::Pause().width, geometry::Pause().height);
  const std::vector<QPoint> spots = {
      {1, 1}, {pause_px.width() - 2, pause_px.height() - 2}, {pause_px.width() / 2, pause_px.height() / 2},
      {pause_px.width() - 7, 3}};
  Session s;
  s.StartPlay();
  for (const QPoint& spot : spots) {
    s.NextTick("play runs");
    s.drive.Then("press P", [&] { s.Key(Qt::Key_P); });
    s.drive.When("the pause window is shown", [&] { return s.Shown(s.p.frmGamePaused); }, [&, spot] {
      EXPECT_EQ(s.p.frmGame.tmrGameSpeed.Enabled(), vb::False);
      EXPECT_EQ(s.Win(s.p.frmGamePaused)->windowTitle(), "Game paused...");
      EXPECT_TRUE(s.Shown(s.p.frmGame));
      const vb::Int16 dx = s.p.BatDX;
      s.Key(Qt::Key_Right);  // blocked by the modal window
      EXPECT_EQ(s.p.BatDX, dx);
      QTest::mouseClick(s.Win(s.p.frmGamePaused)->windowHandle(), Qt::LeftButton, {}, spot);
    });
    s.drive.When("the pause window closes", [&] { return !s.Shown(s.p.frmGamePaused); },
                 [&] { EXPECT_EQ(s.p.frmGame.tmrGameSpeed.Enabled(), vb::True); });
  }
  s.NextTick("play goes on");
  s.CloseGameWindow();
  s.RunProgram();
}

// A game over with a beaten high score, from the tick itself: the name box
// keeps 20 characters, the timer keeps firing (and is turned away) while the
// window is open, and the menu then shows the new holder.
TEST(QtGame, NewHighScoreWindowTakesTwentyCharactersWhileTheTimerRunsOn) {
  Session s;
  int ticks = 0;
  int ticks_at_open = 0;
  const auto tick = s.p.frmGame.tmrGameSpeed.Tick;
  s.p.frmGame.tmrGameSpeed.Tick = [&] {
    ++ticks;
    tick();
  };
  s.StartPlay();
  s.NextTick("play runs", [&] {
    // The last life, a score above 150, and the ball already past the bat.
    s.p.Lives = 1;
    s.p.Score = 200;
    s.p.BallDY = 200;
    LoseTheBall(s);
  });
  s.drive.When("the new high score window is shown", [&] { return s.Shown(s.p.frmNewHiscore); }, [&] {
    ticks_at_open = ticks;
    auto* edit = qobject_cast<QLineEdit*>(s.Widget(s.p.frmNewHiscore, "NewHiScore"));
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(QApplication::focusWidget(), edit);
    EXPECT_EQ(edit->text(), "Pim");
    EXPECT_EQ(edit->selectedText(), "Pim");  // typing replaces it
    QTest::keyClicks(edit, "abcdefghijklmnopqrstUVWXYZ");
    QTest::keyClick(edit, Qt::Key_Return);  // no default button: Enter does not close
  });
  s.drive.When("timer events keep arriving", [&] { return ticks >= ticks_at_open + 3; }, [&] {
    EXPECT_TRUE(s.Shown(s.p.frmNewHiscore));
    EXPECT_EQ(s.p.frmNewHiscore.NewHiScore.Text, "abcdefghijklmnopqrst");
    EXPECT_EQ(s.p.frmGame.InTick, vb::True);
    s.Click(s.p.frmNewHiscore, "Command1");
  });
  s.MenuShown([&] {
    EXPECT_EQ(s.p.HighScoreName, "abcdefghijklmnopqrst");
    EXPECT_EQ(s.p.frmMenu.lblHiscore.Caption, "Highest score is 200 by abcdefghijklmnopqrst");
    EXPECT_TRUE(s.Shown(s.p.frmGame));  // the game window stays up behind the menu
    s.Click(s.p.frmMenu, "CmdQuit");
  });
  s.RunProgram();
  EXPECT_TRUE(s.rt.Ending());
}

// What every window looks like to the window system: flags, fixed client
// size in pixels (15 twips each), tool tips, tab order and first focus.
struct WindowLook {
  std::string form;
  QSize client_px;
  std::vector<std::pair<std::string, std::string>> tips;  // control, tool tip
  std::vector<std::string> tab_order;                     // focus chain from the first focus
};

QSize ClientSize(geometry::Size s) { return {s.width, s.height}; }

TEST(QtGame, WindowsHaveTheirDeclaredLooks) {
  const std::vector<WindowLook> looks = {
      {"frmMenu",
       ClientSize(geometry::Menu()),
       {{"cmdGo", "Start the game..."}, {"CmdQuit", "Quit the game!"}, {"lblHiscore", "The current highest score!"}},
       {"cmdGo", "CmdQuit"}},
      {"frmGame", ClientSize(geometry::Game()), {}, {}},
      {"frmGamePaused", ClientSize(geometry::Pause()), {{"Close", "Well, what do you think this button does?"}}, {"Close"}},
      {"frmNewHiscore",
       ClientSize(geometry::HighScore()),
       {{"NewHiScore", "Type your name here..."}, {"Command1", "Continue..."}, {"Label1", "What's your name?"}},
       {"NewHiScore", "Command1"}},
  };
  Session s;
  std::vector<std::string> seen;
  auto check = [&](forms::Form& f) {
    const WindowLook* look = nullptr;
    for (const WindowLook& l : looks)
      if (l.form == f.Design.Name) look = &l;
    ASSERT_NE(look, nullptr);
    SCOPED_TRACE(look->form);
    seen.push_back(look->form);
    qtrt::FormWindow* w = s.Win(f);
    const Qt::WindowFlags flags = w->windowFlags();
    EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Tool);
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
    EXPECT_TRUE(flags & Qt::WindowTitleHint);
    EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
    EXPECT_EQ(w->size(), look->client_px);
    EXPECT_EQ(w->minimumSize(), look->client_px);
    EXPECT_EQ(w->maximumSize(), look->client_px);
    EXPECT_EQ(w->windowModality(), &f == &s.p.frmGame ? Qt::NonModal : Qt::ApplicationModal);
    EXPECT_EQ(w->parentWidget(), nullptr);  // no owner
    for (const auto& [control, tip] : look->tips) {
      forms::Control* c = f.FindControl(control);
      ASSERT_NE(c, nullptr) << control;
      if (QWidget* cw = w->ControlWidget(control)) {
        EXPECT_EQ(cw->toolTip().toStdString(), tip) << control;
      } else {  // a painted label
        const QPointF centre(forms::TwipsToPixels(c->Left + c->Width / 2), forms::TwipsToPixels(c->Top + c->Height / 2));
        EXPECT_EQ(w->PaintedToolTipAt(centre).toStdString(), tip) << control;
      }
      if (auto* b = qobject_cast<QPushButton*>(w->ControlWidget(control))) {
        EXPECT_FALSE(b->isDefault()) << control;
        EXPECT_FALSE(b->autoDefault()) << control;
      }
    }
    if (look->tab_order.empty()) {
      EXPECT_EQ(w->FirstFocus(), nullptr);
      EXPECT_TRUE(w->focusWidget() == nullptr || w->focusWidget() == w) << "a control has the focus";
      return;
    }
    EXPECT_EQ(QApplication::focusWidget(), w->ControlWidget(look->tab_order.front()));
    // Tab walks the declared order and comes round again.
    for (std::size_t i = 1; i <= look->tab_order.size(); ++i) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      const std::string& expected = look->tab_order[i % look->tab_order.size()];
      EXPECT_EQ(QApplication::focusWidget(), w->ControlWidget(expected)) << "after " << i << " tabs";
    }
  };

  s.MenuShown([&] {
    check(s.p.frmMenu);
    s.Click(s.p.frmMenu, "cmdGo");
  });
  s.drive.When("the game window is shown", [&] { return s.Shown(s.p.frmGame); }, [&] {
    check(s.p.frmGame);
    s.Key(Qt::Key_P);
  });
  s.drive.When("the pause window is shown", [&] { return s.Shown(s.p.frmGamePaused); }, [&] {
    check(s.p.frmGamePaused);
    s.Click(s.p.frmGamePaused, "Close");
  });
  s.drive.When("the pause window closes", [&] { return !s.Shown(s.p.frmGamePaused); }, [&] {
    s.p.Lives = 1;
    s.p.Score = 151;
    LoseTheBall(s);
  });
  s.drive.When("the new high score window is shown", [&] { return s.Shown(s.p.frmNewHiscore); }, [&] {
    check(s.p.frmNewHiscore);
    s.Win(s.p.frmNewHiscore)->close();
  });
  s.MenuShown([&] { s.Click(s.p.frmMenu, "CmdQuit"); });
  s.RunProgram();
  EXPECT_EQ(seen.size(), looks.size());
}

}  // namespace
