/*
 * Converts twips to fractional pixels and rounds only for widgets and client areas; PlaceWindow
 * works in whole pixels, centring and clamping the outer box before stepping in by the frame.
 */
#include "platform/geometry.h"

#include <algorithm>
#include <cmath>

namespace forms {

namespace {

int Round(double px) { return static_cast<int>(std::lround(px)); }

}  // namespace

PixelRect PixelBox(const Control& c) {
  return {TwipsToPixels(c.Left), TwipsToPixels(c.Top), TwipsToPixels(c.Width), TwipsToPixels(c.Height)};
}

IntRect WidgetBox(const Control& c) {
  const PixelRect r = PixelBox(c);
  const int left = Round(r.x), top = Round(r.y);
  // Subtracting rounded edges keeps the right edge exact: x 10.4 and w 10.2 give 10 to 21, width
  // 11, although w alone rounds to 10.
  return {left, top, Round(r.x + r.w) - left, Round(r.y + r.h) - top};
}

IntRect ClientSize(const Form& f) {
  return {0, 0, Round(TwipsToPixels(f.Design.ClientWidth)), Round(TwipsToPixels(f.Design.ClientHeight))};
}

IntRect PlaceWindow(int client_w, int client_h, Margins frame, IntRect work_area, const IntRect* owner_client) {
  const int outer_w = client_w + frame.left + frame.right, outer_h = client_h + frame.top + frame.bottom;
  // Both windows wear the same frame, so the owner's outer box is its client
  // area grown by it.
  const IntRect around = owner_client == nullptr
                             ? work_area
                             : IntRect{owner_client->x - frame.left, owner_client->y - frame.top,
                                       owner_client->w + frame.left + frame.right,
                                       owner_client->h + frame.top + frame.bottom};
  int x = around.x + (around.w - outer_w) / 2, y = around.y + (around.h - outer_h) / 2;
  // The right limit is applied last, so it wins: 900 wide on an 800 area at 0 gives x -100.
  x = std::min(std::max(x, work_area.x), work_area.x + work_area.w - outer_w);
  // Here the top limit wins instead.
  y = std::max(std::min(y, work_area.y + work_area.h - outer_h), work_area.y);
  return {x + frame.left, y + frame.top, client_w, client_h};
}

}  // namespace forms
