// One run of the program: the shared game variables and the four windows.
// Every form reaches the others, and the variables, through its Program.
// A test can build a fresh Program on a fresh runtime at any time.
#pragma once

#include "dialogs/frmGamePaused.h"
#include "dialogs/frmMenu.h"
#include "dialogs/frmNewHiscore.h"
#include "game/frmGame.h"
#include "game/modGlobals.h"
#include "platform/forms.h"

struct Program : modGlobals {
  explicit Program(forms::Runtime& rt)
      : Rt(rt), frmGame(*this), frmMenu(*this), frmGamePaused(*this), frmNewHiscore(*this) {}
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  // Start-up: load frmGame (its Form_Load starts the first game and shows the
  // menu), then dispatch events until frmGame is unloaded.
  void Run() { Rt.Run(frmGame); }

  forms::Runtime& Rt;
  // The four windows, each the one instance of its form class, under the
  // window's own name: the forms reach one another by these names.
  frmGameForm frmGame;
  frmMenuForm frmMenu;
  frmGamePausedForm frmGamePaused;
  frmNewHiscoreForm frmNewHiscore;
};
