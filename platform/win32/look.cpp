#include "platform/win32/look.h"

// GDI+'s headers use the min and max of windows.h.
#include <algorithm>
using std::max;
using std::min;
#include <gdiplus.h>

#include <array>
#include <cmath>

#include "platform/paint_model.h"
#include "platform/win32/wide.h"

namespace win32rt {

int ToDevice(int logical_px, UINT dpi) { return MulDiv(logical_px, static_cast<int>(dpi), kBaseDpi); }

RECT DevicePixels(const forms::PixelRect& box, double scale) {
  // Pixel i covers [i, i + 1); it is inside when its centre i + 1/2 is.
  auto first = [scale](double v) { return static_cast<LONG>(std::ceil(v * scale - 0.5)); };
  return {first(box.x), first(box.y), first(box.x + box.w), first(box.y + box.h)};
}

FontCache::~FontCache() {
  for (auto& [key, font] : fonts_) DeleteObject(font);
}

HFONT FontCache::Get(const forms::Font& f, UINT dpi) {
  const auto key = std::make_tuple(f.Name, f.Points, f.Weight, dpi);
  if (const auto it = fonts_.find(key); it != fonts_.end()) return it->second;
  const bool system = f.Name == "System";
  const double points = f.Name.empty() || f.Points <= 0 ? kDialogFontPoints : f.Points;
  const double pixels = points * forms::kTwipsPerPoint / forms::kTwipsPerPixel * (system ? kSystemFaceScale : 1.0);
  const std::wstring face = system ? kSystemFace : f.Name.empty() ? kDialogFace : Wide(f.Name);
  LOGFONTW lf{};
  // A negative height is the em height, as a point size gives it.
  lf.lfHeight = -std::max(1L, std::lround(pixels * Scale(dpi)));
  lf.lfWeight = f.Weight >= 700 ? FW_BOLD : FW_NORMAL;
  lf.lfCharSet = DEFAULT_CHARSET;
  lf.lfOutPrecision = OUT_TT_PRECIS;
  lf.lfQuality = CLEARTYPE_QUALITY;
  lf.lfPitchAndFamily = VARIABLE_PITCH | FF_SWISS;
  face.copy(lf.lfFaceName, LF_FACESIZE - 1);
  HFONT font = CreateFontIndirectW(&lf);
  fonts_.emplace(key, font);
  return font;
}

OvalPainter::OvalPainter() {
  Gdiplus::GdiplusStartupInput input;
  Gdiplus::GdiplusStartup(&token_, &input, nullptr);
}

OvalPainter::~OvalPainter() { Gdiplus::GdiplusShutdown(token_); }

namespace {

// --- hatch fills ------------------------------------------------------------------------
// One-pixel lines on a lattice fixed to the window's origin, so that
// neighbouring shapes continue each other's pattern:
//   down ("\"): pixels with (y - x) a multiple of the pitch
//   up ("/"):   pixels with (x + y + 1) a multiple of the pitch
// A hatch is laid on in two passes of 8 x 8 pattern brushes: the lines are
// cleared to black (AND with a pattern that is white elsewhere), then
// coloured (OR with one that is black elsewhere); the pixels between the
// lines keep what lies under the shape.

constexpr DWORD kAndPattern = 0x00A000C9;  // dest AND pattern
constexpr DWORD kOrPattern = 0x00FA0089;   // dest OR pattern

bool OnHatchLine(int style, int x, int y) {
  using S = forms::Shape;
  const int p = kHatchPitchPx;
  const bool down = (y - x) % p == 0, up = (x + y + 1) % p == 0;
  const bool horizontal = y % p == 0, vertical = x % p == 0;
  switch (style) {
    case S::kHorizontalLine: return horizontal;
    case S::kVerticalLine: return vertical;
    case S::kUpwardDiagonal: return up;
    case S::kDownwardDiagonal: return down;
    case S::kCross: return horizontal || vertical;
    case S::kDiagonalCross: return up || down;
    default: return false;
  }
}

HBRUSH PatternBrush(int style, COLORREF line, COLORREF elsewhere) {
  struct Dib {
    BITMAPINFOHEADER header;
    std::array<DWORD, kHatchPitchPx * kHatchPitchPx> pixels;
  } dib{};
  dib.header.biSize = sizeof dib.header;
  dib.header.biWidth = kHatchPitchPx;
  dib.header.biHeight = -kHatchPitchPx;  // top-down
  dib.header.biPlanes = 1;
  dib.header.biBitCount = 32;
  dib.header.biCompression = BI_RGB;
  auto pixel = [](COLORREF c) { return static_cast<DWORD>(GetRValue(c)) << 16 | GetGValue(c) << 8 | GetBValue(c); };
  for (int y = 0; y < kHatchPitchPx; ++y)
    for (int x = 0; x < kHatchPitchPx; ++x)
      dib.pixels[static_cast<std::size_t>(y * kHatchPitchPx + x)] = pixel(OnHatchLine(style, x, y) ? line : elsewhere);
  return CreateDIBPatternBrushPt(&dib, DIB_RGB_COLORS);
}

// The two brushes of each hatch style and colour, made once each.
struct HatchBrushes {
  HBRUSH clear, colour;
};
const HatchBrushes& Hatch(int style, forms::Rgb colour) {
  struct Kept {
    std::map<std::pair<int, COLORREF>, HatchBrushes> brushes;
    ~Kept() {
      for (auto& [key, b] : brushes) DeleteObject(b.clear), DeleteObject(b.colour);
    }
  };
  static Kept kept;
  const COLORREF c = ToColorRef(colour);
  auto [it, fresh] = kept.brushes.try_emplace({style, c});
  if (fresh) it->second = {PatternBrush(style, RGB(0, 0, 0), RGB(255, 255, 255)), PatternBrush(style, c, RGB(0, 0, 0))};
  return it->second;
}

void FillHatch(HDC dc, const RECT& r, int style, forms::Rgb colour) {
  const HatchBrushes& b = Hatch(style, colour);
  const HGDIOBJ old = SelectObject(dc, b.clear);
  PatBlt(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, kAndPattern);
  SelectObject(dc, b.colour);
  PatBlt(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, kOrPattern);
  SelectObject(dc, old);
}

bool IsHatch(int style) { return style >= forms::Shape::kHorizontalLine && style <= forms::Shape::kDiagonalCross; }

void FillSolid(HDC dc, const RECT& r, forms::Rgb colour) {
  SetDCBrushColor(dc, ToColorRef(colour));
  FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(DC_BRUSH)));
}

