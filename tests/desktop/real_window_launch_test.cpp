// The real program launched as its desktop entry says: the entry's
// StartupNotify and StartupWMClass against what the program does on the X
// server.
#include <gtest/gtest.h>
#include <poll.h>

#include <chrono>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "testkit/window_geometry.h"
#include "testkit/x/x_session.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// The keys of the entry's [Desktop Entry] group.
std::map<std::string, std::string> DesktopEntry(const std::string& path) {
  std::ifstream in(path);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::map<std::string, std::string> keys;
  std::string line;
  bool in_group = false;
  while (std::getline(in, line)) {
    if (!line.empty() && line.front() == '[') {
      in_group = line == "[Desktop Entry]";
    } else if (const auto eq = line.find('='); in_group && eq != std::string::npos) {
      keys[line.substr(0, eq)] = line.substr(eq + 1);
    }
  }
  return keys;
}

// A second connection to the server, hearing the startup-notification
// messages sent to the root window. Each message comes in pieces of 20
// bytes, the first of type _NET_STARTUP_INFO_BEGIN and the rest of type
// _NET_STARTUP_INFO, and ends with a NUL byte.
class StartupMessages {
 public:
  explicit StartupMessages(const std::string& display) : dpy_(XOpenDisplay(display.c_str())) {
    if (dpy_ == nullptr) throw std::runtime_error("cannot open " + display);
    begin_ = XInternAtom(dpy_, "_NET_STARTUP_INFO_BEGIN", False);
    more_ = XInternAtom(dpy_, "_NET_STARTUP_INFO", False);
    XSelectInput(dpy_, DefaultRootWindow(dpy_), PropertyChangeMask);
    XSync(dpy_, False);
  }
  ~StartupMessages() { XCloseDisplay(dpy_); }
  StartupMessages(const StartupMessages&) = delete;
  StartupMessages& operator=(const StartupMessages&) = delete;

  // Every message heard until one begins with `prefix`, or `timeout` passes.
  std::vector<std::string> Until(const std::string& prefix, std::chrono::milliseconds timeout) {
    const auto end = Clock::now() + timeout;
    while (Clock::now() < end) {
      while (XPending(dpy_) > 0) {
        XEvent e;
        XNextEvent(dpy_, &e);
        if (e.type != ClientMessage || e.xclient.format != 8) continue;
        if (e.xclient.message_type == begin_) {
          partial_.clear();
        } else if (e.xclient.message_type != more_) {
          continue;
        }
        for (int i = 0; i < 20; ++i) {
          if (e.xclient.data.b[i] == '\0') {
            heard_.push_back(partial_);
            partial_.clear();
            if (heard_.back().rfind(prefix, 0) == 0) return heard_;
            break;
          }
          partial_ += e.xclient.data.b[i];
        }
      }
      pollfd pfd{ConnectionNumber(dpy_), POLLIN, 0};
      poll(&pfd, 1, 50);
    }
    return heard_;
  }

 private:
  Display* dpy_;
  Atom begin_ = 0, more_ = 0;
  std::string partial_;
  std::vector<std::string> heard_;
};

TEST(Launch, EndsTheStartupSequenceAndHasTheWindowClassTheDesktopEntryNames) {
  auto entry = DesktopEntry(QUORREL_DESKTOP_ENTRY);
  XSession x;
  StartupMessages startup(x.DisplayName());
  const std::string id = "quorrel-launch-test_TIME0";
  Child game({QUORREL_BINARY}, WithQuietLeakReport(x.ClientEnvironment({"DESKTOP_STARTUP_ID=" + id})));

  // StartupNotify=true promises that the program itself ends the launcher's
  // startup sequence once its first window is up.
  EXPECT_EQ(entry["StartupNotify"], "true");
  const std::vector<std::string> heard = startup.Until("remove:", 20s);
  ASSERT_FALSE(heard.empty()) << "no startup message; " << game.Stderr();
  EXPECT_EQ(heard.back(), "remove: ID=" + id);

  Window menu = 0;
  ASSERT_TRUE(x.WaitFor([&] { return (menu = x.FindMapped("Quorrel", geometry::Menu().width,
                                                          geometry::Menu().height)) != 0; },
                        20s))
      << game.Stderr();
  // StartupWMClass is the class by which a shell on X11 finds the entry of a
  // window.
  XClassHint hint{};
  ASSERT_NE(XGetClassHint(x.Dpy(), menu, &hint), 0);
  const std::string window_class = hint.res_class != nullptr ? hint.res_class : "";
  if (hint.res_name != nullptr) XFree(hint.res_name);
  if (hint.res_class != nullptr) XFree(hint.res_class);
  EXPECT_EQ(window_class, entry["StartupWMClass"]);

  x.RequestClose(menu);
  EXPECT_EQ(game.Wait(20s), 0);
  EXPECT_EQ(game.Stderr(), "");
}

}  // namespace
