/*
 * Answers a modal window as soon as it opens: notes its name, lets on_open act, clicks the button
 * that carries on, and closes what is still loaded.
 */
#include "testing/answering_runtime.h"

namespace support {

namespace {

struct CarryOn {
  std::string_view form, button;
};
// Keep these as string literals: CarryOnButton returns data() as a C string, which needs their
// closing NUL.
constexpr CarryOn kCarryOn[] = {
    {"frmMenu", "cmdGo"},
    {"frmGamePaused", "Close"},
    {"frmNewHiscore", "Command1"},
};

}  // namespace

const char* CarryOnButton(std::string_view form_name) {
  for (const CarryOn& c : kCarryOn)
    if (c.form == form_name) return c.button.data();
  return nullptr;
}

void AnsweringRuntime::ModalLoop(forms::Form& f) {
  opened.push_back(f.Design.Name);
  if (on_open) on_open(f);
  // on_open may have unloaded the form or ended the program.
  if (!f.Loaded() || Ending()) return;
  if (const char* button = CarryOnButton(f.Design.Name))
    if (forms::Control* c = f.FindControl(button)) DeliverClick(static_cast<forms::CommandButton&>(*c));
  // Reached with the form still loaded when it has no such button or the click left it open.
  if (f.Loaded() && !Ending()) DeliverClose(f);
}

}  // namespace support
