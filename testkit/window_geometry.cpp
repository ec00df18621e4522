/*
 * Answers questions about window sizes and control positions from one Program that is built but
 * not run. The lookups go by name through the runtime's list of forms and then the form's
 * controls, and an unknown name aborts.
 */
#include "testkit/window_geometry.h"

#include <cstdio>
#include <cstdlib>

#include "game/program.h"

namespace geometry {

namespace {

// The forms as designed: a Program that is never run, on a runtime that
// shows nothing.
struct Designs {
  // Must stay ahead of program, which is constructed on it and has to be destroyed first.
  forms::NullRuntime rt;
  Program program{rt};
};
const Designs& Built() {
  // Built at the first call and kept until exit, so the references handed out stay valid between
  // calls.
  static const Designs designs;
  return designs;
}
const Program& Forms() { return Built().program; }

[[noreturn]] void Unknown(const std::string& what) {
  std::fprintf(stderr, "geometry: the game has no %s\n", what.c_str());
  std::abort();
}

const forms::Form& FormNamed(const std::string& name) {
  for (const forms::Form* f : Built().rt.AllForms())
    if (f->Design.Name == name) return *f;
  Unknown("form " + name);
}

Size ClientOf(const forms::Form& f) {
  const forms::IntRect r = forms::ClientSize(f);
  return {r.w, r.h};
}

}  // namespace

Size Menu() { return ClientOf(Forms().frmMenu); }
Size Game() { return ClientOf(Forms().frmGame); }
Size Pause() { return ClientOf(Forms().frmGamePaused); }
Size HighScore() { return ClientOf(Forms().frmNewHiscore); }

forms::IntRect Box(const std::string& form, const std::string& control) {
  const forms::Control* c = FormNamed(form).FindControl(control);
  if (c == nullptr) Unknown("control " + control + " on " + form);
  return forms::WidgetBox(*c);
}

Point Middle(const std::string& form, const std::string& control) {
  const forms::IntRect box = Box(form, control);
  // The division drops a half pixel: a box at 10 with width 81 has its middle at 50.
  return {box.x + box.w / 2, box.y + box.h / 2};
}

}  // namespace geometry
