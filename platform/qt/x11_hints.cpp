/*
 * Talks to the X server over Qt's own xcb connection, to write one window state and to read the
 * frame's size. Both functions check for the xcb platform, turn property names into atoms and then
 * ask for the property, returning without an error when a step yields nothing. xcb allocates
 * replies with malloc, so each is held by a unique_ptr that calls free.
 */
#include "platform/qt/x11_hints.h"

#include <QGuiApplication>
#include <QWidget>
#include <QtGui/qguiapplication_platform.h>
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <xcb/xcb.h>

namespace qtrt {

namespace {

// The atoms of the names, asked for together: one round trip to the server.
template <std::size_t N>
std::array<xcb_atom_t, N> Intern(xcb_connection_t* c, const char* const (&names)[N]) {
  std::array<xcb_intern_atom_cookie_t, N> cookies;
  for (std::size_t i = 0; i < N; ++i)
    cookies[i] = xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(names[i])), names[i]);
  std::array<xcb_atom_t, N> atoms;
  for (std::size_t i = 0; i < N; ++i) {
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(xcb_intern_atom_reply(c, cookies[i], nullptr),
                                                                         &std::free);
    // The server creates names it does not know yet, so a missing reply means the request failed;
    // callers test for XCB_ATOM_NONE.
    atoms[i] = reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
  }
  return atoms;
}

}  // namespace

void SkipTaskBar(QWidget& window) {
  if (QGuiApplication::platformName() != QLatin1String("xcb")) return;
  auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
  if (x11 == nullptr || x11->connection() == nullptr) return;
  xcb_connection_t* c = x11->connection();
  // The state of a window that is not mapped yet is its own property; Qt
  // keeps atoms it does not manage itself when it writes its own states.
  const auto [state, skip] = Intern(c, {"_NET_WM_STATE", "_NET_WM_STATE_SKIP_TASKBAR"});
  if (state == XCB_ATOM_NONE || skip == XCB_ATOM_NONE) return;
  // winId() creates the native window if there is none, so the state can be set before the first
  // showing.
  const auto id = static_cast<xcb_window_t>(window.winId());
  std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
      xcb_get_property_reply(c, xcb_get_property(c, 0, id, state, XCB_ATOM_ATOM, 0, 64), nullptr), &std::free);
  // A property that does not exist comes back with format 0; the append below then creates it.
  if (reply && reply->format == 32) {
    const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply.get()));
    // The length is in bytes, four to an atom: 8 bytes are 2 atoms.
    const int count = xcb_get_property_value_length(reply.get()) / 4;
    // Without this return, repeated calls would pile up duplicates in the list.
    if (std::find(atoms, atoms + count, skip) != atoms + count) return;
  }
  xcb_change_property(c, XCB_PROP_MODE_APPEND, id, state, XCB_ATOM_ATOM, 32, 1, &skip);
  xcb_flush(c);
}

QMargins FrameExtents(QWidget& window) {
  // The attribute is tested before winId() is called, since that would create a native window just
  // to ask about its frame.
  if (QGuiApplication::platformName() != QLatin1String("xcb") || !window.testAttribute(Qt::WA_WState_Created))
    return {};
  auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
  if (x11 == nullptr || x11->connection() == nullptr) return {};
  xcb_connection_t* c = x11->connection();
  const auto [extents] = Intern(c, {"_NET_FRAME_EXTENTS"});
  if (extents == XCB_ATOM_NONE) return {};
  const auto id = static_cast<xcb_window_t>(window.winId());
  std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
      xcb_get_property_reply(c, xcb_get_property(c, 0, id, extents, XCB_ATOM_CARDINAL, 0, 4), nullptr), &std::free);
  if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) != 4 * 4) return {};
  const auto* v = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));  // left, right, top, bottom
  // QMargins takes left, top, right, bottom, so the middle two change places: 1, 2, 30, 4 becomes
  // QMargins(1, 30, 2, 4).
  return QMargins(static_cast<int>(v[0]), static_cast<int>(v[2]), static_cast<int>(v[1]), static_cast<int>(v[3]));
}

}  // namespace qtrt
