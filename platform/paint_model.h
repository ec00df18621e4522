// What a runtime paints of a form, and what it must paint again: the shapes
// and labels, drawn from the form's live properties back to front, and the
// boxes that changed since the last frame.
#pragma once

#include <string>
#include <vector>

#include "platform/forms.h"
#include "platform/geometry.h"

namespace forms {

// The shapes that are visible and the labels, back to front: the largest
// ZOrder first, and among equal ZOrders in the order of declaration.
std::vector<const Control*> PaintOrder(const Form& f);

// The frontmost painted control whose box holds the point (in pixels of the
// client area, edges included), or nullptr: the control whose tool tip shows.
const Control* PaintedAt(const Form& f, double x_px, double y_px);

// Keeps how each painted control of one form looked when its repaint was
// last scheduled, to tell a runtime what to paint again.
class RepaintTracker {
 public:
  struct Damage {
    bool everything = false;        // the whole client area
    std::vector<PixelRect> rects;   // else these boxes, old and new
  };

  // What changed since the last call: the old and the new box of every
  // painted control whose box, visibility, fill style or caption differs.
  // Everything on the first call, and after Reset.
  Damage Changed(const Form& f);
  void Reset() {
    seen_.clear();
    started_ = false;
  }

 private:
  struct Look {
    PixelRect box;
    int visible = 0;
    int fill_style = 0;
    std::string caption;
    friend bool operator==(const Look&, const Look&) = default;
  };
  static bool IsPainted(const Control& c);
  static Look LookOf(const Control& c);

  bool started_ = false;
  std::vector<Look> seen_;  // by index in the form's Controls()
};

}  // namespace forms
