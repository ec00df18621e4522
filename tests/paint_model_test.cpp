// What a runtime paints of a form, in which order, and what it paints again.
#include "platform/paint_model.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

// Three shapes, two labels, a button and a text box over one another.
struct Scene : forms::Form {
  // At 15 twips to the pixel the client area is 200 by 200 pixels, and the Ball covers 10 to 30
  // both ways.
  explicit Scene(forms::Runtime& rt)
      : Form(rt, {.Name = "scene", .Caption = "Scene", .ClientWidth = 3000, .ClientHeight = 3000}),
        Back(*this, "Back", forms::Shape::Figure::Rectangle, {0, 0, 3000, 3000}, forms::Shape::kSolid),
        Caption(*this, "Caption", {150, 150, 1500, 300}, "Hello", forms::Label::Align::Left, {}, forms::kBlack,
                false),
        Ball(*this, "Ball", forms::Shape::Figure::Oval, {150, 150, 300, 300}, forms::Shape::kSolid),
        Go(*this, "Go", {1500, 1500, 600, 300}, "Go", {}),
        Name(*this, "Name", {1500, 2100, 600, 300}, "", 20),
        Note(*this, "Note", {1500, 1500, 600, 300}, "Note", forms::Label::Align::Left, {}, forms::kBlack, false),
        Brick(*this, "Brick", forms::Shape::Figure::Rectangle, {1500, 0, 600, 300}, forms::Shape::kTransparent) {
    // A higher ZOrder lies further back: Back at 3 is painted first and Ball at 0 last, over
    // everything else.
    Back.ZOrder = 3;
    Caption.ZOrder = 1;
    Ball.ZOrder = 0;
    Note.ZOrder = 1;   // as Caption's: the order of declaration decides
    Brick.ZOrder = 2;
  }
  // C++ constructs members in the order they are declared here, whatever the initializer list
  // says. Moving one changes which of two equal ZOrders is in front and the order in which the
  // tracker reports changes.
  forms::Shape Back;
  forms::Label Caption;
  forms::Shape Ball;
  forms::CommandButton Go;
  forms::TextBox Name;
  forms::Label Note;
  forms::Shape Brick;
};

std::vector<std::string> Names(const std::vector<const forms::Control*>& controls) {
  std::vector<std::string> names;
  for (const forms::Control* c : controls) names.push_back(c->Name);
  return names;
}

}  // namespace

TEST(PaintModel, ShapesAndLabelsArePaintedBackToFrontAndOnlyVisibleShapes) {
  forms::NullRuntime rt;
  Scene s(rt);
  // Caption and Note tie at 1, so the earlier declared Caption is painted first and Note would
  // cover it. Go and Name are absent because buttons and text boxes are not part of the painting.
  EXPECT_EQ(Names(forms::PaintOrder(s)), (std::vector<std::string>{"Back", "Brick", "Caption", "Note", "Ball"}));
  s.Brick.Visible = vb::False;
  EXPECT_EQ(Names(forms::PaintOrder(s)), (std::vector<std::string>{"Back", "Caption", "Note", "Ball"}));
}

TEST(PaintModel, PaintedAtFindsTheFrontmostPaintedControlUnderAPoint) {
  forms::NullRuntime rt;
  Scene s(rt);
  // Boxes include their edges: the Ball ends at pixel 30, so x = 30 still hits it while 30.01
  // falls through to Caption. The test is against the box and not the drawn figure, since the
  // point 30, 30 lies in a corner the oval does not fill.
  struct Case {
    double x, y;  // pixels
    const char* frontmost;  // nullptr: none
  } cases[] = {
      {15, 15, "Ball"},       // Ball over Caption over Back
      {30, 30, "Ball"},       // the far corner of the Ball's box, on its edge
      {30.01, 15, "Caption"},
      {110, 15, "Caption"},   // the right edge of Caption's box, in front of Brick
      {110.5, 25, "Back"},
      {120, 110, "Note"},     // under the button: buttons are not painted
      {120, 150, "Back"},     // on the text box
      {120, 10, "Brick"},     // a transparent shape is still there
      {200, 200, "Back"},     // the bottom right corner
      {200.5, 100, nullptr},  // outside the window
      {-0.5, 100, nullptr},
  };
  for (const Case& c : cases) {
    const forms::Control* got = forms::PaintedAt(s, c.x, c.y);
    // A null result becomes "none" before the comparison, so a miss can be compared and printed
    // like a name.
    EXPECT_EQ(got == nullptr ? "none" : got->Name, c.frontmost == nullptr ? "none" : c.frontmost)
        << c.x << ", " << c.y;
  }
  // With the Ball hidden, the same point that found it above must yield Caption, the next one
  // back.
  s.Ball.Visible = vb::False;
  EXPECT_EQ(forms::PaintedAt(s, 15, 15), &s.Caption) << "a hidden shape is not under the point";
}

