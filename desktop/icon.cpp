#include "desktop/icon.h"

#include <QPainter>
#include <QSvgRenderer>

namespace desktop {

QImage IconImage(int size) {
  QImage img(size, size, QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::transparent);
  QSvgRenderer svg(QStringLiteral(":/icons/quorrel.svg"));
  QPainter p(&img);
  svg.render(&p, QRectF(0, 0, size, size));
  return img;
}

QIcon WindowIcon() {
  QIcon icon;
  for (int size : {16, 24, 32, 48, 64}) icon.addPixmap(QPixmap::fromImage(IconImage(size)));
  return icon;
}

}  // namespace desktop
