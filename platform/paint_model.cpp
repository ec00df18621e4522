/*
 * Decides what is painted, in which order, and what to repaint. PaintedAt walks PaintOrder's list
 * backwards, so hit testing agrees with the picture. RepaintTracker compares a stored Look per
 * control with a fresh one, paired by index, which relies on Controls() keeping its order between
 * calls.
 */
#include "platform/paint_model.h"

#include <algorithm>

namespace forms {

std::vector<const Control*> PaintOrder(const Form& f) {
  std::vector<const Control*> painted;
  for (const Control* c : f.Controls()) {
    if (c->kind == Control::Kind::Label) painted.push_back(c);
    if (c->kind == Control::Kind::Shape && static_cast<const Shape*>(c)->Visible == vb::True) painted.push_back(c);
  }
  // Controls A, B, C with ZOrder 2, 0, 2 come out as A, C, B, leaving B in front.
  std::stable_sort(painted.begin(), painted.end(),
                   [](const Control* a, const Control* b) { return a->ZOrder > b->ZOrder; });
  return painted;
}

const Control* PaintedAt(const Form& f, double x_px, double y_px) {
  const std::vector<const Control*> order = PaintOrder(f);
  for (auto it = order.rbegin(); it != order.rend(); ++it)  // front to back
    if (PixelBox(**it).Contains(x_px, y_px)) return *it;
  return nullptr;
}

bool RepaintTracker::IsPainted(const Control& c) {
  return c.kind == Control::Kind::Label || c.kind == Control::Kind::Shape;
}

RepaintTracker::Look RepaintTracker::LookOf(const Control& c) {
  Look look;
  // Unpainted controls still get a blank Look, keeping seen_ aligned with Controls().
  if (!IsPainted(c)) return look;
  look.box = PixelBox(c);
  if (c.kind == Control::Kind::Shape) {
    const auto& s = static_cast<const Shape&>(c);
    look.visible = s.Visible.value();
    look.fill_style = s.FillStyle.value();
  } else {
    // Labels have no visibility test in PaintOrder either, so this stays constant and never causes
    // damage.
    look.visible = -1;
    look.caption = static_cast<const Label&>(c).Caption;
  }
  return look;
}

RepaintTracker::Damage RepaintTracker::Changed(const Form& f) {
  const std::vector<Control*>& controls = f.Controls();
  Damage damage;
  // A different count breaks the pairing by index, so all Looks are taken afresh.
  if (!started_ || seen_.size() != controls.size()) {
    started_ = true;
    seen_.clear();
    for (const Control* c : controls) seen_.push_back(LookOf(*c));
    damage.everything = true;
    return damage;
  }
  for (std::size_t i = 0; i < controls.size(); ++i) {
    if (!IsPainted(*controls[i])) continue;
    Look now = LookOf(*controls[i]);
    if (now == seen_[i]) continue;
    // The old box erases what was there and the new one draws it; the old must be read before
    // seen_ is overwritten.
    damage.rects.push_back(seen_[i].box);
    damage.rects.push_back(now.box);
    seen_[i] = std::move(now);
  }
  return damage;
}

}  // namespace forms
