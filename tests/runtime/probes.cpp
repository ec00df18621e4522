#include "tests/runtime/probes.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>

#include "platform/paint_model.h"
#include "platform/window_rules.h"

namespace conformance {

namespace {

using forms::Control;
using forms::PixelRect;
using forms::Shape;

// How far from an edge a pixel must lie to be clear of antialiasing there:
// the edge of an oval's one-pixel outline moves by a fraction of a pixel
// over the pixel row or column a probe sits on.
constexpr double kClear = 0.5;

int Floor(double v) { return static_cast<int>(std::floor(v)); }
int Ceil(double v) { return static_cast<int>(std::ceil(v)); }

// The pixel a one-pixel band [from, from + 1) takes when it is painted
// without antialiasing (a pixel is painted when its centre lies inside),
// or nullopt when a centre lies too near either end of the band to tell.
std::optional<int> BandPixel(double from) {
  constexpr double kTie = 0.1;
  const int c = Ceil(from + kTie - 0.5);
  if (c + 0.5 > from + 1 - kTie) return std::nullopt;
  return c;
}

struct Point {
  int x, y;
};

// Whether the painting of control `d` may touch the pixel at `p`. A shape or
// label may touch its box, and one pixel around it (an oval's antialiased
// edge); a shape without a fill only its outline, with that pixel either
// side. A button's or text box's widget covers its box.
bool MayTouch(const Control& d, Point p) {
  const PixelRect b = forms::PixelBox(d);
  const double l = p.x, t = p.y, r = p.x + 1, bottom = p.y + 1;
  const bool near_box = r > b.x - 1 && l < b.x + b.w + 1 && bottom > b.y - 1 && t < b.y + b.h + 1;
  if (!near_box) return false;
  if (d.kind == Control::Kind::Shape && static_cast<const Shape&>(d).FillStyle == Shape::kTransparent) {
    const bool inside_ring = l >= b.x + 2 && r <= b.x + b.w - 2 && t >= b.y + 2 && bottom <= b.y + b.h - 2;
    return !inside_ring;
  }
  return true;
}

class Collector {
 public:
  Collector(const forms::Form& f, forms::Rgb background)
      : background_(background), order_(forms::PaintOrder(f)), client_(forms::ClientSize(f)) {
    for (const Control* c : f.Controls())
      if (c->kind == Control::Kind::CommandButton || c->kind == Control::Kind::TextBox) widgets_.push_back(c);
  }

  // A colour control `c` paints itself at `p`: nothing in front of it may
  // touch the pixel, nor, when the probe tells whether `c` is there at all
  // (`alone`), anything behind it.
  bool Own(const Control& c, std::optional<Point> p, forms::Rgb colour, const std::string& what, bool alone = false) {
    if (!p || !InClient(*p)) return false;
    bool in_front = false;
    for (const Control* d : order_) {
      if ((in_front || alone) && d != &c && MayTouch(*d, *p)) return false;
      if (d == &c) in_front = true;
    }
    if (!in_front) return false;  // c is not painted
    if (UnderAWidget(*p)) return false;
    probes_.push_back({p->x, p->y, colour, c.Name + " " + what});
    return true;
  }

  // The window's own background at `p`, where `c` paints nothing: no painted
  // control may touch the pixel but `c`.
  bool Background(const Control& c, std::optional<Point> p, const std::string& what) {
    if (!p || !InClient(*p)) return false;
    for (const Control* d : order_)
      if (d != &c && MayTouch(*d, *p)) return false;
    if (UnderAWidget(*p)) return false;
    probes_.push_back({p->x, p->y, background_, c.Name + " " + what});
    return true;
  }

  const forms::IntRect& Client() const { return client_; }

  std::vector<Probe> Take() { return std::move(probes_); }

 private:
  bool InClient(Point p) const { return p.x >= 0 && p.y >= 0 && p.x < client_.w && p.y < client_.h; }
  bool UnderAWidget(Point p) const {
    for (const Control* w : widgets_)
      if (MayTouch(*w, p)) return true;
    return false;
  }

