#include "tests/qt/qt_driver.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPixmap>
#include <QScreen>
#include <QWindow>
#include <cstdio>
#include <cstdlib>
#include <qpa/qwindowsysteminterface.h>

#include "platform/qt/form_window.h"

namespace {

using Sync = QWindowSystemInterface::SynchronousDelivery;

// The window-system key of a virtual-key code the game takes.
Qt::Key QtKey(int code) {
  switch (code) {
    case forms::key::Left: return Qt::Key_Left;
    case forms::key::Right: return Qt::Key_Right;
    case forms::key::P: return Qt::Key_P;
    default: ADD_FAILURE() << "no key for code " << code; return Qt::Key_unknown;
  }
}

void KeyTo(QWindow* w, int key, Qt::KeyboardModifiers mods, const QString& text = {}) {
  QWindowSystemInterface::handleKeyEvent<Sync>(w, QEvent::KeyPress, key, mods, text);
  QWindowSystemInterface::handleKeyEvent<Sync>(w, QEvent::KeyRelease, key, mods, text);
}

}  // namespace

// Keeps the focus events from the top-level windows: a window that takes
// the focus itself (the game window) repaints itself whole for each in
// QWidget's own handlers, and so would cover up a repaint the runtime failed
// to ask for when a dialog takes the focus from it. Their children (a
// dialog's buttons and text box) still have theirs.
class QtDriver::Unlit : public QObject {
 public:
  bool eventFilter(QObject* o, QEvent* e) override {
    return (e->type() == QEvent::FocusIn || e->type() == QEvent::FocusOut) &&
           dynamic_cast<qtrt::FormWindow*>(o) != nullptr;
  }
};

// What a window shows is the runtime's own painting: Qt repaints no window
// for the focus (see Unlit), and the text cursor does not blink, which
// between a capture and its repaint would be a difference of the test's own
// making.
QtDriver::QtDriver() : unlit_(std::make_unique<Unlit>()) {
  QApplication::setCursorFlashTime(0);
  qApp->installEventFilter(unlit_.get());
  rt_.SetFatalHandler([](const std::string& message) {
    std::fprintf(stderr, "fatal error of the game: %s\n", message.c_str());
    std::fflush(stderr);
    std::_Exit(3);
  });
}

QtDriver::~QtDriver() { qApp->removeEventFilter(unlit_.get()); }

qtrt::FormWindow* QtDriver::Window(const forms::Form& f) const { return rt_.WindowOf(f); }

bool QtDriver::Shown(const forms::Form& f) {
  qtrt::FormWindow* w = Window(f);
  return w != nullptr && w->isVisible();
}

std::optional<conformance::Picture> QtDriver::Capture(const forms::Form& f) {
  qtrt::FormWindow* w = Window(f);
  if (!Shown(f) || w->windowHandle() == nullptr) return std::nullopt;
  // The paints the runtime has asked for (update()) wait as posted update
  // requests; they are done now, and no other event is dispatched.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
  WindowSystemHasIt();
  QScreen* screen = w->screen();
  if (screen == nullptr) return std::nullopt;
  const QImage image =
      screen->grabWindow(w->winId(), 0, 0, w->width(), w->height()).toImage().convertToFormat(QImage::Format_RGB32);
  conformance::Picture pic{image.width(), image.height(), {}};
  pic.pixels.reserve(static_cast<std::size_t>(image.width() * image.height()));
  for (int y = 0; y < image.height(); ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = 0; x < image.width(); ++x) pic.pixels.push_back(row[x] & 0xffffffu);
  }
  return pic;
}

void QtDriver::RepaintAll(const forms::Form& f) {
  qtrt::FormWindow* w = Window(f);
  if (w == nullptr) return;
  w->repaint();
  WindowSystemHasIt();
}

forms::Rgb QtDriver::Background(const forms::Form& f) {
  qtrt::FormWindow* w = Window(f);
  const QColor c = w != nullptr ? w->palette().color(QPalette::Window) : QGuiApplication::palette().color(QPalette::Window);
  return {static_cast<std::uint8_t>(c.red()), static_cast<std::uint8_t>(c.green()), static_cast<std::uint8_t>(c.blue())};
}

