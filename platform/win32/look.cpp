#include "platform/win32/look.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <stdexcept>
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

RECT TouchedPixels(const forms::PixelRect& box, double scale) {
  return {static_cast<LONG>(std::floor(box.x * scale)), static_cast<LONG>(std::floor(box.y * scale)),
          static_cast<LONG>(std::ceil((box.x + box.w) * scale)), static_cast<LONG>(std::ceil((box.y + box.h) * scale))};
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

HBITMAP CreatePicture(int width, int height) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // top-down
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  return CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
}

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

// --- ovals ------------------------------------------------------------------------------
// An oval is antialiased by the share of each pixel that it covers, written
// straight into the picture's pixels. (GDI+ under Wine fills and strokes
// through GDI without antialiasing, whatever its smoothing mode, and a ring
// a pixel thin comes out of it broken.)

// The pixels of the picture (CreatePicture's, top-down: Wine tells a DIB
// section's header with a positive height whichever way its rows run)
// selected into a DC.
struct Pixels {
  std::uint32_t* bits;
  int width, height;
  std::ptrdiff_t stride;  // pixels from one row to the next
  std::uint32_t& At(int x, int y) const { return bits[y * stride + x]; }
};

Pixels PixelsOf(HDC dc) {
  DIBSECTION dib{};
  if (GetObjectW(GetCurrentObject(dc, OBJ_BITMAP), sizeof dib, &dib) != sizeof dib || dib.dsBm.bmBits == nullptr ||
      dib.dsBm.bmBitsPixel != 32)
    throw std::runtime_error("an oval painted into a bitmap that is not a 32-bit picture");
  return {static_cast<std::uint32_t*>(dib.dsBm.bmBits), static_cast<int>(dib.dsBm.bmWidth),
          static_cast<int>(dib.dsBm.bmHeight), dib.dsBm.bmWidthBytes / 4};
}

// The share of each pixel of one row of pixels that an oval covers: exact
// along the row, from 16 lines across it.
class OvalCover {
 public:
  // The oval inscribed in a box of device pixels; `x0`: the first pixel of
  // the rows asked for, `n` their length.
  OvalCover(double left, double top, double width, double height, int x0, int n)
      : cx_(left + width / 2), cy_(top + height / 2), a_(width / 2), b_(height / 2), x0_(x0), part_(n + 1),
        whole_(n + 2) {}

  // The shares of pixel row `y` in `out` (n of them, from x0 on).
  void Row(int y, std::vector<double>& out) {
    constexpr int kLines = 16;
    constexpr double kWeight = 1.0 / kLines;
    std::fill(part_.begin(), part_.end(), 0.0);
    std::fill(whole_.begin(), whole_.end(), 0.0);
    const int n = static_cast<int>(part_.size()) - 1;
    for (int k = 0; k < kLines; ++k) {
      const double t = (y + (k + 0.5) * kWeight - cy_) / b_;
      if (t * t >= 1) continue;
      const double half = a_ * std::sqrt(1 - t * t);
      const double l = std::clamp(cx_ - half - x0_, 0.0, static_cast<double>(n));
      const double r = std::clamp(cx_ + half - x0_, 0.0, static_cast<double>(n));
      const int il = static_cast<int>(l), ir = static_cast<int>(r);
      if (il == ir) {
        part_[static_cast<std::size_t>(il)] += (r - l) * kWeight;
        continue;
      }
      part_[static_cast<std::size_t>(il)] += (il + 1 - l) * kWeight;
      part_[static_cast<std::size_t>(ir)] += (r - ir) * kWeight;
      whole_[static_cast<std::size_t>(il + 1)] += kWeight;  // the pixels between, wholly
      whole_[static_cast<std::size_t>(ir)] -= kWeight;
    }
    out.resize(static_cast<std::size_t>(n));
    double whole = 0;
    for (std::size_t i = 0; i < out.size(); ++i) {
      whole += whole_[i];
      out[i] = std::min(1.0, whole + part_[i]);
    }
  }

