// The conformance suite's driver on the Win32 runtime: one run of the game on
// a Win32Runtime of its own, the steps polled from a message-only window of
// the thread, which every message loop of the runtime serves (the nested
// ones of modal windows included), input as the system brings it to the
// windows, and the windows' pictures read back from what they hold.
#pragma once

#include <windows.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>

#include "game/program.h"
#include "platform/win32/win32_runtime.h"
#include "tests/runtime/runtime_driver.h"

namespace win32test {

class Win32Driver : public conformance::RuntimeDriver {
 public:
  // A fatal error of the game is told on standard error and ends the process
  // with status 3, rather than waiting in the error box.
  Win32Driver();
  ~Win32Driver() override;
  Win32Driver(const Win32Driver&) = delete;
  Win32Driver& operator=(const Win32Driver&) = delete;

  void StartPolling(std::function<void()> poll) override;
  void StopPolling() override;
  void Post(std::function<void()> act) override;
  std::int64_t NowMs() override;

  Program& Game() override { return p_; }
  int Exec(const std::function<void()>& run) override;

  bool Shown(const forms::Form& f) override;
  std::optional<conformance::Picture> Capture(const forms::Form& f) override;
  void RepaintAll(const forms::Form& f) override;
  forms::Rgb Background(const forms::Form& f) override;
  std::optional<std::string> BoxShows(const forms::TextBox& box) override;

  bool Click(const forms::Control& c) override;
  bool CloseBox(const forms::Form& f) override;
  void Key(int key_code) override;
  bool Type(const forms::TextBox& box, const std::string& text, conformance::TypingWay way) override;
  void ClickPastTheWindowSystem(const forms::Control& c) override;
  void ClosePastTheWindowSystem(const forms::Form& f) override;

  // The form's window, nullptr when it has none yet; the control's window
  // (a button or text box), nullptr when its form has no window.
  HWND Window(const forms::Form& f) const;
  HWND ControlWindow(const forms::Control& c) const;
  win32rt::Win32Runtime& Runtime() { return rt_; }
  // The client area as the window holds it now, read and nothing else: the
  // paints asked for and not yet done are not done for it.
  std::optional<conformance::Picture> ReadBack(const forms::Form& f);

 private:
  static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
  // A window the system gives input to: on the screen and enabled.
  static bool TakesInput(HWND top);

  win32rt::Win32Runtime rt_;
  Program p_{rt_};
  HWND hwnd_ = nullptr;
  std::function<void()> poll_;
  std::deque<std::function<void()>> posted_;
};

}  // namespace win32test
