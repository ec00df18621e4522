// The menu: shows the high score and its holder; "Go!" starts play, "Quit!"
// or the close box ends the program. It reports the choice through the game
// timer's Enabled (running only after "Go!") and QuitGame.
#pragma once

#include "platform/forms.h"

struct Program;

class frmMenuForm : public forms::Form {
 public:
  explicit frmMenuForm(Program& p);

  forms::Label lblHiscore;
  forms::CommandButton cmdGo;
  forms::CommandButton CmdQuit;

  void Form_Load() override;
  void Form_Unload(vb::Int16& Cancel) override;
  void cmdGo_Click();
  void CmdQuit_Click();

 private:
  Program& P;
};
