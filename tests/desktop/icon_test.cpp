// The desktop program's icon as drawn for the hicolor theme and the window.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>

#include "desktop/icon.h"

namespace {

TEST(Icon, BallLitFromTheUpperLeftWithSixMotionLines) {
  const QImage icon = desktop::IconImage(32);
  ASSERT_EQ(icon.size(), QSize(32, 32));
  // White at the ball's lit side, grey towards its shaded side, transparent
  // corners, and motion lines to the right of the ball.
  EXPECT_GT(icon.pixelColor(9, 13).lightness(), 245);
  EXPECT_LT(icon.pixelColor(16, 21).lightness(), 200);
  EXPECT_EQ(icon.pixelColor(0, 0).alpha(), 0);
  // Down a column through the motion lines: six lines, with gaps between.
  int lines = 0;
  bool in_line = false;
  for (int y = 0; y < 32; ++y) {
    const bool ink = icon.pixelColor(24, y).alpha() > 100;
    lines += ink && !in_line;
    in_line = ink;
  }
  EXPECT_EQ(lines, 6);
}

TEST(Icon, EverySizeOfTheThemeIsInTheProgram) {
  for (const int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
    const QImage icon = desktop::IconImage(size);
    EXPECT_EQ(icon.size(), QSize(size, size)) << size;
    // The ball's lit side is white at every size, its corner clear.
    EXPECT_GT(icon.pixelColor(size * 9 / 32, size * 13 / 32).lightness(), 240) << size;
    EXPECT_EQ(icon.pixelColor(0, 0).alpha(), 0) << size;
  }
  EXPECT_TRUE(desktop::IconImage(17).isNull());
}

TEST(Icon, WindowIconOffersTheTitleBarSizes) {
  const QIcon icon = desktop::WindowIcon();
  for (const int size : {16, 24, 32, 48, 64})
    EXPECT_TRUE(icon.availableSizes().contains(QSize(size, size))) << size;
}

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QGuiApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
