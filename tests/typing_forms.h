// Two windows with a text box each, for the routing of typing: the owner's
// button opens the dialog modally, and while it is open the owner's box is
// on a window that is not the innermost. Every key that reaches the owner
// is counted.
#pragma once

#include <vector>

#include "platform/forms.h"

namespace typing {

struct Dialog : forms::Form {
  explicit Dialog(forms::Runtime& rt)
      : Form(rt, {.Name = "dlgName", .Caption = "Name", .ClientWidth = 3000, .ClientHeight = 1000}),
        Box(*this, "DialogBox", {120, 120, 2400, 285}, "", 5),
        Done(*this, "Done", {120, 500, 1200, 400}, "Done", {}) {
    Box.TabIndex = 0;
    Done.TabIndex = 1;
    Done.Click = [this] { Unload(); };
  }
  forms::TextBox Box;
  forms::CommandButton Done;
};

struct Owner : forms::Form {
  Owner(forms::Runtime& rt, Dialog& dialog)
      : Form(rt, {.Name = "frmOwner", .Caption = "Owner", .ClientWidth = 3000, .ClientHeight = 1000,
                  .StartUp = forms::FormDesign::Position::CenterScreen}),
        Box(*this, "OwnerBox", {120, 120, 2400, 285}, "", 5),
        Open(*this, "Open", {120, 500, 1200, 400}, "Open", {}),
        dialog(dialog) {
    Box.TabIndex = 0;
    Open.TabIndex = 1;
    Open.Click = [this] { this->dialog.Show(); };
  }
  void Form_KeyDown(vb::Int16 KeyCode, vb::Int16) override { keys.push_back(KeyCode.value()); }

  forms::TextBox Box;
  forms::CommandButton Open;
  Dialog& dialog;
  std::vector<int> keys;
};

}  // namespace typing
