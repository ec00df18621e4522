#include "desktop/icon.h"

#include <QPainter>
#include <QRadialGradient>

namespace desktop {

namespace {

constexpr double kGrid = 32;  // the picture's own units

// The ball, and the motion lines as (y, x from, x to) on the 32-unit grid.
constexpr double kBallX = 11.5, kBallY = 16, kBallR = 8.5;
struct Streak {
  double y, x0, x1;
};
constexpr Streak kStreaks[] = {
    {9.5, 21, 27},  {11.5, 22, 30},  // upper pair
    {14.5, 22, 31}, {16.5, 22, 28},  // middle pair
    {19.5, 22, 30}, {21.5, 21, 26},  // lower pair
};

}  // namespace

QImage IconImage(int size) {
  QImage img(size, size, QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::transparent);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  p.scale(size / kGrid, size / kGrid);

  QPen streak_pen(QColor(0x55, 0x55, 0x55), 1.2);
  streak_pen.setCapStyle(Qt::RoundCap);
  p.setPen(streak_pen);
  for (const Streak& s : kStreaks) p.drawLine(QPointF(s.x0, s.y), QPointF(s.x1, s.y));

  // White with the light from the upper left, grey towards the lower right.
  QRadialGradient shade(QPointF(kBallX - 3, kBallY - 3.5), kBallR * 1.6);
  shade.setColorAt(0.0, QColor(0xff, 0xff, 0xff));
  shade.setColorAt(0.45, QColor(0xf2, 0xf2, 0xf2));
  shade.setColorAt(1.0, QColor(0x8c, 0x8c, 0x8c));
  p.setBrush(shade);
  p.setPen(QPen(QColor(0x40, 0x40, 0x40), 1.0));
  p.drawEllipse(QPointF(kBallX, kBallY), kBallR, kBallR);
  return img;
}

QIcon WindowIcon() {
  QIcon icon;
  for (int size : {16, 24, 32, 48, 64}) icon.addPixmap(QPixmap::fromImage(IconImage(size)));
  return icon;
}

}  // namespace desktop