  const forms::Rgb background_;
  const std::vector<const Control*> order_;
  const forms::IntRect client_;
  std::vector<const Control*> widgets_;
  std::vector<Probe> probes_;
};

// The fill's colour inside a shape, when a correct paint has one colour
// there whatever the pixel: solid or none (the background shows through).
// The hatch patterns have probes of their own.
void Inside(Collector& out, const Shape& s, Point p, const std::string& what) {
  if (s.Visible != vb::True || s.FillStyle == Shape::kTransparent)
    out.Background(s, p, what);
  else if (s.FillStyle == Shape::kSolid)
    out.Own(s, p, s.FillColor, what);
}

// A hatched shape: one pitch of its middle row, every pixel of the pattern
// in its fill colour while it stands (which tells a brick whose edges its
// neighbours share from a gone one) and the background once it is gone, and
// every pixel beside the pattern the background, where the window shows
// through (which tells one pattern from another). Only pixels wholly inside
// the outline; hatches are drawn without antialiasing.
void PatternProbes(Collector& out, const Shape& s) {
  const int style = s.FillStyle.value();
  if (!forms::IsHatch(style)) return;
  const forms::HatchMask mask = forms::HatchPattern(style);
  const PixelRect b = forms::PixelBox(s);
  const int x0 = std::max(Ceil(b.x + 1), 0), x1 = Floor(b.x + b.w - 1) - 1;
  const int y0 = Ceil(b.y + 1), y1 = Floor(b.y + b.h - 1) - 1;
  const int row = Floor(b.y + b.h / 2);
  if (row < y0 || row > y1 || row < 0) return;
  const int from = std::max(Floor(b.x + b.w / 2) - forms::kHatchPitch / 2, x0);
  for (int x = from; x < from + forms::kHatchPitch && x <= x1; ++x) {
    const Point p{x, row};
    if (!forms::OnHatch(mask, x, row))
      out.Background(s, p, s.Visible == vb::True ? "beside its pattern" : "pattern, gone");
    else if (s.Visible == vb::True)
      out.Own(s, p, s.FillColor, "pattern, standing", /*alone=*/true);
    else
      out.Background(s, p, "pattern, gone");
  }
}

// A rectangle: whether it is there, by a pixel of its outline that no other
// control may touch (the first along the top and bottom, then the left and
// right edges; neighbouring bricks share their edges), and its middle.
void RectangleProbes(Collector& out, const Shape& s) {
  const PixelRect b = forms::PixelBox(s);
  std::vector<Point> outline;
  const std::optional<int> top = BandPixel(b.y), bottom = BandPixel(b.y + b.h - 1);
  const std::optional<int> left = BandPixel(b.x), right = BandPixel(b.x + b.w - 1);
  if (left && right)
    for (int x = *left + 1; x < *right; ++x) {
      if (top) outline.push_back({x, *top});
      if (bottom) outline.push_back({x, *bottom});
    }
  if (top && bottom)
    for (int y = *top + 1; y < *bottom; ++y) {
      if (left) outline.push_back({*left, y});
      if (right) outline.push_back({*right, y});
    }
  for (const Point& p : outline) {
    const bool taken = s.Visible == vb::True ? out.Own(s, p, s.BorderColor, "outline, standing", /*alone=*/true)
                                             : out.Background(s, p, "outline, gone");
    if (taken) break;
  }
  Inside(out, s, {Floor(b.x + b.w / 2), Floor(b.y + b.h / 2)}, "middle");
  PatternProbes(out, s);
}

// An oval, to a pixel: its fill in the middle and just inside each edge, on
// its middle row and column, where the outline runs square to the pixels;
// the background just outside each edge.
void OvalProbes(Collector& out, const Shape& s) {
  const PixelRect b = forms::PixelBox(s);
  const int row = Floor(b.y + b.h / 2), column = Floor(b.x + b.w / 2);
  // Inside the one-pixel outline, clear of its antialiased inner edge by
  // more than half a pixel: an edge that falls on a pixel's middle may be
  // drawn a pixel further in by a paint without antialiasing (GDI+ under
  // Wine rounds the ring so), and the pixel after that one is clear of it.
  const double in_l = b.x + 1 + kClear, in_r = b.x + b.w - 1 - kClear;
  const double in_t = b.y + 1 + kClear, in_b = b.y + b.h - 1 - kClear;
  Inside(out, s, {column, row}, "middle");
  if (Floor(in_l) + 2 <= in_r) {
    Inside(out, s, {Floor(in_l) + 1, row}, "just inside its left edge");
    Inside(out, s, {Ceil(in_r) - 2, row}, "just inside its right edge");
  }
  if (Floor(in_t) + 2 <= in_b) {
    Inside(out, s, {column, Floor(in_t) + 1}, "just inside its top edge");
    Inside(out, s, {column, Ceil(in_b) - 2}, "just inside its bottom edge");
  }
  // The whole pixel beyond the box, which an antialiased edge never reaches.
  out.Background(s, Point{Floor(b.x) - 1, row}, "just outside its left edge");
  out.Background(s, Point{Ceil(b.x + b.w), row}, "just outside its right edge");
  out.Background(s, Point{column, Floor(b.y) - 1}, "just outside its top edge");
  out.Background(s, Point{column, Ceil(b.y + b.h)}, "just outside its bottom edge");
}

// An opaque label: its background in the corner farthest from where its
// text begins (left-aligned text starts at the top left), three pixels in
// from the edges of its box or of the client area, clear of a frame drawn
// along them.
void LabelProbes(Collector& out, const forms::Label& l) {
  if (!l.Opaque || l.Alignment != forms::Label::Align::Left) return;
  constexpr double kIn = 3;
  const PixelRect b = forms::PixelBox(l);
  const double right = std::min(b.x + b.w, static_cast<double>(out.Client().w));
  const double bottom = std::min(b.y + b.h, static_cast<double>(out.Client().h));
  const Point corner{Floor(right - kIn) - 1, Floor(bottom - kIn) - 1};
  if (corner.x < b.x + b.w / 2 || corner.y < b.y + b.h / 2) return;
  out.Own(l, corner, l.BackColor, "background away from its text");
}

}  // namespace

std::vector<Probe> Probes(const forms::Form& f, forms::Rgb background) {
  Collector out(f, background);
  for (const Control* c : f.Controls()) {
    if (c->kind == Control::Kind::Shape) {
      const auto& s = static_cast<const Shape&>(*c);
      if (s.figure == Shape::Figure::Oval)
        OvalProbes(out, s);
      else
        RectangleProbes(out, s);
    } else if (c->kind == Control::Kind::Label) {
      LabelProbes(out, static_cast<const forms::Label&>(*c));
    }
  }
  return out.Take();
}

std::vector<std::string> Disagreements(const Picture& picture, const std::vector<Probe>& probes,
                                       const std::vector<forms::IntRect>& covered) {
  std::vector<std::string> out;
  for (const Probe& p : probes) {
    bool hidden = false;
    for (const forms::IntRect& r : covered)
      hidden = hidden || (p.x >= r.x && p.x < r.x + r.w && p.y >= r.y && p.y < r.y + r.h);
    if (hidden) continue;
    char line[160];
    if (p.x >= picture.width || p.y >= picture.height) {
      std::snprintf(line, sizeof line, " at %d,%d: outside the %dx%d picture", p.x, p.y, picture.width,
                    picture.height);
      out.push_back(p.what + line);
      continue;
    }
    const std::uint32_t there = picture.At(p.x, p.y), expected = Packed(p.colour);
    if (there == expected) continue;
    std::snprintf(line, sizeof line, " at %d,%d: 0x%06x expected, 0x%06x there", p.x, p.y, expected, there);
    out.push_back(p.what + line);
  }
  return out;
}

}  // namespace conformance
