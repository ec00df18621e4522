/*
 * Turns the player's choice into the state of the game timer. Form_Load stops the timer,
 * cmdGo_Click starts it, and Form_Unload reads it to decide on QuitGame, which NewGame clears
 * before showing the menu and tests afterwards.
 */
#include "dialogs/frmMenu.h"

#include "game/fonts.h"
#include "game/program.h"

frmMenuForm::frmMenuForm(Program& p)
    : Form(p.Rt, {.Name = "frmMenu", .Caption = "Quorrel", .ClientWidth = 4080, .ClientHeight = 990}),
      lblHiscore(*this, "lblHiscore", {120, 0, 3855, 495}, "", forms::Label::Align::Center,
                 fonts::kDialogFont, forms::kRed, /*opaque=*/false),
      cmdGo(*this, "cmdGo", {120, 480, 1095, 495}, "Go!", fonts::kSystemBold),
      CmdQuit(*this, "CmdQuit", {2880, 480, 1095, 495}, "Quit!", fonts::kSystemBold),
      P(p) {
  lblHiscore.ToolTipText = "The current highest score!";
  lblHiscore.TabIndex = 2;
  cmdGo.ToolTipText = "Start the game...";
  cmdGo.TabIndex = 0;
  CmdQuit.ToolTipText = "Quit the game!";
  CmdQuit.TabIndex = 1;
  cmdGo.Click = [this] { cmdGo_Click(); };
  CmdQuit.Click = [this] { CmdQuit_Click(); };
}

void frmMenuForm::Form_Load() {
  lblHiscore.Caption = "Highest score is " + vb::CStr(P.HighScore) + " by " + P.HighScoreName;
  // A timer still running from the last game would otherwise pass for "Go!" when the menu closes.
  P.frmGame.tmrGameSpeed.Enabled(vb::False);
}

void frmMenuForm::cmdGo_Click() {
  // Must come before Unload: Form_Unload sets QuitGame if it finds the timer stopped.
  P.frmGame.tmrGameSpeed.Enabled(vb::True);
  Unload();
}

// The timer stays stopped, so this ends like the close box.
void frmMenuForm::CmdQuit_Click() { Unload(); }

// However the menu closes, only a running timer (started by "Go!") means play.
void frmMenuForm::Form_Unload(vb::Int16& /*Cancel*/) {
  if (P.frmGame.tmrGameSpeed.Enabled() == vb::False) P.QuitGame = vb::True;
}