 private:
  double cx_, cy_, a_, b_;
  int x0_;
  std::vector<double> part_, whole_;
};

// `over` laid on the pixel `under` (0x00RRGGBB) at a share of `alpha`.
std::uint32_t Blend(std::uint32_t under, forms::Rgb over, double alpha) {
  const auto a = static_cast<std::uint32_t>(std::lround(alpha * 255));
  if (a == 0) return under;
  const auto mix = [a](std::uint32_t from, std::uint32_t to) { return (from * (255 - a) + to * a + 127) / 255; };
  return mix((under >> 16) & 0xFF, over.r) << 16 | mix((under >> 8) & 0xFF, over.g) << 8 | mix(under & 0xFF, over.b);
}

// An oval: a solid fill, or a hatch laid on sharp (the lines on the pixels
// whose middles lie inside the oval, the pattern's tiles laid from the
// picture's corner as the rectangles' brush lays them); then the outline, the
// ring between the oval of the box and that of the box a pixel inside it,
// the fill and the ring antialiased. Nothing outside the box is touched.
void PaintOval(HDC dc, const forms::Shape& s, const forms::PixelRect& box, double scale, const RECT& dirty) {
  GdiFlush();  // what GDI drew is in the pixels
  const Pixels px = PixelsOf(dc);
  const double left = box.x * scale, top = box.y * scale, width = box.w * scale, height = box.h * scale;
  RECT area = TouchedPixels(box, scale);
  const RECT picture{0, 0, px.width, px.height};
  if (!IntersectRect(&area, &area, &dirty) || !IntersectRect(&area, &area, &picture)) return;
  const int n = area.right - area.left;
  OvalCover outer(left, top, width, height, area.left, n);
  const double inset = scale;
  const bool ring = width > 2 * inset && height > 2 * inset;
  OvalCover inner(left + inset, top + inset, width - 2 * inset, height - 2 * inset, area.left, n);
  const int style = s.FillStyle.value();
  const bool solid = style == forms::Shape::kSolid, hatch = forms::IsHatch(style);
  const forms::HatchMask mask = hatch ? forms::HatchPattern(style) : forms::HatchMask{};
  const int tile = forms::HatchTileSize(scale);
  const std::uint32_t line = std::uint32_t{s.FillColor.r} << 16 | std::uint32_t{s.FillColor.g} << 8 | s.FillColor.b;
  const double cx = left + width / 2, cy = top + height / 2;
  const auto inside = [&](int x, int y) {
    const double u = (x + 0.5 - cx) / (width / 2), v = (y + 0.5 - cy) / (height / 2);
    return u * u + v * v < 1;
  };
  std::vector<double> out_share, in_share(static_cast<std::size_t>(n), 0.0);
  for (int y = area.top; y < area.bottom; ++y) {
    outer.Row(y, out_share);
    if (ring) inner.Row(y, in_share);
    for (int i = 0; i < n; ++i) {
      const double o = out_share[static_cast<std::size_t>(i)];
      if (o <= 0) continue;
      const int x = area.left + i;
      std::uint32_t& p = px.At(x, y);
      if (solid) p = Blend(p, s.FillColor, o);
      else if (hatch && inside(x, y) && forms::OnHatchTile(mask, tile, x % tile, y % tile)) p = line;
      p = Blend(p, s.BorderColor, std::max(0.0, o - in_share[static_cast<std::size_t>(i)]));
    }
  }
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
    if (!Meets(TouchedPixels(box, scale), dirty)) continue;
    const RECT r = DevicePixels(box, scale);
    if (c->kind == forms::Control::Kind::Label) {
      PaintLabel(dc, static_cast<const forms::Label&>(*c), r, dpi, fonts);
      continue;
    }
    const auto& s = static_cast<const forms::Shape&>(*c);
    if (s.figure == forms::Shape::Figure::Rectangle) {
      PaintRectangle(dc, s, r, scale);
      continue;
    }
    PaintOval(dc, s, box, scale, dirty);
  }
}

}  // namespace win32rt
