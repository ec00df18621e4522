/*
 * Answers each modal window on the spot, first through on_open, then with the button that carries
 * on, and at last by closing it.
 */
#include "testkit/answering_runtime.h"

namespace testkit {

namespace {

struct CarryOn {
  std::string_view form, button;
};
// CarryOnButton hands out data() as a C string, so these must stay literals, which end in a NUL.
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
  // Asked again after each step, since on_open or the click may have settled the window already.
  if (LoopShouldReturn(&f)) return;
  if (const char* button = CarryOnButton(f.Design.Name))
    if (forms::CommandButton* b = f.FindButton(button)) DeliverClick(*b);
  if (!LoopShouldReturn(&f)) DeliverClose(f);
}

}  // namespace testkit
