// The rules of the windows' controls that every runtime with windows keeps:
// tab order, the control that covers the client area, the edit filter of a
// text box, the fonts and the hatch patterns.
#include "platform/window_rules.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/geometry.h"

namespace {

namespace text = forms::text;

// Buttons and text boxes declared out of tab order, two of them taking no
// focus, two sharing a TabIndex; a shape and a label between them.
struct Tabs : forms::Form {
  explicit Tabs(forms::Runtime& rt)
      : Form(rt, {.Name = "tabs", .Caption = "Tabs", .ClientWidth = 3000, .ClientHeight = 1500}),
        Whole(*this, "Whole", {0, 0, 3000, 1500}, "Whole", {}),
        Second(*this, "Second", {120, 120, 600, 300}, "", 5),
        Frame(*this, "Frame", forms::Shape::Figure::Rectangle, {0, 0, 3000, 1500}, forms::Shape::kTransparent),
        First(*this, "First", {120, 600, 600, 300}, "First", {}),
        Note(*this, "Note", {120, 900, 600, 300}, "Note", forms::Label::Align::Left, {}, forms::kBlack, false),
        AlsoSecond(*this, "AlsoSecond", {900, 120, 600, 300}, "Also", {}),
        Unfocused(*this, "Unfocused", {900, 600, 600, 300}, "", 5),
        Almost(*this, "Almost", {0, 0, 3000, 1485}, "Almost", {}) {
    Second.TabIndex = 1;
    First.TabIndex = 0;
    AlsoSecond.TabIndex = 1;
  }
  forms::CommandButton Whole;  // covers the client area; takes no focus
  forms::TextBox Second;
  forms::Shape Frame;
  forms::CommandButton First;
  forms::Label Note;
  forms::CommandButton AlsoSecond;
  forms::TextBox Unfocused;
  forms::CommandButton Almost;  // a pixel short of the bottom
};

std::vector<std::string> Names(const std::vector<forms::Control*>& controls) {
  std::vector<std::string> names;
  for (const forms::Control* c : controls) names.push_back(c->Name);
  return names;
}

TEST(WindowRules, TabOrderIsByTabIndexThoseWithoutFocusLastDeclarationOrderAmongEquals) {
  forms::NullRuntime rt;
  Tabs f(rt);
  EXPECT_EQ(Names(forms::TabOrder(f)),
            (std::vector<std::string>{"First", "Second", "AlsoSecond", "Whole", "Unfocused", "Almost"}));
  EXPECT_TRUE(forms::TakesFocus(f.First));
  EXPECT_FALSE(forms::TakesFocus(f.Whole));
  EXPECT_FALSE(forms::HasWidget(f.Frame));
  EXPECT_FALSE(forms::HasWidget(f.Note));
}

TEST(WindowRules, OnlyAControlOfTheClientAreasWholeBoxCoversIt) {
  forms::NullRuntime rt;
  Tabs f(rt);
  EXPECT_TRUE(forms::CoversClient(f.Whole));
  EXPECT_FALSE(forms::CoversClient(f.Almost));
  EXPECT_FALSE(forms::CoversClient(f.First));
  // Moved off the origin, it covers the client area no more.
  f.Whole.Left = 15;
  EXPECT_FALSE(forms::CoversClient(f.Whole));
}

// The edit filter on a box of 5 characters: what the edit control holds
// afterwards, and whether and what the form is told.
// What the filter gives, made by a function: written as nested braces inside
// the table, GCC 12 at -O3 takes its strings for uninitialized when the table
// is destroyed (-Wmaybe-uninitialized, a false positive).
forms::Edit Want(std::u16string shown, std::size_t cursor, bool deliver, std::string typed) {
  return {{std::move(shown), cursor}, deliver, std::move(typed)};
}

TEST(WindowRules, AnEditIsFittedAndTheFormToldOfItOnlyWhenItIsWholeAndNew) {
  const std::u16string grin = u"\U0001F600", high = u"\xD83D";
  struct Case {
    const char* what;
    std::string box_text;  // what the form's box holds
    std::u16string accepted, proposed;
    std::size_t cursor;
    forms::Edit want;
  };
  const std::vector<Case> cases = {
      {"a key typed", "abc", u"abc", u"abcd", 4, Want(u"abcd", 4, true, "abcd")},
      {"a paste cut to the limit", "abc", u"abc", u"abXYZc", 5, Want(u"abXYc", 4, true, "abXYc")},
      {"a key into a full box", "abcde", u"abcde", u"abcdef", 6, Want(u"abcde", 5, false, "")},
      {"a pair typed", "abc", u"abc", u"abc" + grin, 5, Want(u"abc" + grin, 5, true, "abc\xF0\x9F\x98\x80")},
      {"half a pair, its other half on the way", "abc", u"abc", u"abc" + high, 4, Want(u"abc" + high, 4, false, "")},
      {"half a pair into a full box", "abcde", u"abcde", u"abcde" + high, 6, Want(u"abcde", 5, false, "")},
      {"the control set from the form", "xyz", u"abc", u"xyz", 3, Want(u"xyz", 3, false, "")},
      {"everything deleted", "abc", u"abc", u"", 0, Want(u"", 0, true, "")},
  };
  forms::NullRuntime rt;
  Tabs f(rt);
  for (const Case& c : cases) {
    f.Second.Text = c.box_text;
    EXPECT_EQ(forms::FilterEdit(c.accepted, c.proposed, c.cursor, f.Second), c.want) << c.what;
  }
}

TEST(WindowRules, AFontResolvesToItsFaceSizeAndWeight) {
  using Face = forms::ResolvedFont::Face;
  struct Case {
    forms::Font font;
    forms::ResolvedFont want;
  };
  const std::vector<Case> cases = {
      // "System" 19.5 pt: 26 pixels, drawn at 0.77 of them.
      {{"System", 19.5, 700}, {Face::System, 26 * 0.77, 700}},
      {{"System", 12, 400}, {Face::System, 16 * 0.77, 400}},
      // The standard dialog font is 8 points whatever its size says.
      {{}, {Face::Dialog, 8 * 4.0 / 3, 400}},
      {{"", 12, 700}, {Face::Dialog, 8 * 4.0 / 3, 700}},
      // A named face keeps its size, or takes the dialog font's without one.
      {{"Arial", 12, 400}, {Face::Named, 16, 400}},
      {{"Arial", 0, 400}, {Face::Named, 8 * 4.0 / 3, 400}},
      {{"System", -3, 400}, {Face::System, 8 * 4.0 / 3 * 0.77, 400}},
      // Bold from 700 up.
      {{"Arial", 9, 699}, {Face::Named, 12, 400}},
      {{"Arial", 9, 900}, {Face::Named, 12, 700}},
  };
  for (const Case& c : cases) {
    const forms::ResolvedFont got = forms::ResolveFont(c.font);
    EXPECT_EQ(got.face, c.want.face) << c.font.Name << " " << c.font.Points;
    EXPECT_DOUBLE_EQ(got.pixels, c.want.pixels) << c.font.Name << " " << c.font.Points;
    EXPECT_EQ(got.weight, c.want.weight) << c.font.Name << " " << c.font.Weight;
  }
}

// Each style's 8 x 8 pattern, row by row, bit x for column x.
TEST(WindowRules, EachHatchStyleHasItsPattern) {
  using S = forms::Shape;
  struct Case {
    int style;
    forms::HatchMask want;
  };
  const std::vector<Case> cases = {
      {S::kSolid, {}},
      {S::kTransparent, {}},
      {S::kHorizontalLine, {0xFF, 0, 0, 0, 0, 0, 0, 0}},
      {S::kVerticalLine, {0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01}},
      {S::kUpwardDiagonal, {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01}},
      {S::kDownwardDiagonal, {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80}},
      {S::kCross, {0xFF, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01}},
      {S::kDiagonalCross, {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81}},
      {8, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(forms::HatchPattern(c.style), c.want) << "FillStyle " << c.style;
    EXPECT_EQ(forms::IsHatch(c.style), c.style >= S::kHorizontalLine && c.style <= S::kDiagonalCross) << c.style;
  }
}

// The lattice is fixed to the client area: a pixel is on a line as its
// coordinates modulo the pitch are.
TEST(WindowRules, AHatchRepeatsEveryPitchFromTheClientAreasOrigin) {
  const forms::HatchMask cross = forms::HatchPattern(forms::Shape::kDiagonalCross);
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 40; ++x)
      ASSERT_EQ(forms::OnHatch(cross, x, y), (y - x) % 8 == 0 || (x + y + 1) % 8 == 0) << x << "," << y;
}

// A tile in device pixels gives a logical pixel the device pixels whose
// centres lie in it.
TEST(WindowRules, AHatchTileInDevicePixelsTakesThePixelsWhoseCentresLieInALogicalOne) {
  struct Case {
    double ratio;
    int size;
  };
  const forms::HatchMask cross = forms::HatchPattern(forms::Shape::kCross);
  for (const Case& c : std::vector<Case>{{1, 8}, {1.25, 10}, {1.5, 12}, {1.75, 14}, {2, 16}, {3, 24}}) {
    ASSERT_EQ(forms::HatchTileSize(c.ratio), c.size) << c.ratio;
    for (int y = 0; y < c.size; ++y)
      for (int x = 0; x < c.size; ++x) {
        auto logical = [&c](int device) { return static_cast<int>(std::floor((device + 0.5) / c.ratio)); };
        ASSERT_EQ(forms::OnHatchTile(cross, c.size, x, y), forms::OnHatch(cross, logical(x), logical(y)))
            << "ratio " << c.ratio << ", device pixel " << x << "," << y;
      }
  }
  // At 1.5, the line at logical 0 takes device pixel 0 alone, the next
  // logical pixel's centre-holding pixels 1 and 2.
  EXPECT_TRUE(forms::OnHatchTile(cross, 12, 5, 0));
  EXPECT_FALSE(forms::OnHatchTile(cross, 12, 5, 1));
}

}  // namespace