std::optional<std::string> QtDriver::BoxShows(const forms::TextBox& box) {
  qtrt::FormWindow* w = Window(box.Parent);
  auto* edit = w == nullptr ? nullptr : qobject_cast<QLineEdit*>(w->ControlWidget(box.Name));
  if (edit == nullptr) return std::nullopt;
  return edit->text().toStdString();
}

// A left click at the middle of the button, as the window system gives it.
bool QtDriver::Click(const forms::Control& c) {
  qtrt::FormWindow* w = Window(c.Parent);
  if (w == nullptr || w->windowHandle() == nullptr) return false;
  QWidget* b = w->ControlWidget(c.Name);
  EXPECT_NE(b, nullptr) << c.Name;
  if (b == nullptr) return false;
  const QPointF at = b->mapTo(w, b->rect().center());
  const QPointF global = w->mapToGlobal(at);
  QWindow* win = w->windowHandle();
  QWindowSystemInterface::handleMouseEvent<Sync>(win, at, global, Qt::LeftButton, Qt::LeftButton,
                                                 QEvent::MouseButtonPress);
  QWindowSystemInterface::handleMouseEvent<Sync>(win, at, global, Qt::NoButton, Qt::LeftButton,
                                                 QEvent::MouseButtonRelease);
  return true;
}

bool QtDriver::CloseBox(const forms::Form& f) {
  qtrt::FormWindow* w = Window(f);
  if (w == nullptr || w->windowHandle() == nullptr) return false;
  QWindowSystemInterface::handleCloseEvent<Sync>(w->windowHandle());
  return true;
}

// To the game window through the application's own routing, so that a modal
// window blocks it.
void QtDriver::Key(int key_code) {
  qtrt::FormWindow* w = Window(p_.frmGame);
  ASSERT_NE(w, nullptr);
  KeyTo(w->windowHandle(), QtKey(key_code), Qt::NoModifier);
}

bool QtDriver::Type(const forms::TextBox& box, const std::string& text, conformance::TypingWay way) {
  qtrt::FormWindow* w = Window(box.Parent);
  auto* edit = w == nullptr ? nullptr : qobject_cast<QLineEdit*>(w->ControlWidget(box.Name));
  if (edit == nullptr || w->windowHandle() == nullptr) return false;
  QWindow* win = w->windowHandle();
  // The window's keys go to its focus widget (the application's focus
  // follows once the window manager has made the window active).
  EXPECT_EQ(w->focusWidget(), edit) << "the box has the window's focus";
  KeyTo(win, Qt::Key_A, Qt::ControlModifier);  // select what is there, so the input replaces it
  const QString input = QString::fromStdString(text);
  switch (way) {
    case conformance::TypingWay::Typed:
      // A key at a time, each with the text of its character, as the window
      // system gives a key (an emoji: both halves of its pair in one event).
      for (const char32_t code : input.toUcs4()) {
        const QString ch = QString::fromUcs4(&code, 1);
        const int key = code < 0x80 && ch.at(0).isLetter() ? Qt::Key_A + (ch.at(0).toUpper().unicode() - 'A')
                                                           : Qt::Key_unknown;
        KeyTo(win, key, ch.at(0).isUpper() ? Qt::ShiftModifier : Qt::NoModifier, ch);
      }
      break;
    case conformance::TypingWay::Pasted:
      QGuiApplication::clipboard()->setText(input);
      KeyTo(win, Qt::Key_V, Qt::ControlModifier);
      break;
    case conformance::TypingWay::Committed: {
      QInputMethodEvent commit;
      commit.setCommitString(input);
      QApplication::sendEvent(edit, &commit);
      break;
    }
  }
  return true;
}

void QtDriver::ClickPastTheWindowSystem(const forms::Control& c) {
  if (qtrt::FormWindow* w = Window(c.Parent))
    if (auto* b = qobject_cast<QAbstractButton*>(w->ControlWidget(c.Name))) b->click();
}

void QtDriver::ClosePastTheWindowSystem(const forms::Form& f) {
  if (qtrt::FormWindow* w = Window(f)) w->close();
}
