// How the forms' declarations become pixels on Qt: the boxes as Qt's
// rectangles, the fonts, and the painting of shapes and labels.
#pragma once

#include <QColor>
#include <QFont>
#include <QRect>
#include <QRectF>

#include "platform/forms.h"
#include "platform/geometry.h"

class QPainter;

namespace qtrt {

inline QRectF ToQRectF(const forms::PixelRect& r) { return {r.x, r.y, r.w, r.h}; }
inline QRect ToQRect(const forms::IntRect& r) { return {r.x, r.y, r.w, r.h}; }
inline forms::IntRect ToIntRect(const QRect& r) { return {r.x(), r.y(), r.width(), r.height()}; }
inline QSize ClientSizeOf(const forms::Form& f) { return ToQRect(forms::ClientSize(f)).size(); }

// The face that stands in for the forms' "System" font (its bold at 19.5
// points is drawn at 20 pixels), and the face of the standard dialog font.
// Both come with fonts-dejavu-core.
inline constexpr const char* kSystemFace = "DejaVu Sans";
inline constexpr const char* kDialogFace = "DejaVu Sans";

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

void PaintShape(QPainter& p, const forms::Shape& s);
void PaintLabel(QPainter& p, const forms::Label& l);

inline QColor ToQColor(forms::Rgb c) { return QColor(c.r, c.g, c.b); }

}  // namespace qtrt
