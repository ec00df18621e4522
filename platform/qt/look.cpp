#include "platform/qt/look.h"

#include <QBrush>
#include <QCoreApplication>
#include <QFontDatabase>
#include <QImage>
#include <QTimer>
#include <QPainter>
#include <QPainterPath>
#include <cmath>
#include <compare>
#include <map>

#include "platform/window_rules.h"

namespace qtrt {

QFont ToQFont(const forms::Font& f) {
  const forms::ResolvedFont resolved = forms::ResolveFont(f);
  QFont font;
  using Face = forms::ResolvedFont::Face;
  font.setFamily(resolved.face == Face::System   ? QString(kSystemFace)
                 : resolved.face == Face::Dialog ? QString(kDialogFace)
                                                 : QString::fromStdString(f.Name));
  font.setPixelSize(std::max(1, static_cast<int>(std::lround(resolved.pixels))));
  font.setWeight(resolved.weight >= 700 ? QFont::Bold : QFont::Normal);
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

// The brush of a hatch at `ratio` device pixels a logical pixel: the pattern
// in the fill colour, clear between the lines. Its tile is drawn from the
// painter's origin, the client area's, one device pixel of it on each device
// pixel, so that nothing is resampled (which would blur the lines, or move
// them at a ratio such as 1.5).
QBrush HatchBrush(int style, forms::Rgb colour, double ratio) {
  constexpr std::size_t kKept = 64;
  struct Key {
    int style;
    QRgb colour;
    double ratio;
    auto operator<=>(const Key&) const = default;
  };
  static std::map<Key, QBrush> kept;
  const QColor c = ToQColor(colour);
  const Key key{style, c.rgb(), ratio};
  if (const auto it = kept.find(key); it != kept.end()) return it->second;
  if (kept.size() >= kKept) kept.clear();
  const int size = forms::HatchTileSize(ratio);
  const forms::HatchMask mask = forms::HatchPattern(style);
  QImage tile(size, size, QImage::Format_ARGB32_Premultiplied);
  tile.fill(Qt::transparent);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x)
      if (forms::OnHatchTile(mask, size, x, y)) tile.setPixelColor(x, y, c);
  tile.setDevicePixelRatio(static_cast<double>(size) / forms::kHatchPitch);
  return kept.emplace(key, QBrush(tile)).first->second;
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
  } else if (forms::IsHatch(style)) {
    // The hatch patterns: one-pixel lines, drawn sharp.
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setRenderHint(QPainter::SmoothPixmapTransform, false);
    p.setBrushOrigin(0, 0);
    p.fillPath(area, HatchBrush(style, s.FillColor, p.device()->devicePixelRatio()));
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
