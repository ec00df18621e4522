/*
 * Computes answers about controls, fonts and hatch fills from the values passed in, and keeps
 * nothing between calls. TabOrder selects by HasWidget and sorts by TakesFocus, so a widget that
 * takes no focus is still listed. For a hatch fill, HatchPattern builds an 8 by 8 bit mask and
 * OnHatchTile maps a device pixel back onto it.
 */
#include "platform/window_rules.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "platform/geometry.h"

namespace forms {

bool HasWidget(const Control& c) {
  return c.kind == Control::Kind::CommandButton || c.kind == Control::Kind::TextBox;
}

bool TakesFocus(const Control& c) { return c.TabIndex >= 0; }

std::vector<Control*> TabOrder(const Form& f) {
  std::vector<Control*> widgets;
  for (Control* c : f.Controls())
    if (HasWidget(*c)) widgets.push_back(c);
  std::stable_sort(widgets.begin(), widgets.end(), [](const Control* a, const Control* b) {
    // INT_MAX sorts a negative TabIndex last: 2, -1, 0 come out as 0, 2, -1. The sort must be
    // stable to keep equal keys in order of declaration.
    auto key = [](const Control* c) { return TakesFocus(*c) ? c->TabIndex : INT_MAX; };
    return key(a) < key(b);
  });
  return widgets;
}

bool CoversClient(const Control& c) { return WidgetBox(c) == ClientSize(c.Parent); }

Edit FilterEdit(std::u16string_view accepted, std::u16string_view proposed, std::size_t cursor, const TextBox& box) {
  // A negative MaxLength is raised to 0 first, since the cast to size_t would make it a huge
  // limit.
  Edit edit{text::FitEdit(accepted, proposed, cursor, static_cast<std::size_t>(std::max(box.MaxLength, 0))), false, {}};
  if (text::HasUnpairedSurrogate(edit.shown.text)) return edit;
  edit.typed = text::ToUtf8(edit.shown.text);
  edit.deliver = edit.typed != box.Text;
  if (!edit.deliver) edit.typed.clear();
  return edit;
}

ResolvedFont ResolveFont(const Font& f) {
  const bool system = f.Name == "System";
  // A font without a name gets the dialog size even if its Points says 12.
  const double points = f.Name.empty() || f.Points <= 0 ? kDialogFontPoints : f.Points;
  return {system ? ResolvedFont::Face::System : f.Name.empty() ? ResolvedFont::Face::Dialog : ResolvedFont::Face::Named,
          PointsToPixels(points) * (system ? kSystemFaceScale : 1.0), f.Weight >= 700 ? 700 : 400};
}

bool IsHatch(int fill_style) { return fill_style >= Shape::kHorizontalLine && fill_style <= Shape::kDiagonalCross; }

HatchMask HatchPattern(int fill_style) {
  using S = Shape;
  const bool horizontal = fill_style == S::kHorizontalLine || fill_style == S::kCross;
  const bool vertical = fill_style == S::kVerticalLine || fill_style == S::kCross;
  const bool down = fill_style == S::kDownwardDiagonal || fill_style == S::kDiagonalCross;
  const bool up = fill_style == S::kUpwardDiagonal || fill_style == S::kDiagonalCross;
  HatchMask mask{};
  for (int y = 0; y < kHatchPitch; ++y)
    for (int x = 0; x < kHatchPitch; ++x) {
      // Row 0 of a diagonal cross, for example, gets bits 0 and 7, which is 0x81.
      const bool on = (horizontal && y == 0) || (vertical && x == 0) || (down && y == x) ||
                      (up && x + y + 1 == kHatchPitch);
      if (on) mask[static_cast<std::size_t>(y)] |= static_cast<std::uint8_t>(1u << x);
    }
  return mask;
}

// Rounds to the nearest whole pixel, halves down, and never below 1: ratio 1.5 gives 12.
int HatchTileSize(double ratio) { return std::max(1, static_cast<int>(std::ceil(kHatchPitch * ratio - 0.5))); }

// At size 12, device pixels 0, 1, 2 and 3 fall in logical pixels 0, 1, 1 and 2. The size is a
// divisor, so it must not be 0.
bool OnHatchTile(const HatchMask& mask, int size, int x, int y) {
  // The logical pixel of the tile's own scale that holds the centre.
  auto logical = [size](int device) { return (2 * device + 1) * kHatchPitch / (2 * size); };
  return OnHatch(mask, logical(x), logical(y));
}

}  // namespace forms
