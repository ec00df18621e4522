// Asks the holder of a new high score for a name. However the window closes,
// the name box becomes HighScoreName.
#pragma once

#include "platform/forms.h"

struct Program;

class frmNewHiscoreForm : public forms::Form {
 public:
  explicit frmNewHiscoreForm(Program& p);

  static constexpr int kNameMaxChars = 20;

  forms::Label Label1;
  forms::TextBox NewHiScore;
  forms::CommandButton Command1;

  void Form_Unload(vb::Int16& Cancel) override;
  void Command1_Click();

 private:
  Program& P;
};
