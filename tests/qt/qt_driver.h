// The conformance suite's driver on the Qt runtime: a fresh QtRuntime and
// Program, input delivered through Qt's window-system interface (as the
// platform plugin delivers the window system's events), and the windows read
// back from the screen.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "game/program.h"
#include "platform/qt/qt_runtime.h"
#include "tests/qt/qt_event_loop.h"
#include "tests/runtime/runtime_driver.h"

namespace qtrt {
class FormWindow;
}

class QtDriver : public conformance::RuntimeDriver {
 public:
  // Sets up the application as the cases need it (see the constructor).
  QtDriver();
  ~QtDriver() override;

  // --- the event loop ---------------------------------------------------------
  void StartPolling(std::function<void()> poll) override { loop_.StartPolling(std::move(poll)); }
  void StopPolling() override { loop_.StopPolling(); }
  void Post(std::function<void()> act) override { loop_.Post(std::move(act)); }
  std::int64_t NowMs() override { return loop_.NowMs(); }

  // --- the run -------------------------------------------------------------------
  Program& Game() override { return p_; }
  int Exec(const std::function<void()>& run) override { return rt_.Exec(run); }

  // --- looking ---------------------------------------------------------------------
  bool Shown(const forms::Form& f) override;
  // The window's pixels as the platform holds them: QScreen::grabWindow, which
  // reads the offscreen platform's backing store, and the X server's pixels
  // on X. The paints already asked for are done first.
  std::optional<conformance::Picture> Capture(const forms::Form& f) override;
  void RepaintAll(const forms::Form& f) override;
  forms::Rgb Background(const forms::Form& f) override;
  std::optional<std::string> BoxShows(const forms::TextBox& box) override;

  // --- input -----------------------------------------------------------------------
  bool Click(const forms::Control& c) override;
  bool CloseBox(const forms::Form& f) override;
  void Key(int key_code) override;
  bool Type(const forms::TextBox& box, const std::string& text, conformance::TypingWay way) override;
  void ClickPastTheWindowSystem(const forms::Control& c) override;
  void ClosePastTheWindowSystem(const forms::Form& f) override;

 protected:
  qtrt::FormWindow* Window(const forms::Form& f) const;
  // After the runtime's own paints and a repaint: until the window system
  // has what was drawn (nothing more on the offscreen platform).
  virtual void WindowSystemHasIt() {}
  qtrt::QtRuntime& Rt() { return rt_; }

 private:
  class Unlit;
  std::unique_ptr<Unlit> unlit_;
  QtEventLoop loop_;
  qtrt::QtRuntime rt_;
  Program p_{rt_};
};
