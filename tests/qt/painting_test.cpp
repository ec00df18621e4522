// The playfield as the Qt runtime paints it: the shapes, their fills and
// stacking, what a repaint after an event leaves, a high pixel ratio, and the
// game window's icon and cursor.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPainter>
#include <QScreen>
#include <vector>

#include "platform/qt/form_window.h"
#include "platform/qt/look.h"
#include "platform/qt/qt_runtime.h"
#include "session.h"
#include "tests/hatched_shape.h"
#include "testkit/window_geometry.h"

namespace {

QColor Px(const QImage& img, double x_twips, double y_twips) {
  return img.pixelColor(static_cast<int>(forms::TwipsToPixels(x_twips)), static_cast<int>(forms::TwipsToPixels(y_twips)));
}

// The playfield as painted on a new game, pixel by pixel where it matters.
TEST(Painting, PlayfieldAtANewGame) {
  Session s;
  QImage shot;
  s.StartPlay();
  s.drive.Then("grab the game window", [&] {
    s.p.frmGame.tmrGameSpeed.Enabled(vb::False);  // hold the picture still
    s.p.frmGame.Bricks(1).FillStyle = forms::Shape::kDownwardDiagonal;
    s.p.frmGame.Bricks(2).FillStyle = forms::Shape::kTransparent;
    shot = s.Win(s.p.frmGame)->grab().toImage();
  });
  s.CloseGameWindow();
  s.RunProgram();
  ASSERT_EQ(shot.size(), QSize(geometry::Game().width, geometry::Game().height));
  const QColor black(Qt::black), white(Qt::white), red(Qt::red);
  const QColor back = shot.pixelColor(470, 300);  // the window's own background

  // Bricks(0): 0..81 x 80..97 px, diagonal cross: interior pixel (x, y) is
  // black on the "\" lines (y - x = 0 mod 8) and the "/" lines (x + y + 1 = 0
  // mod 8), the background elsewhere; its outline is black.
  for (int y = 81; y < 96; ++y)
    for (int x = 1; x < 80; ++x) {
      const bool line = (y - x) % 8 == 0 || (x + y + 1) % 8 == 0;
      ASSERT_EQ(shot.pixelColor(x, y), line ? black : back) << x << "," << y;
    }
  for (int x = 0; x < 81; ++x) ASSERT_EQ(shot.pixelColor(x, 96), black) << "bottom outline at x " << x;
  // Bricks(1) (80..161): downward diagonal only.
  for (int y = 81; y < 96; ++y)
    for (int x = 82; x < 160; ++x)
      ASSERT_EQ(shot.pixelColor(x, y), (y - x) % 8 == 0 ? black : back) << x << "," << y;
  // Bricks(2) (160..241): outline only.
  for (int y = 81; y < 96; ++y)
    for (int x = 162; x < 240; ++x) ASSERT_EQ(shot.pixelColor(x, y), back) << x << "," << y;

  // The ball at (3487.5, 1800), 255 across: white inside, black rim.
  const double bx = s.p.frmGame.Ball.Left, by = s.p.frmGame.Ball.Top;
  EXPECT_EQ(Px(shot, bx + 127, by + 127), white);
  EXPECT_LT(Px(shot, bx + 127, by + 2).lightness(), 64);  // the rim, antialiased
  // The bat: black all through, from its left to its right end.
  const double tx = s.p.frmGame.Bat.Left, ty = s.p.frmGame.Bat.Top;
  for (double x = tx + 200; x < tx + 1600; x += 100) ASSERT_EQ(Px(shot, x, ty + 180), black) << x;
  EXPECT_EQ(Px(shot, tx - 30, ty + 180), back);

  // The score bar: white behind red text, framed by Shape1's black line.
  int red_px = 0, white_px = 0;
  for (int y = 1; y < 32; ++y)
    for (int x = 1; x < 470; ++x) {
      const QColor c = shot.pixelColor(x, y);
      red_px += c == red;
      white_px += c == white;
      ASSERT_TRUE(c.red() == 255 && c.green() == c.blue()) << "neither red nor white at " << x << "," << y;
    }
  EXPECT_GT(red_px, 500);
  EXPECT_GT(white_px, 8000);
  EXPECT_EQ(shot.pixelColor(200, 0), black);
  EXPECT_EQ(shot.pixelColor(0, 20), black);
  EXPECT_EQ(shot.pixelColor(200, 32), black);
  // Left-aligned: the text starts near the left and ends well before the right.
  int first_red = geometry::Game().width, last_red = 0;
  for (int y = 1; y < 32; ++y)
    for (int x = 1; x < 470; ++x)
      if (shot.pixelColor(x, y) == red) first_red = std::min(first_red, x), last_red = std::max(last_red, x);
  EXPECT_LT(first_red, 10);
  EXPECT_LT(last_red, 460);
}

// The ball passes behind the bat and in front of bricks 0 to 15, behind 16 to
// 19. Each case puts the ball over a shape and looks at one pixel inside the
// ball where the shape, if in front, would be black.
TEST(Painting, StackingOrder) {
  struct Case {
    std::string over;
    double ball_left, ball_top;  // twips
    QPoint px;                   // inside the ball, black on the shape
    bool ball_in_front;
  };
  Session s;
  std::vector<Case> cases;
  std::vector<QColor> seen;
  s.StartPlay();
  s.drive.Then("stack the ball", [&] {
    auto& g = s.p.frmGame;
    g.tmrGameSpeed.Enabled(vb::False);
    const double bat_mid = g.Bat.Left + g.Bat.Width / 2;
    cases = {
        {"bat", bat_mid - 127, g.Bat.Top + 60, QPoint(int(forms::TwipsToPixels(bat_mid)), int(forms::TwipsToPixels(g.Bat.Top + 187))), false},
        // Bricks(7): 120..201 x 64..81 px; (162, 74) is on a "\" line.
        {"brick 7", 2300, 970, QPoint(162, 74), true},
        // Bricks(16): 0..41 x 64..81 px; (22, 78) is on a "\" line.
        {"brick 16", 200, 970, QPoint(22, 78), false},
        // Bricks(5) over the ball at its right, Bricks(19) (same column, row above).
        {"brick 19", 6700, 970, QPoint(450, 74), false},
        {"brick 15", 5500, 1450, QPoint(375, 103), true},
    };
    for (const Case& c : cases) {
      g.Ball.Left = c.ball_left;
      g.Ball.Top = c.ball_top;
      seen.push_back(s.Win(g)->grab().toImage().pixelColor(c.px));
    }
  });
  s.CloseGameWindow();
  s.RunProgram();
  ASSERT_EQ(seen.size(), cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i)
    EXPECT_EQ(seen[i], cases[i].ball_in_front ? QColor(Qt::white) : QColor(Qt::black)) << cases[i].over;
}

// After each event only what changed is repainted. What the screen shows after
// ticks and key presses, and after bricks change and vanish, is the picture
// the window paints as a whole: no trace of the old places is left.
TEST(Painting, RepaintingWhatChangedLeavesTheWholePicture) {
  Session s;
  QImage on_screen, whole, first;
  s.StartPlay();
  s.drive.Then("note the picture at the start", [&] {
    QCoreApplication::processEvents();
    first = QGuiApplication::primaryScreen()->grabWindow(s.Win(s.p.frmGame)->winId()).toImage();
  });
  for (int i = 0; i < 8; ++i) s.NextTick("tick " + std::to_string(i), [&] { s.Key(Qt::Key_Right); });
  s.drive.Then("change bricks and move the ball", [&] {
    auto& g = s.p.frmGame;
    g.tmrGameSpeed.Enabled(vb::False);
    g.Bricks(3).FillStyle = forms::Shape::kDownwardDiagonal;
    g.Bricks(8).Visible = vb::False;
    g.Ball.Left = 2900;
    g.Ball.Top = 900;  // over Bricks(8)'s place
    s.rt.KeyDown(65, 0);  // an event the game ignores; the runtime repaints after it
  });
  s.drive.Then("let it paint", [] { QCoreApplication::processEvents(); });
  s.drive.Then("grab the screen and the whole picture", [&] {
    QCoreApplication::processEvents();
    QWidget* w = s.Win(s.p.frmGame);
    on_screen = QGuiApplication::primaryScreen()->grabWindow(w->winId()).toImage();
    whole = w->grab().toImage();
  });
  s.CloseGameWindow();
  s.RunProgram();
  ASSERT_EQ(on_screen.size(), QSize(geometry::Game().width, geometry::Game().height));
  on_screen = on_screen.convertToFormat(QImage::Format_RGB32);
  whole = whole.convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(whole.size(), on_screen.size());
  EXPECT_NE(first.convertToFormat(QImage::Format_RGB32), on_screen) << "nothing moved";
  int differ = 0;
  for (int y = 0; y < whole.height(); ++y)
    for (int x = 0; x < whole.width(); ++x) differ += whole.pixel(x, y) != on_screen.pixel(x, y);
  EXPECT_EQ(differ, 0);
}

TEST(Painting, SharpAtTwiceThePixelRatio) {
  // Bricks(0) (0..81 x 80..97 pixels) painted at device pixel ratio 2: its
  // outline is two device pixels of solid black, and no pixel of it or of
  // its hatch is blurred.
  Session s;
  QImage shot;
  s.StartPlay();
  s.drive.Then("paint at ratio 2", [&] {
    s.p.frmGame.tmrGameSpeed.Enabled(vb::False);
    shot = QImage(2 * geometry::Game().width, 2 * geometry::Game().height, QImage::Format_ARGB32_Premultiplied);
    shot.setDevicePixelRatio(2);
    shot.fill(Qt::transparent);
    QPainter painter(&shot);
    qtrt::PaintShape(painter, s.p.frmGame.Bricks(0));
  });
  s.CloseGameWindow();
  s.RunProgram();
  for (int x = 0; x < 162; ++x)
    for (int y : {160, 161, 192, 193}) ASSERT_EQ(shot.pixelColor(x, y), QColor(Qt::black)) << x << "," << y;
  EXPECT_EQ(shot.pixelColor(80, 159).alpha(), 0);
  EXPECT_EQ(shot.pixelColor(80, 194).alpha(), 0);
  int blurred = 0, hatch = 0;
  for (int y = 162; y < 192; ++y)
    for (int x = 2; x < 160; ++x) {
      const int a = shot.pixelColor(x, y).alpha();
      blurred += a != 0 && a != 255;
      hatch += a == 255;
      // The lattice keeps its pitch of 8 logical pixels.
      if (x + 16 < 160) {
        ASSERT_EQ(a, shot.pixelColor(x + 16, y).alpha()) << x << "," << y;
      }
    }
  EXPECT_EQ(blurred, 0);
  EXPECT_GT(hatch, 1000);
}

// One shape of every hatch style, painted at pixel ratios 1, 1.5 and 2,
// between its lines clear.
TEST(Painting, EveryHatchIsItsPatternAtEveryPixelRatio) {
  forms::NullRuntime rt;
  hatched::Form f(rt);
  for (int style = forms::Shape::kHorizontalLine; style <= forms::Shape::kDiagonalCross; ++style)
    for (double ratio : {1.0, 1.5, 2.0}) {
      f.Box.FillStyle = style;
      QImage shot(static_cast<int>(hatched::kWidth * ratio), static_cast<int>(hatched::kHeight * ratio),
                  QImage::Format_ARGB32_Premultiplied);
      shot.setDevicePixelRatio(ratio);
      shot.fill(Qt::transparent);
      {
        QPainter painter(&shot);
        qtrt::PaintShape(painter, f.Box);
      }
      for (int y = hatched::First(hatched::kTop, ratio); y < hatched::End(hatched::kBottom, ratio); ++y)
        for (int x = hatched::First(hatched::kLeft, ratio); x < hatched::End(hatched::kRight, ratio); ++x)
          ASSERT_EQ(shot.pixelColor(x, y),
                    hatched::OnLine(style, x, y, ratio) ? qtrt::ToQColor(hatched::kFill) : QColor(Qt::transparent))
              << "FillStyle " << style << " at ratio " << ratio << ", device pixel " << x << "," << y;
    }
}

TEST(Looks, GameWindowHasTheProgramsIconAndAClearCursor) {
  QImage red(32, 32, QImage::Format_ARGB32);
  red.fill(Qt::red);
  Session s({.Name = QStringLiteral("Test"), .Icon = QIcon(QPixmap::fromImage(red))});
  QImage cursor, game_icon, menu_icon;
  s.MenuShown([&] {
    menu_icon = s.Win(s.p.frmMenu)->windowIcon().pixmap(32, 32).toImage();
    s.Click(s.p.frmMenu, "cmdGo");
  });
  s.drive.When("the game window is shown", [&] { return s.Shown(s.p.frmGame); });
  s.drive.Then("look", [&] {
    qtrt::FormWindow* w = s.Win(s.p.frmGame);
    cursor = w->cursor().pixmap().toImage();
    game_icon = w->windowIcon().pixmap(32, 32).toImage();
  });
  s.CloseGameWindow();
  s.RunProgram();
  ASSERT_EQ(cursor.size(), QSize(32, 32));
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) ASSERT_EQ(cursor.pixelColor(x, y).alpha(), 0) << x << "," << y;
  // The game window carries the icon the program gave the runtime; the menu,
  // whose design asks for none, does not.
  ASSERT_EQ(game_icon.size(), QSize(32, 32));
  EXPECT_EQ(game_icon.pixelColor(16, 16), QColor(Qt::red));
  EXPECT_NE(menu_icon.size(), QSize(32, 32)) << "the menu has an icon of its own";
}

}  // namespace
