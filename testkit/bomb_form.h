// A form of one button that fails as the game's rules fail, with a run-time
// error: for the tests of how a runtime shows a fatal error and ends.
#pragma once

#include "platform/forms.h"
#include "platform/numeric.h"

namespace testkit {

struct BombForm : forms::Form {
  explicit BombForm(forms::Runtime& rt)
      : Form(rt, {.Name = "Bomb", .Caption = "Bomb", .ClientWidth = 1500, .ClientHeight = 600}),
        Fire(*this, "Fire", {0, 0, 1500, 600}, "Fire", {}) {
    Fire.TabIndex = 0;
    Fire.Click = [] { vb::Overflow(); };
  }
  forms::CommandButton Fire;
};

}  // namespace testkit