// --- shapes -----------------------------------------------------------------------------

// A rectangle's fill and its one-pixel outline just inside the box, in whole
// pixels at any scale.
void PaintRectangle(HDC dc, const forms::Shape& s, const RECT& r) {
  const int style = s.FillStyle.value();
  if (style == forms::Shape::kSolid) FillSolid(dc, r, s.FillColor);
  else if (IsHatch(style)) FillHatch(dc, r, style, s.FillColor);
  SetDCBrushColor(dc, ToColorRef(s.BorderColor));
  FrameRect(dc, &r, static_cast<HBRUSH>(GetStockObject(DC_BRUSH)));
}

Gdiplus::Color ToGdiplus(forms::Rgb c) { return Gdiplus::Color(255, c.r, c.g, c.b); }

// An oval, antialiased: the fill, and the outline as the ring between the
// oval of the box and that of the box a pixel inside it. A hatch is laid on
// sharp, clipped to the oval's pixels, before GDI+ takes the DC.
void PaintOval(HDC dc, const forms::Shape& s, const forms::PixelRect& box, double scale) {
  const int style = s.FillStyle.value();
  if (IsHatch(style)) {
    const RECT r = DevicePixels(box, scale);
    HRGN oval = CreateEllipticRgn(r.left, r.top, r.right + 1, r.bottom + 1);
    SelectClipRgn(dc, oval);
    FillHatch(dc, r, style, s.FillColor);
    SelectClipRgn(dc, nullptr);
    DeleteObject(oval);
  }
  Gdiplus::Graphics g(dc);
  g.SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
  g.SetPixelOffsetMode(Gdiplus::PixelOffsetModeHalf);
  const Gdiplus::RectF outer(static_cast<Gdiplus::REAL>(box.x * scale), static_cast<Gdiplus::REAL>(box.y * scale),
                             static_cast<Gdiplus::REAL>(box.w * scale), static_cast<Gdiplus::REAL>(box.h * scale));
  if (style == forms::Shape::kSolid) {
    Gdiplus::SolidBrush fill(ToGdiplus(s.FillColor));
    g.FillEllipse(&fill, outer);
  }
  Gdiplus::GraphicsPath ring(Gdiplus::FillModeAlternate);
  ring.AddEllipse(outer);
  const auto inset = static_cast<Gdiplus::REAL>(scale);
  if (outer.Width > 2 * inset && outer.Height > 2 * inset)
    ring.AddEllipse(outer.X + inset, outer.Y + inset, outer.Width - 2 * inset, outer.Height - 2 * inset);
  Gdiplus::SolidBrush border(ToGdiplus(s.BorderColor));
  g.FillPath(&border, &ring);
}

// --- labels -----------------------------------------------------------------------------

void PaintLabel(HDC dc, const forms::Label& l, const RECT& r, UINT dpi, FontCache& fonts) {
  if (l.Opaque) FillSolid(dc, r, l.BackColor);
  const HGDIOBJ old = SelectObject(dc, fonts.Get(l.Font, dpi));
  SetTextColor(dc, ToColorRef(l.ForeColor));
  SetBkMode(dc, TRANSPARENT);
  RECT box = r;
  const std::wstring text = Wide(l.Caption);
  const UINT align = l.Alignment == forms::Label::Align::Center ? DT_CENTER : DT_LEFT;
  DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &box, align | DT_TOP | DT_WORDBREAK | DT_NOPREFIX);
  SelectObject(dc, old);
}

bool Meets(const RECT& a, const RECT& b) {
  RECT both;
  return IntersectRect(&both, &a, &b) != FALSE;
}

}  // namespace

void PaintControls(HDC dc, const forms::Form& form, UINT dpi, const RECT& dirty, FontCache& fonts) {
  const double scale = Scale(dpi);
  for (const forms::Control* c : forms::PaintOrder(form)) {
    const forms::PixelRect box = forms::PixelBox(*c);
    if (!(box.w > 0 && box.h > 0)) continue;
    const RECT r = DevicePixels(box, scale);
    // An oval's antialiased edge may touch the pixel beside its box.
    const RECT touched{r.left - 1, r.top - 1, r.right + 1, r.bottom + 1};
    if (!Meets(touched, dirty)) continue;
    if (c->kind == forms::Control::Kind::Label) {
      PaintLabel(dc, static_cast<const forms::Label&>(*c), r, dpi, fonts);
      continue;
    }
    const auto& s = static_cast<const forms::Shape&>(*c);
    if (s.figure == forms::Shape::Figure::Rectangle) {
      PaintRectangle(dc, s, r);
      continue;
    }
    PaintOval(dc, s, box, scale);
  }
}

}  // namespace win32rt
