#include "platform/qt/look.h"

#include <QCoreApplication>
#include <QFontDatabase>
#include <QTimer>
#include <QPainter>
#include <QPainterPath>
#include <cmath>
#include <compare>
#include <map>

namespace qtrt {

QFont ToQFont(const forms::Font& f) {
  QFont font;
  const bool system = f.Name == "System";
  font.setFamily(system || f.Name.empty() ? QString(system ? kSystemFace : kDialogFace)
                                          : QString::fromStdString(f.Name));
  const double points = f.Name.empty() || f.Points <= 0 ? kDialogFontPoints : f.Points;
  const double pixels = forms::PointsToPixels(points) * (system ? kSystemFaceScale : 1.0);
  font.setPixelSize(std::max(1, static_cast<int>(std::lround(pixels))));
  font.setWeight(f.Weight >= 700 ? QFont::Bold : QFont::Normal);
  font.setStyleHint(QFont::SansSerif);
  return font;
}

FontDatabaseWarmUp::FontDatabaseWarmUp() {
  QTimer::singleShot(0, QCoreApplication::instance(), [] { QFontDatabase::families(); });
}

namespace {

QPainterPath OutlinePath(forms::Shape::Figure figure, const QRectF& r) {
  QPainterPath path;
  if (figure == forms::Shape::Figure::Oval)
    path.addEllipse(r);
  else
    path.addRect(r);
  return path;
}

// Hatch lines one pixel wide, on a lattice fixed to the window's origin so
// that neighbouring shapes continue each other's pattern. Each line is a
// filled strip whose edges lie half a pixel from the pixel centres it takes,
// so the rasterizer never meets a tie and the pattern is exact at any scale.
//   down: pixels with (y - x) a multiple of the pitch ("\")
//   up:   pixels with (x + y + 1) a multiple of the pitch ("/")
QPainterPath HatchStrips(const QRectF& r, bool down, bool up, bool horizontal, bool vertical) {
  const double pitch = kHatchPitchPx;
  const double x0 = std::floor(r.left()) - pitch, x1 = std::ceil(r.right()) + pitch;
  const double y0 = std::floor(r.top()) - pitch, y1 = std::ceil(r.bottom()) + pitch;
  auto first = [pitch](double v) { return std::floor(v / pitch) * pitch; };
  QPainterPath strips;
  strips.setFillRule(Qt::WindingFill);
  auto strip = [&strips](QPointF a, QPointF b, QPointF c, QPointF d) {
    strips.addPolygon(QPolygonF({a, b, c, d, a}));
  };
  if (down)  // centres on y - x = k: the band k - 1/2 <= y - x < k + 1/2
    for (double k = first(y0 - x1); k <= y1 - x0; k += pitch)
      strip({x0, x0 + k - 0.5}, {x1, x1 + k - 0.5}, {x1, x1 + k + 0.5}, {x0, x0 + k + 0.5});
  if (up)  // centres on x + y = m + 1 with m = -1 (mod pitch)
    for (double m = first(x0 + y0) - 1; m <= x1 + y1 + pitch; m += pitch)
      strip({x0, m + 0.5 - x0}, {x1, m + 0.5 - x1}, {x1, m + 1.5 - x1}, {x0, m + 1.5 - x0});
  if (horizontal)
    for (double y = first(y0); y <= y1; y += pitch) strips.addRect(QRectF(x0, y, x1 - x0, 1));
  if (vertical)
    for (double x = first(x0); x <= x1; x += pitch) strips.addRect(QRectF(x, y0, 1, y1 - y0));
  return strips;
}

// The hatch fill of a shape, clipped to its outline. Building it is the bulk
// of painting a hatched shape, and shapes mostly keep their box and fill
// from one paint to the next, so the fills are kept.
const QPainterPath& HatchFill(forms::Shape::Figure figure, const QRectF& box, int style) {
  struct Key {
    double left, top, width, height;
    int style;
    bool oval;
    auto operator<=>(const Key&) const = default;
  };
  constexpr std::size_t kKept = 256;
  static std::map<Key, QPainterPath> kept;
  const Key key{box.left(), box.top(), box.width(), box.height(), style, figure == forms::Shape::Figure::Oval};
  if (kept.size() >= kKept && kept.find(key) == kept.end()) kept.clear();
  auto [it, fresh] = kept.try_emplace(key);
  if (fresh) {
    using S = forms::Shape;
    const QPainterPath strips =
        HatchStrips(box, style == S::kDownwardDiagonal || style == S::kDiagonalCross,
                    style == S::kUpwardDiagonal || style == S::kDiagonalCross,
                    style == S::kHorizontalLine || style == S::kCross, style == S::kVerticalLine || style == S::kCross);
    it->second = strips.intersected(OutlinePath(figure, box));
  }
  return it->second;
}

// The one-pixel outline just inside the shape's box, filled as the ring
// between the outline of the box and that of the box a pixel inside it: the
// look of a one-pixel pen along the middle, for a fraction of the cost of
// stroking. An oval's ring is antialiased; a rectangle's is a frame of whole
// pixels at any scale.
void PaintOutline(QPainter& p, forms::Shape::Figure figure, const QRectF& box, const QColor& color) {
  p.setRenderHint(QPainter::Antialiasing, figure == forms::Shape::Figure::Oval);
  QPainterPath ring = OutlinePath(figure, box);
  ring.setFillRule(Qt::OddEvenFill);
  ring.addPath(OutlinePath(figure, box.adjusted(1, 1, -1, -1)));
  p.fillPath(ring, color);
}

}  // namespace

void PaintShape(QPainter& p, const forms::Shape& s) {
  const QRectF box = ToQRectF(forms::PixelBox(s));
  if (!(box.width() > 0 && box.height() > 0)) return;
  const bool oval = s.figure == forms::Shape::Figure::Oval;
  const QPainterPath area = OutlinePath(s.figure, box);

  p.save();
  const int style = s.FillStyle.value();
  if (style == forms::Shape::kSolid) {
    p.setRenderHint(QPainter::Antialiasing, oval);
    p.fillPath(area, ToQColor(s.FillColor));
  } else if (style >= forms::Shape::kHorizontalLine && style <= forms::Shape::kDiagonalCross) {
    // The hatch patterns: one-pixel lines, drawn sharp.
    p.setRenderHint(QPainter::Antialiasing, false);
    p.fillPath(HatchFill(s.figure, box, style), ToQColor(s.FillColor));
  }
  PaintOutline(p, s.figure, box, ToQColor(s.BorderColor));
  p.restore();
}

void PaintLabel(QPainter& p, const forms::Label& l) {
  const QRectF box = ToQRectF(forms::PixelBox(l));
  if (!(box.width() > 0 && box.height() > 0)) return;
  p.save();
  if (l.Opaque) p.fillRect(box, ToQColor(l.BackColor));
  p.setClipRect(box, Qt::IntersectClip);
  p.setFont(ToQFont(l.Font));
  p.setPen(ToQColor(l.ForeColor));
  const Qt::Alignment align =
      (l.Alignment == forms::Label::Align::Center ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignTop;
  p.drawText(box, static_cast<int>(align) | Qt::TextWordWrap, QString::fromStdString(l.Caption));
  p.restore();
}

}  // namespace qtrt
