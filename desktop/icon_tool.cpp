// Writes the icon as DIR/SIZE/quorrel.png for each SIZE given.
#include <QDir>
#include <QImage>
#include <QString>
#include <cstdio>
#include <cstdlib>

#include "desktop/icon.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: quorrel-icons DIR SIZE...\n");
    return 2;
  }
  const QString dir = QString::fromLocal8Bit(argv[1]);
  for (int i = 2; i < argc; ++i) {
    const int size = std::atoi(argv[i]);
    // atoi gives 0 for text with no leading number, so such an argument is refused here too.
    if (size <= 0) {
      std::fprintf(stderr, "quorrel-icons: bad size '%s'\n", argv[i]);
      return 2;
    }
    const QString sub = dir + "/" + QString::number(size);
    // mkpath also succeeds on an existing directory. A size without a picture, such as 20, gives a
    // null image, whose save fails; sizes already written stay.
    if (!QDir().mkpath(sub) || !desktop::IconImage(size).save(sub + "/quorrel.png", "PNG")) {
      std::fprintf(stderr, "quorrel-icons: cannot write %s/quorrel.png\n", qPrintable(sub));
      return 1;
    }
  }
  return 0;
}
