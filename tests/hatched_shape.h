// A shape for the pictures of the hatch patterns, as every runtime paints
// them: at any number of device pixels a logical pixel, each device pixel inside
// the shape's outline is the fill colour where the pattern's pixel that holds
// the device pixel's centre is a line, and what lies under the shape
// elsewhere.
#pragma once

#include <cmath>

#include "platform/forms.h"
#include "platform/window_rules.h"

namespace hatched {

inline constexpr forms::Rgb kFill{0, 0, 255};

struct Form : forms::Form {
  explicit Form(forms::Runtime& rt)
      : forms::Form(rt, {.Name = "hatched", .Caption = "Hatched", .ClientWidth = 900, .ClientHeight = 600}),
        Box(*this, "Box", forms::Shape::Figure::Rectangle, {45, 30, 750, 510}, forms::Shape::kSolid, kFill) {}
  forms::Shape Box;  // 3..53 x 2..36 pixels
};

// The picture of the client area, and the logical pixels inside the outline.
inline constexpr int kWidth = 60, kHeight = 40;
inline constexpr int kLeft = 4, kTop = 3, kRight = 52, kBottom = 35;

// Whether device pixel (x, y) is a line's, at `ratio` device pixels a
// logical pixel: the pattern's pixel that holds its centre is.
inline bool OnLine(int style, int x, int y, double ratio) {
  auto logical = [ratio](int device) { return static_cast<int>(std::floor((device + 0.5) / ratio)); };
  return forms::OnHatch(forms::HatchPattern(style), logical(x), logical(y));
}

// The device pixels inside the outline: from the first whole one to the last.
inline int First(int logical, double ratio) { return static_cast<int>(std::ceil(logical * ratio)); }
inline int End(int logical, double ratio) { return static_cast<int>(std::floor(logical * ratio)); }

}  // namespace hatched
