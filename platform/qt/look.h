// How the forms' declarations become pixels: the twip scale, the fonts, and
// the painting of shapes and labels.
#pragma once

#include <QColor>
#include <QFont>
#include <QRectF>
#include <thread>

#include "platform/forms.h"

class QPainter;

namespace qtrt {

inline constexpr double kTwipsPerPixel = 15;  // logical pixels
inline constexpr double kTwipsPerPoint = 20;

inline double TwipsToPixels(double twips) { return twips / kTwipsPerPixel; }
inline QRectF TwipsToPixels(const forms::Box& b) {
  return {TwipsToPixels(b.Left), TwipsToPixels(b.Top), TwipsToPixels(b.Width), TwipsToPixels(b.Height)};
}
QRectF PixelBox(const forms::Control& c);  // the control's live box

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
