// A runtime for driving the game straight from a test or benchmark: the
// caller delivers every timer and key event itself after Run has returned,
// and every modal window the game opens is answered at once with the button
// that carries on playing.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/forms.h"

namespace testkit {

// The button of each modal window that carries on playing: "Go!" in the
// menu, "Continue..." in the pause / level window, "Okay!" in the
// new-high-score window. Null for a form that has none.
const char* CarryOnButton(std::string_view form_name);

class AnsweringRuntime : public forms::Runtime {
 public:
  int Second() override { return 0; }

  // Called with each modal window while it is open, before it is answered;
  // whatever it leaves open is then answered with CarryOnButton.
  std::function<void(forms::Form&)> on_open;
  std::vector<std::string> opened;  // every modal window shown, in order

 protected:
  void OnShow(forms::Form&) override {}
  void OnUnload(forms::Form&) override {}
  void TimerChanged(forms::Timer&) override {}
  // Events come from the caller, after Run has returned.
  void MainLoop() override {}
  void ModalLoop(forms::Form& f) override;
};

}  // namespace testkit
