/*
 * Reads the icon's pictures from the Qt resources by size; a missing one stays a null image
 * through the conversion.
 */
#include "desktop/icon.h"

#include <QString>

namespace desktop {

QImage IconImage(int size) {
  return QImage(QStringLiteral(":/icons/%1.png").arg(size)).convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

QIcon WindowIcon() {
  QIcon icon;
  for (int size : {16, 24, 32, 48, 64}) icon.addPixmap(QPixmap::fromImage(IconImage(size)));
  return icon;
}

}  // namespace desktop
