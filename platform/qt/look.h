// How the forms' declarations become pixels: the twip scale, the fonts, and
// the painting of shapes and labels.
#pragma once

#include <QColor>
#include <QFont>
#include <QRectF>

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
// fontconfig (every installed font listed and described: 6-12 ms here), which
// is most of what that first text costs. Made with the runtime, this has the
// database filled on the first turn of the event loop: in the program that
// turn comes right after the first window has been shown, and it sends the
// window's map request to the window system before it fills the database, so
// the database is filled while the window is mapped and its first paint finds
// it ready. On the GUI thread, never on a thread of its own: the process can
// end at any moment (Xlib's handler of a lost connection calls exit()), and
// exit() tears down Qt's statics under any thread still using them. Needs a
// QCoreApplication.
class FontDatabaseWarmUp {
 public:
  FontDatabaseWarmUp();
};

// The hatch pitch of the fill patterns, logical pixels.
inline constexpr int kHatchPitchPx = 8;

void PaintShape(QPainter& p, const forms::Shape& s);
void PaintLabel(QPainter& p, const forms::Label& l);

inline QColor ToQColor(forms::Rgb c) { return QColor(c.r, c.g, c.b); }

}  // namespace qtrt
