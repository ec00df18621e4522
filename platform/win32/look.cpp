#include "platform/win32/look.h"

// GDI+'s headers use the min and max of windows.h.
#include <algorithm>
using std::max;
using std::min;
#include <gdiplus.h>

#include <cmath>
#include <vector>

#include "platform/paint_model.h"
#include "platform/win32/wide.h"
#include "platform/window_rules.h"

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
  const forms::ResolvedFont resolved = forms::ResolveFont(f);
  using Face = forms::ResolvedFont::Face;
  const std::wstring face = resolved.face == Face::System   ? kSystemFace
                            : resolved.face == Face::Dialog ? kDialogFace
                                                            : Wide(f.Name);
  LOGFONTW lf{};
  // A negative height is the em height, as a point size gives it.
  lf.lfHeight = -std::max(1L, std::lround(resolved.pixels * Scale(dpi)));
  lf.lfWeight = resolved.weight >= 700 ? FW_BOLD : FW_NORMAL;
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
// A hatch is laid on in two passes of a pattern brush, a monochrome bitmap of
// the style's pattern at the monitor's scale: the lines are cleared to black
// (AND with the pattern, white elsewhere), then coloured (OR with it, black
// elsewhere); the pixels between the lines keep what lies under the shape. A
// monochrome brush takes its colours from the DC: a set bit the background
// colour, a clear one the text colour.

constexpr DWORD kAndPattern = 0x00A000C9;  // dest AND pattern
constexpr DWORD kOrPattern = 0x00FA0089;   // dest OR pattern

// The pattern of `style` over `size` x `size` device pixels (one pitch).
HBRUSH PatternBrush(int style, int size) {
  const forms::HatchMask mask = forms::HatchPattern(style);
  const int row_bytes = (size + 15) / 16 * 2;  // rows of a bitmap are whole 16-bit words
  std::vector<BYTE> bits(static_cast<std::size_t>(row_bytes * size), 0);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x)
      if (forms::OnHatchTile(mask, size, x, y))
        bits[static_cast<std::size_t>(y * row_bytes + x / 8)] |= static_cast<BYTE>(0x80 >> (x % 8));
  HBITMAP bitmap = CreateBitmap(size, size, 1, 1, bits.data());
  HBRUSH brush = CreatePatternBrush(bitmap);
  DeleteObject(bitmap);  // the brush keeps a copy
  return brush;
}

// The brush of each hatch style at each pitch in device pixels, made once each.
HBRUSH Hatch(int style, int size) {
  struct Kept {
    std::map<std::pair<int, int>, HBRUSH> brushes;
    ~Kept() {
      for (auto& [key, b] : brushes) DeleteObject(b);
    }
  };
  static Kept kept;
  auto [it, fresh] = kept.brushes.try_emplace({style, size});
  if (fresh) it->second = PatternBrush(style, size);
  return it->second;
}

void FillHatch(HDC dc, const RECT& r, int style, forms::Rgb colour, double scale) {
  const int size = forms::HatchTileSize(scale);
  const HGDIOBJ old = SelectObject(dc, Hatch(style, size));
  const COLORREF text = GetTextColor(dc), back = GetBkColor(dc);
  SetTextColor(dc, RGB(255, 255, 255));
  SetBkColor(dc, RGB(0, 0, 0));
  PatBlt(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, kAndPattern);
  SetTextColor(dc, RGB(0, 0, 0));
  SetBkColor(dc, ToColorRef(colour));
  PatBlt(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, kOrPattern);
  SetTextColor(dc, text);
  SetBkColor(dc, back);
  SelectObject(dc, old);
}

void FillSolid(HDC dc, const RECT& r, forms::Rgb colour) {
  SetDCBrushColor(dc, ToColorRef(colour));
  FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(DC_BRUSH)));
}

// --- shapes -----------------------------------------------------------------------------

// A rectangle's fill and its one-pixel outline just inside the box, in whole
// pixels at any scale.
void PaintRectangle(HDC dc, const forms::Shape& s, const RECT& r, double scale) {
  const int style = s.FillStyle.value();
  if (style == forms::Shape::kSolid) FillSolid(dc, r, s.FillColor);
  else if (forms::IsHatch(style)) FillHatch(dc, r, style, s.FillColor, scale);
  SetDCBrushColor(dc, ToColorRef(s.BorderColor));
  FrameRect(dc, &r, static_cast<HBRUSH>(GetStockObject(DC_BRUSH)));
}

Gdiplus::Color ToGdiplus(forms::Rgb c) { return Gdiplus::Color(255, c.r, c.g, c.b); }

// An oval, antialiased: the fill, and the outline as the ring between the
// oval of the box and that of the box a pixel inside it. A hatch is laid on
// sharp, clipped to the oval's pixels, before GDI+ takes the DC.
void PaintOval(HDC dc, const forms::Shape& s, const forms::PixelRect& box, double scale) {
  const int style = s.FillStyle.value();
  if (forms::IsHatch(style)) {
    const RECT r = DevicePixels(box, scale);
    HRGN oval = CreateEllipticRgn(r.left, r.top, r.right + 1, r.bottom + 1);
    SelectClipRgn(dc, oval);
    FillHatch(dc, r, style, s.FillColor, scale);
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
      PaintRectangle(dc, s, r, scale);
      continue;
    }
    PaintOval(dc, s, box, scale);
  }
}

}  // namespace win32rt
