// The pause window, also the level announcement: one button over the whole
// window, so that a click anywhere continues. The caller stops the game timer
// around it; the window itself touches no game state.
#pragma once

#include "platform/forms.h"

struct Program;

class frmGamePausedForm : public forms::Form {
 public:
  explicit frmGamePausedForm(Program& p);

  forms::CommandButton Close;

  void Close_Click();
};
