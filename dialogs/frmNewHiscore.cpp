/*
 * Collects the name on a single path: the button only unloads, and Form_Unload copies the text
 * box. GameOver has already stored the new HighScore by then, and calls NewGame afterwards, so the
 * menu's Form_Load picks up both score and name.
 */
#include "dialogs/frmNewHiscore.h"

#include "game/fonts.h"
#include "game/program.h"

// The box starts out holding "Pim", so closing the window without typing stores that as the name.
frmNewHiscoreForm::frmNewHiscoreForm(Program& p)
    : Form(p.Rt,
           {.Name = "frmNewHiscore", .Caption = "A NEW High Score!!!", .ClientWidth = 2295, .ClientHeight = 810}),
      Label1(*this, "Label1", {120, 0, 1935, 255}, "And your name is?", forms::Label::Align::Center,
             fonts::kDialogFont, forms::kBlack, /*opaque=*/false),
      NewHiScore(*this, "NewHiScore", {120, 360, 1215, 285}, "Pim", kNameMaxChars),
      Command1(*this, "Command1", {1440, 240, 735, 495}, "Okay!", fonts::kDialogFont),
      P(p) {
  Label1.ToolTipText = "What's your name?";
  Label1.TabIndex = 1;
  NewHiScore.ToolTipText = "Type your name here...";
  NewHiScore.TabIndex = 0;
  Command1.ToolTipText = "Continue...";
  Command1.TabIndex = 2;
  Command1.Click = [this] { Command1_Click(); };
}

void frmNewHiscoreForm::Command1_Click() { Unload(); }

// The name is stored as typed: no trimming, empty allowed; the window always closes.
void frmNewHiscoreForm::Form_Unload(vb::Int16& /*Cancel*/) { P.HighScoreName = NewHiScore.Text; }
