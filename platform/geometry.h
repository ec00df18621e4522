// Twips and pixels: where a form's controls and windows go on a screen of
// logical pixels. Every runtime that shows windows places them with these.
#pragma once

#include "platform/forms.h"

namespace forms {

inline constexpr double kTwipsPerPixel = 15;  // logical pixels
inline constexpr double kTwipsPerPoint = 20;

inline constexpr double TwipsToPixels(double twips) { return twips / kTwipsPerPixel; }
inline constexpr double PointsToPixels(double points) { return points * kTwipsPerPoint / kTwipsPerPixel; }

// Fractional logical pixels, as shapes and labels are painted.
struct PixelRect {
  double x = 0, y = 0, w = 0, h = 0;
  // Inside or on an edge.
  bool Contains(double px, double py) const { return px >= x && px <= x + w && py >= y && py <= y + h; }
  friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

struct IntRect {
  int x = 0, y = 0, w = 0, h = 0;
  friend bool operator==(const IntRect&, const IntRect&) = default;
};

// What a window frame adds around the client area, in pixels.
struct Margins {
  int left = 0, top = 0, right = 0, bottom = 0;
  friend bool operator==(const Margins&, const Margins&) = default;
};

// The control's live box.
PixelRect PixelBox(const Control& c);
// Where the widget of a command button or text box goes: the live box with
// each edge rounded to the nearest whole pixel, so that neighbours meet.
IntRect WidgetBox(const Control& c);
// The form's client area: 0, 0 and its size rounded to whole pixels.
IntRect ClientSize(const Form& f);

// Where a window's client area of `client_w` x `client_h` goes on the screen,
// in screen coordinates, given the frame the window manager puts around it
// and the part of the screen free for windows (`work_area`, without panels).
// The outer box (client grown by `frame`) is centred on the owner's outer box
// (`owner_client` grown by the same frame) when there is an owner, else on
// the work area. Then the title bar stays on the work area: a window taller
// than the work area keeps its top edge inside, and one wider than it keeps
// its right end, where window managers put the close box by default.
IntRect PlaceWindow(int client_w, int client_h, Margins frame, IntRect work_area, const IntRect* owner_client);

}  // namespace forms
