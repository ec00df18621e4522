/*
 * Unloading on the button's click ends the caller's Show, after which the caller starts its timer
 * again.
 */
#include "dialogs/frmGamePaused.h"

#include "game/fonts.h"
#include "game/program.h"

// NextLevel swaps this caption for its level announcement while the window shows, then restores
// it.
frmGamePausedForm::frmGamePausedForm(Program& p)
    : Form(p.Rt, {.Name = "frmGamePaused", .Caption = "Game paused...", .ClientWidth = 2655, .ClientHeight = 615}),
      Close(*this, "Close", {0, 0, 2655, 615}, "Continue...", fonts::kSystemBold) {
  Close.ToolTipText = "Well, what do you think this button does?";
  Close.TabIndex = 0;
  Close.Click = [this] { Close_Click(); };
}

void frmGamePausedForm::Close_Click() { Unload(); }
