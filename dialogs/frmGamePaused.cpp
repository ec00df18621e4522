#include "dialogs/frmGamePaused.h"

#include "game/looks.h"
#include "game/program.h"

frmGamePaused::frmGamePaused(Program& p)
    : Form(p.Rt, {.Name = "frmGamePaused", .Caption = "Game paused...", .ClientWidth = 2655, .ClientHeight = 615}),
      Close(*this, "Close", {0, 0, 2655, 615}, "Continue...", looks::kSystemBold) {
  Close.ToolTipText = "Well, what do you think this button does?";
  Close.TabIndex = 0;
  Close.Click = [this] { Close_Click(); };
}

void frmGamePaused::Close_Click() { Unload(); }
