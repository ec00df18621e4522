// Points of a window's client area where a correct paint of the form's state
// has a colour known from that state alone: a brick's outline where it
// stands (the window's background where it has gone), the inside of a
// shape with a solid or no fill, the ball and the bat to a pixel (their fill
// just inside each edge, the background just outside), the opaque
// background of a label away from its text. Each point is placed where no
// antialiasing touches it and no other painted control (nor a widget) can
// reach it, so any runtime that paints the state correctly has exactly that
// colour there. Written on the forms contract alone, for every runtime.
#pragma once

#include <string>
#include <vector>

#include "platform/forms.h"
#include "platform/geometry.h"
#include "tests/runtime/runtime_driver.h"

namespace conformance {

struct Probe {
  int x = 0, y = 0;  // client pixels
  forms::Rgb colour;
  std::string what;  // "Bricks(3) outline", "Ball just outside its left edge", ...
};

// The probes of the form as it stands, on a window whose own background is
// `background`. Points outside the client area are left out.
std::vector<Probe> Probes(const forms::Form& f, forms::Rgb background);

// 0xRRGGBB, as a Picture holds it.
inline std::uint32_t Packed(forms::Rgb c) {
  return static_cast<std::uint32_t>(c.r) << 16 | static_cast<std::uint32_t>(c.g) << 8 | c.b;
}

// One line for each probe the picture disagrees with ("Ball middle at 240,128:
// 0xffffff expected, 0x000000 there"); probes inside a rectangle of
// `covered` (parts of the window that something else covers on the screen)
// are skipped.
std::vector<std::string> Disagreements(const Picture& picture, const std::vector<Probe>& probes,
                                       const std::vector<forms::IntRect>& covered = {});

}  // namespace conformance
