// Twips to pixels, and where a window goes on the screen.
#include "platform/geometry.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

struct Sheet : forms::Form {
  explicit Sheet(forms::Runtime& rt)
      : Form(rt, {.Name = "sheet", .Caption = "Sheet", .ClientWidth = 4080, .ClientHeight = 997.5}),
        Left(*this, "Left", {0, 0, 1000, 400}, "", {}),
        Right(*this, "Right", {1000, 0, 1000, 400}, "", {}) {}
  forms::CommandButton Left, Right;
};

}  // namespace

TEST(Geometry, BoxesFollowTheLivePropertiesAndWidgetsOfNeighboursMeet) {
  forms::NullRuntime rt;
  Sheet s(rt);
  EXPECT_EQ(forms::ClientSize(s), (forms::IntRect{0, 0, 272, 67}));  // 66.5 pixels rounds up
  struct Case {
    double left, width;  // twips, the left button's
    forms::IntRect left_box;
  } cases[] = {
      {0, 1000, {0, 0, 67, 27}},      // 66.67 pixels
      {7, 1000, {0, 0, 67, 27}},      // 0.47 .. 67.13
      {8, 1000, {1, 0, 66, 27}},      // 0.53 .. 67.2: the left edge rounds up, the right edge down
      {-30, 1000, {-2, 0, 67, 27}},   // partly outside the window
      {100, 0, {7, 0, 0, 27}},        // no width
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.left) + " + " + std::to_string(c.width));
    s.Left.Left = c.left;
    s.Left.Width = c.width;
    EXPECT_EQ(forms::PixelBox(s.Left), (forms::PixelRect{c.left / 15, 0, c.width / 15, 400.0 / 15}));
    EXPECT_EQ(forms::WidgetBox(s.Left), c.left_box);
    // A button that starts where this one ends starts on the pixel where its widget ends.
    s.Right.Left = c.left + c.width;
    EXPECT_EQ(forms::WidgetBox(s.Right).x, c.left_box.x + c.left_box.w);
  }
}

TEST(Geometry, AWindowIsCentredOnItsOwnerOrTheWorkAreaAndKeepsItsTitleBarOnTheWorkArea) {
  const forms::Margins frame{4, 24, 4, 4};                 // outer box: client + 8 wide, + 28 high
  const forms::IntRect screen{0, 0, 1000, 800};
  const forms::IntRect panel_right_screen{1920, 30, 1280, 990};  // a second screen under a top panel
  struct Case {
    std::string what;
    int w, h;
    forms::Margins frame;
    forms::IntRect area;
    std::optional<forms::IntRect> owner;
    forms::IntRect client;  // where the client area goes
  } cases[] = {
      {"centred on the work area", 200, 100, frame, screen, {}, {400, 360, 200, 100}},
      {"an odd leftover space rounds towards the work area's origin", 201, 101, frame, screen, {}, {399, 359, 201, 101}},
      {"on a second screen under a panel", 200, 100, frame, panel_right_screen, {}, {2460, 485, 200, 100}},
      {"without a known frame", 200, 100, {}, screen, {}, {400, 350, 200, 100}},
      {"centred on the owner's outer box", 200, 100, frame, screen, forms::IntRect{100, 200, 500, 400},
       {250, 350, 200, 100}},
      {"an owner wider than the work area", 200, 100, frame, screen, forms::IntRect{-300, 100, 1600, 400},
       {400, 250, 200, 100}},
      {"pushed left off the right edge of the work area", 200, 100, frame, screen,
       forms::IntRect{900, 100, 180, 100}, {796, 100, 200, 100}},
      {"pushed right off the left edge", 200, 100, frame, screen, forms::IntRect{-150, 100, 100, 100},
       {4, 100, 200, 100}},
      {"pushed up off the bottom edge", 200, 100, frame, screen, forms::IntRect{400, 780, 200, 100},
       {400, 696, 200, 100}},
      {"pushed down off the top edge", 200, 100, frame, panel_right_screen, forms::IntRect{2000, -100, 200, 100},
       {2000, 54, 200, 100}},
      // Too large for the work area: the title bar's top edge and the close
      // box at the right end stay on it; the bottom and the left go off.
      {"taller than the work area", 200, 900, frame, screen, {}, {400, 24, 200, 900}},
      {"wider than the work area", 1100, 100, frame, screen, {}, {-104, 360, 1100, 100}},
      {"larger than the work area, over an owner", 1100, 900, frame, screen, forms::IntRect{0, 0, 50, 50},
       {-104, 24, 1100, 900}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const forms::IntRect got = forms::PlaceWindow(c.w, c.h, c.frame, c.area, c.owner ? &*c.owner : nullptr);
    EXPECT_EQ(got, c.client) << got.x << "," << got.y << " " << got.w << "x" << got.h;
    // Whatever the case, the top edge and the right end of the outer box are on the work area.
    EXPECT_GE(got.y - c.frame.top, c.area.y);
    EXPECT_LE(got.x + got.w + c.frame.right, c.area.x + c.area.w);
  }
}
