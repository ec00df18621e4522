// One run of the real game on the Qt runtime, with helpers to look at its
// windows and to give it input as the window system would.
#pragma once

#include <gtest/gtest.h>

#include <QTest>
#include <QWindow>
#include <functional>
#include <memory>
#include <string>

#include "driver.h"
#include "game/program.h"
#include "platform/qt/form_window.h"
#include "platform/qt/qt_runtime.h"

struct Session {
  explicit Session(qtrt::ProgramIdentity identity = {}) : rt(std::move(identity)) {}

  qtrt::QtRuntime rt;
  Program p{rt};
  Driver drive{[this] { p.frmGame.Unload(); }};

  qtrt::FormWindow* Win(const forms::Form& f) { return rt.WindowOf(f); }
  bool Shown(const forms::Form& f) {
    qtrt::FormWindow* w = rt.WindowOf(f);
    return w != nullptr && w->isVisible();
  }
  QWidget* Widget(const forms::Form& f, const char* control) {
    qtrt::FormWindow* w = Win(f);
    return w == nullptr ? nullptr : w->ControlWidget(control);
  }
  void Click(const forms::Form& f, const char* control) {
    QWidget* w = Widget(f, control);
    ASSERT_NE(w, nullptr) << control;
    QTest::mouseClick(w, Qt::LeftButton);
  }
  // A key from the window system to the game window: it goes through the
  // application's own routing, so a modal window blocks it.
  void Key(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QTest::keyClick(Win(p.frmGame)->windowHandle(), key, mods);
  }

  void RunProgram() {
    drive.Start();
    p.Run();
    EXPECT_TRUE(drive.Done()) << "never got to: " << drive.Stuck();
  }
  void MenuShown(std::function<void()> then) {
    drive.When("the menu is shown", [this] { return Shown(p.frmMenu); }, std::move(then));
  }
  void StartPlay() {
    MenuShown([this] { Click(p.frmMenu, "cmdGo"); });
    drive.When("the game window is shown", [this] { return Shown(p.frmGame); });
  }
  // Waits for the next tick: the ball moves 200 twips up or down every tick.
  void NextTick(const std::string& what, std::function<void()> then = {}) {
    auto top = std::make_shared<double>();
    drive.Then("note the ball before: " + what, [this, top] { *top = p.frmGame.Ball.Top; });
    drive.When(what, [this, top] { return p.frmGame.Ball.Top != *top; }, std::move(then));
  }
  void CloseGameWindow() {
    drive.Then("close the game window", [this] { Win(p.frmGame)->close(); });
  }
};

// Puts the ball below the bat and clear of it, on its way down: the next
// tick loses it.
inline void LoseTheBall(Session& s) {
  auto& g = s.p.frmGame;
  s.p.BallDY = 200;
  s.p.BallDX = 0;
  g.Ball.Left = g.Bat.Left > 3000 ? 100 : 6800;
  g.Ball.Top = g.Bat.Top + g.Bat.Height;
}
