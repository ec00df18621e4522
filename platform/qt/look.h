// How the forms' declarations become pixels on Qt: the boxes as Qt's
// rectangles, the fonts, and the painting of shapes and labels.
#pragma once

#include <QColor>
#include <QFont>
#include <QRect>
#include <QRectF>
#include <thread>

#include "platform/forms.h"
#include "platform/geometry.h"

class QPainter;

namespace qtrt {

inline QRectF ToQRectF(const forms::PixelRect& r) { return {r.x, r.y, r.w, r.h}; }
inline QRect ToQRect(const forms::IntRect& r) { return {r.x, r.y, r.w, r.h}; }
inline forms::IntRect ToIntRect(const QRect& r) { return {r.x(), r.y(), r.width(), r.height()}; }
inline QSize ClientSizeOf(const forms::Form& f) { return ToQRect(forms::ClientSize(f)).size(); }

// The face that stands in for the forms' "System" font, and the face of the
// standard dialog font. Both come with fonts-dejavu-core.
inline constexpr const char* kSystemFace = "DejaVu Sans";
inline constexpr const char* kDialogFace = "DejaVu Sans";
inline constexpr double kDialogFontPoints = 8;
// "System" was a raster face a good deal narrower than DejaVu Sans Bold at the
// same nominal size; drawn at this fraction of its nominal pixel size (19.5
// points: 26 pixels, drawn at 20) DejaVu Sans Bold fits the button and
// score-bar texts of the forms into their boxes.
inline constexpr double kSystemFaceScale = 0.77;

QFont ToQFont(const forms::Font& f);

// The first text a process draws waits for Qt to fill its font database from
// fontconfig (every installed font listed and described: 10-12 ms here),
// which is most of what that first text costs. This fills it on a thread of
// its own from the moment it is made, while the first window is built and
// mapped; the database is shared by every thread and guarded by Qt. Needs a
// QGuiApplication; the destructor waits for the thread.
class FontDatabaseWarmUp {
 public:
  FontDatabaseWarmUp();
  ~FontDatabaseWarmUp();
  FontDatabaseWarmUp(const FontDatabaseWarmUp&) = delete;
  FontDatabaseWarmUp& operator=(const FontDatabaseWarmUp&) = delete;

 private:
  std::thread thread_;
};

// The hatch pitch of the fill patterns, logical pixels.
inline constexpr int kHatchPitchPx = 8;

void PaintShape(QPainter& p, const forms::Shape& s);
void PaintLabel(QPainter& p, const forms::Label& l);

inline QColor ToQColor(forms::Rgb c) { return QColor(c.r, c.g, c.b); }

}  // namespace qtrt