TEST(PaintModel, TheTrackerNamesTheOldAndNewBoxOfEachPaintedControlThatChanged) {
  forms::NullRuntime rt;
  Scene s(rt);
  // The boxes before any change, in pixels: 150 / 15 = 10, 300 / 15 = 20 and 1500 / 15 = 100.
  const forms::PixelRect ball{10, 10, 20, 20}, caption{10, 10, 100, 20};
  struct Case {
    std::string what;
    std::function<void(Scene&)> change;
    // Each changed control adds two boxes, the old one and then the new. A change that leaves the
    // box in place, such as a new fill, therefore lists the same box twice, while moving the Ball
    // to 450 twips gives x = 10 and then x = 30.
    std::vector<forms::PixelRect> damage;
  } cases[] = {
      {"nothing", [](Scene&) {}, {}},
      {"a shape moved", [](Scene& s) { s.Ball.Left = 450; }, {ball, {30, 10, 20, 20}}},
      {"a shape grew", [](Scene& s) { s.Ball.Height = 600; }, {ball, {10, 10, 20, 40}}},
      {"a shape hidden", [](Scene& s) { s.Ball.Visible = vb::False; }, {ball, ball}},
      {"a shape's fill", [](Scene& s) { s.Ball.FillStyle = forms::Shape::kCross; }, {ball, ball}},
      {"a label's caption", [](Scene& s) { s.Caption.Caption = "Bye"; }, {caption, caption}},
      {"a label and a shape, in the order of declaration",
       [](Scene& s) {
         // The Ball is changed first, yet Caption's pair is expected first: the report follows
         // declaration, not the order of the writes.
         s.Ball.Top = 0;
         s.Caption.Caption = "";
       },
       {caption, caption, ball, {10, 0, 20, 20}}},
      {"a value written back as it was", [](Scene& s) { s.Ball.Left = 150; }, {}},
      {"a button and a text box moved", [](Scene& s) { s.Go.Left = 0, s.Name.Top = 0, s.Name.Text = "x"; }, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // All cases share one Scene, so the previous case's change is undone here; otherwise the old
    // boxes would no longer be the ball and caption above.
    for (forms::Control* control : s.Controls()) control->Reset();
    forms::RepaintTracker tracker;
    // A fresh tracker has nothing to compare with, so it asks for a full repaint and lists no
    // boxes. This call also records the state that the next one is measured against.
    const forms::RepaintTracker::Damage first = tracker.Changed(s);
    EXPECT_TRUE(first.everything);
    EXPECT_TRUE(first.rects.empty());
    c.change(s);
    const forms::RepaintTracker::Damage then = tracker.Changed(s);
    EXPECT_FALSE(then.everything);
    EXPECT_EQ(then.rects, c.damage);
    // The call before took the changed state as its new baseline, so nothing differs now.
    EXPECT_TRUE(tracker.Changed(s).rects.empty()) << "each change is told once";
    // Forgetting the baseline makes the next call behave like the first one again.
    tracker.Reset();
    EXPECT_TRUE(tracker.Changed(s).everything);
  }
}

TEST(PaintModel, TheFirstCallOnAFormWithoutControlsRepaintsEverything) {
  forms::NullRuntime rt;
  // With no controls, the remembered state is as empty as that of a new tracker. The first call
  // must still be told apart from the later ones, or the window would never get its initial paint
  // or would be repainted in full each time.
  forms::Form empty(rt, {.Name = "empty", .Caption = "", .ClientWidth = 300, .ClientHeight = 300});
  forms::RepaintTracker tracker;
  EXPECT_TRUE(tracker.Changed(empty).everything);
  EXPECT_FALSE(tracker.Changed(empty).everything);
}
