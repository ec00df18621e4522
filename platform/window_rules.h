// The rules of a window's controls that every runtime with windows keeps
// alike, written on the contract's types: the order in which the focus goes
// through the buttons and text boxes, the control that covers the client
// area, what an edit of a text box comes to, how a font resolves, and the
// hatch patterns of the shapes' fills.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/forms.h"
#include "platform/text_limit.h"

namespace forms {

// --- widgets ----------------------------------------------------------------

// Whether a runtime gives the control a widget of the window system's own
// (a command button or a text box); shapes and labels are painted.
bool HasWidget(const Control& c);
bool TakesFocus(const Control& c);  // TabIndex 0 or more

// The form's buttons and text boxes in tab order: by TabIndex, those that
// take no focus last, and in the order of declaration among equals. The
// window systems order the focus by the order the widgets are made in, so a
// runtime makes them in this one.
std::vector<Control*> TabOrder(const Form& f);

// Whether the widget of `c` covers the form's whole client area by design
// (the pause window's button). It keeps covering the client area as the
// window has it, should that be larger than asked, as some window managers
// make it for a minimum size.
bool CoversClient(const Control& c);

// --- text boxes -------------------------------------------------------------

// What an edit of a text box's edit control comes to. `accepted` is what the
// control held after the last edit, `proposed` what it holds now, with the
// cursor at `cursor` (UTF-16 units).
struct Edit {
  text::Fitted shown;  // what the control holds: the edit fitted to MaxLength
  bool deliver;        // whether the form is told of it
  std::string typed;   // what it is told, UTF-8
  friend bool operator==(const Edit&, const Edit&) = default;
};
// The form is not told while half of a character beyond the Basic
// Multilingual Plane waits for its other half (an input method still at
// work), nor of a text that the box holds already (the control set from the
// form).
Edit FilterEdit(std::u16string_view accepted, std::u16string_view proposed, std::size_t cursor, const TextBox& box);

// --- fonts ------------------------------------------------------------------

// A form's font as the runtimes draw it: which face, and its em height.
struct ResolvedFont {
  // The face that stands in for "System", the standard dialog face (a font
  // without a name), or the face the font names.
  enum class Face { System, Dialog, Named } face;
  double pixels;  // em height, logical pixels (not rounded)
  int weight;     // 400 normal, 700 bold
  friend bool operator==(const ResolvedFont&, const ResolvedFont&) = default;
};

// The standard dialog font's size, and the size of a named font given none.
inline constexpr double kDialogFontPoints = 8;
// "System" was a raster face of one size, a good deal narrower than the bold
// sans-serif faces that stand in for it drawn at its nominal 19.5 points (26
// pixels); at this fraction of it they fit the button and score-bar texts of
// the forms into their boxes.
inline constexpr double kSystemFaceScale = 0.77;

ResolvedFont ResolveFont(const Font& f);

// --- hatch patterns ---------------------------------------------------------

// The hatch patterns are one-pixel lines on a lattice fixed to the client
// area's origin, so that neighbouring shapes continue each other's pattern.
inline constexpr int kHatchPitch = 8;  // logical pixels
// Row y of the pattern: bit x set where (x, y) of the client area, each
// taken modulo the pitch, is a pixel of a line.
using HatchMask = std::array<std::uint8_t, kHatchPitch>;

// Whether `fill_style` is one of the hatch patterns (FillStyle 2 to 7).
bool IsHatch(int fill_style);
// The pattern of a hatch style; no pixel for any other style.
//   horizontal: y = 0          vertical: x = 0
//   downward ("\"): y - x = 0  upward ("/"): x + y + 1 = 0 (modulo the pitch)
//   cross: horizontal and vertical; diagonal cross: downward and upward
HatchMask HatchPattern(int fill_style);
// Whether (x, y) of the client area (logical pixels, 0 or more) is a pixel
// of a line.
inline bool OnHatch(const HatchMask& mask, int x, int y) {
  return (mask[static_cast<std::size_t>(y % kHatchPitch)] >> (x % kHatchPitch) & 1) != 0;
}

// A tile of the pattern in device pixels, at `ratio` device pixels a logical
// pixel: its side (one pitch), and whether its device pixel (x, y) is a
// line's. A logical pixel takes the device pixels whose centres lie in it.
int HatchTileSize(double ratio);
bool OnHatchTile(const HatchMask& mask, int size, int x, int y);

}  // namespace forms
