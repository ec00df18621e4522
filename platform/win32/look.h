// How the forms' declarations become pixels on Windows: the scale of a
// window's monitor, the fonts, and the painting of shapes and labels.
#pragma once

#include <windows.h>

#include <map>
#include <tuple>

#include "platform/forms.h"
#include "platform/geometry.h"

namespace win32rt {

inline constexpr UINT kBaseDpi = 96;  // where a logical pixel is a device pixel

// Device pixels a logical pixel takes on a monitor of `dpi`.
inline double Scale(UINT dpi) { return static_cast<double>(dpi) / kBaseDpi; }
int ToDevice(int logical_px, UINT dpi);

// The device pixels whose centres lie inside a box of logical pixels: what a
// rectangle of that box covers, edges included.
RECT DevicePixels(const forms::PixelRect& box, double scale);

// The device pixels that a box of logical pixels meets, wholly or in part:
// all that the painting of a control in that box may touch (the edges of an
// antialiased oval included).
RECT TouchedPixels(const forms::PixelRect& box, double scale);

inline forms::IntRect ToIntRect(const RECT& r) {
  return {static_cast<int>(r.left), static_cast<int>(r.top), static_cast<int>(r.right - r.left),
          static_cast<int>(r.bottom - r.top)};
}

// The face that stands in for the forms' "System" font, and the face of the
// standard dialog font (a name every Windows and Wine resolves to the
// system's dialog face).
inline constexpr const wchar_t* kSystemFace = L"Tahoma";
inline constexpr const wchar_t* kDialogFace = L"MS Shell Dlg 2";

// The fonts of the forms at the sizes of one monitor, made once each.
class FontCache {
 public:
  FontCache() = default;
  ~FontCache();
  FontCache(const FontCache&) = delete;
  FontCache& operator=(const FontCache&) = delete;
  HFONT Get(const forms::Font& f, UINT dpi);

 private:
  std::map<std::tuple<std::string, double, int, UINT>, HFONT> fonts_;
};

// A picture for PaintControls to paint into: a 32-bit top-down DIB section of
// `width` x `height` device pixels, or nullptr.
HBITMAP CreatePicture(int width, int height);

// Paints a form's shapes and labels, back to front, into `dc` at the scale
// of `dpi`: those whose painted pixels meet `dirty` (device pixels). The
// bitmap selected into `dc` is a picture of CreatePicture's: the ovals are
// written into its pixels.
void PaintControls(HDC dc, const forms::Form& form, UINT dpi, const RECT& dirty, FontCache& fonts);

inline COLORREF ToColorRef(forms::Rgb c) { return RGB(c.r, c.g, c.b); }

}  // namespace win32rt
