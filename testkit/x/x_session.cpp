/*
 * Brings up a private X server with openbox on it, keeps a table of the top-level windows that
 * appear there, and drives them with faked input and client messages. Start launches the server,
 * connects, then launches the window manager and waits until it is ready; Teardown releases
 * whatever of this exists. Events pass through Handle, which updates the window table and the ping
 * and sync state. After start-up only WaitFor pumps them, so a lookup such as FindMapped knows no
 * more than the last wait took in. Child processes share one spawning helper and are reaped by
 * pid.
 */
#include "testkit/x/x_session.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/XKBlib.h>
#include <X11/extensions/XTest.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// The pointers lead into the strings of v, so v must outlive the result and stay unchanged while
// it is in use. The closing null is the end mark that posix_spawnp expects.
std::vector<char*> CStrings(std::vector<std::string>& v) {
  std::vector<char*> out;
  for (std::string& s : v) out.push_back(s.data());
  out.push_back(nullptr);
  return out;
}

// Environment with overrides ("NAME=value", or "NAME" to remove).
std::vector<std::string> Environment(const std::vector<std::string>& overrides) {
  std::vector<std::string> env;
  // Names are compared whole, up to the '=': "DISPLAY=:5" displaces "DISPLAY=:0" but not
  // "DISPLAYS=1". An entry without '=' is all name, since substr up to npos takes the entire
  // string.
  auto overridden = [&](const std::string& entry) {
    const std::string name = entry.substr(0, entry.find('='));
    for (const std::string& o : overrides)
      if (o.substr(0, o.find('=')) == name) return true;
    return false;
  };
  for (char** e = environ; *e != nullptr; ++e)
    if (!overridden(*e)) env.emplace_back(*e);
  // A bare NAME has done its work by keeping the inherited entry out, so only pairs are added.
  for (const std::string& o : overrides)
    if (o.find('=') != std::string::npos) env.push_back(o);
  return env;
}

// Starts a program; its stdout and stderr go to the fds given (closed here),
// or stay the test's own for -1.
pid_t Spawn(std::vector<std::string> argv, const std::vector<std::string>& env_overrides, int stdout_fd,
            int stderr_fd) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  // The copies made by dup2 do not carry close-on-exec, so descriptors opened with O_CLOEXEC still
  // reach the program as its 1 and 2.
  if (stdout_fd >= 0) posix_spawn_file_actions_adddup2(&actions, stdout_fd, 1);
  if (stderr_fd >= 0) posix_spawn_file_actions_adddup2(&actions, stderr_fd, 2);
  std::vector<std::string> env = Environment(env_overrides);
  // Both arrays point into argv and env, which therefore have to live until the spawn call
  // returns.
  auto cargv = CStrings(argv);
  auto cenv = CStrings(env);
  pid_t pid = -1;
  const int rc = posix_spawnp(&pid, cargv[0], &actions, nullptr, cargv.data(), cenv.data());
  posix_spawn_file_actions_destroy(&actions);
  // Closed whether or not the start succeeded. For a pipe this matters: as long as a write end
  // stays open here, the reader never sees end-of-file.
  if (stdout_fd >= 0) close(stdout_fd);
  if (stderr_fd >= 0 && stderr_fd != stdout_fd) close(stderr_fd);
  if (rc != 0) throw std::runtime_error("cannot start " + argv[0] + ": " + std::strerror(rc));
  return pid;
}

// The guard matters because kill treats 0 and negative numbers as groups of processes, and -1 as
// every process it may signal. The wait has no time limit; it lasts until the process has ended.
void Stop(pid_t pid) {
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
}

int DevNull() { return open("/dev/null", O_WRONLY | O_CLOEXEC); }

// Xlib's default handler ends the process. With this one a request on a vanished window just
// fails, and calls that return a status report it to their caller.
int ErrorHandler(Display*, XErrorEvent*) { return 0; }  // windows come and go under us

}  // namespace

// --- X session -----------------------------------------------------------------------

std::string XSession::DefaultOpenboxConfig() { return QUORREL_OPENBOX_RC; }

std::string XSession::OpenboxConfigWithoutClickFocus() { return QUORREL_OPENBOX_RC_NO_CLICK_FOCUS; }

// The bare QT_QPA_PLATFORM takes out an inherited value: one such as "offscreen" would keep a Qt
// program from opening its windows on this display.
std::vector<std::string> XSession::ClientEnvironment(std::vector<std::string> more) const {
  std::vector<std::string> env{"DISPLAY=" + display_name_, "QT_QPA_PLATFORM"};
  env.insert(env.end(), more.begin(), more.end());
  return env;
}

// Extends the options already set instead of replacing them: "suppressions=a" becomes
// "suppressions=a:print_suppressions=0". When the variable is unset, env comes back unchanged.
std::vector<std::string> WithQuietLeakReport(std::vector<std::string> env) {
  if (const char* lsan = std::getenv("LSAN_OPTIONS"))
    env.push_back(std::string("LSAN_OPTIONS=") + lsan + ":print_suppressions=0");
  return env;
}

XSession::XSession(const std::string& openbox_config, const std::string& screen) {
  // An object whose constructor throws gets no destructor call, so the cleanup has to happen here.
  try {
    Start(openbox_config, screen);
  } catch (...) {
    Teardown();  // whatever was started before the failure
    throw;
  }
}

XSession::~XSession() { Teardown(); }

void XSession::Start(const std::string& openbox_config, const std::string& screen) {
  // Changes the test's own environment, which Environment copies for the programs started later.
  unsetenv("WAYLAND_DISPLAY");
  if (std::getenv("XDG_RUNTIME_DIR") == nullptr) {
    std::string dir = std::filesystem::temp_directory_path() / "quorrel-runtime-XXXXXX";
    if (mkdtemp(dir.data()) == nullptr) throw std::runtime_error("mkdtemp");
    // A non-empty runtime_dir_ also records that the directory and the variable were made here;
    // Teardown leaves an inherited XDG_RUNTIME_DIR alone.
    runtime_dir_ = dir;
    setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
  }
  std::string dir = std::filesystem::temp_directory_path() / "quorrel-x-XXXXXX";
  if (mkdtemp(dir.data()) == nullptr) throw std::runtime_error("mkdtemp");
  work_dir_ = dir;
  // Xvfb picks a free display and writes its number to the pipe once it
  // accepts connections. What it prints goes to its log, which ActiveGrabs
  // reads.
  const int log_fd = open((work_dir_ + "/xvfb.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (log_fd < 0) throw std::runtime_error("cannot write the X server's log");
  int fds[2];
  // Made without close-on-exec, because Xvfb must inherit the write end under the very number
  // passed to -displayfd.
  if (pipe(fds) != 0) throw std::runtime_error("pipe");
  xvfb_ = Spawn({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", screen, "-nolisten", "tcp",
                 "-noreset"},
                {}, -1, log_fd);
  // With this copy closed, a server that dies early gives end-of-file at once instead of leaving
  // the loop below to run into its timeout.
  close(fds[1]);
  std::string number;
  char c;
  pollfd pfd{fds[0], POLLIN, 0};
  while (poll(&pfd, 1, 20'000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
  close(fds[0]);
  if (number.empty()) throw std::runtime_error("Xvfb did not start");
  display_name_ = ":" + number;
  dpy_ = XOpenDisplay(display_name_.c_str());
  if (dpy_ == nullptr) throw std::runtime_error("cannot open " + display_name_);
  XSetErrorHandler(ErrorHandler);
  // The root's events are selected before openbox or any program starts: Track runs only on a
  // CreateNotify, so a window created earlier would stay unknown.
  const Window root = DefaultRootWindow(dpy_);
  // StructureNotify too: the answers to pings come to the root with that mask.
  XSelectInput(dpy_, root, SubstructureNotifyMask | StructureNotifyMask | PropertyChangeMask);
  XSync(dpy_, False);

  // openbox claims the screen (and sets _NET_SUPPORTING_WM_CHECK) first,
  // then reads its theme and takes in the windows already there; a window
  // mapped in between may never be managed. It runs the start-up command
  // only once all that is done, just before it begins handling events: that
  // command writes to a FIFO read here. The FIFO is opened for writing too,
  // so that no end-of-file is seen before openbox's command opens it.
  const std::string fifo = work_dir_ + "/ready";
  if (mkfifo(fifo.c_str(), 0600) != 0) throw std::runtime_error("mkfifo");
  const int ready_fd = open(fifo.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  if (ready_fd < 0) throw std::runtime_error("cannot open " + fifo);
  wm_ = Spawn({"openbox", "--config-file", openbox_config, "--startup",
               "sh -c 'echo ready >\"$QUORREL_WM_READY\"'"},
              {"DISPLAY=" + display_name_, "QUORREL_WM_READY=" + fifo}, DevNull(), DevNull());
  std::string said;
  const auto deadline = Clock::now() + std::chrono::seconds(20);
  bool wm_exited = false;
  while (said.find('\n') == std::string::npos && Clock::now() < deadline) {
    // A successful waitpid has reaped the process, so wm_ is reset to keep Teardown from
    // signalling a pid that may by then belong to another.
    if (waitpid(wm_, nullptr, WNOHANG) == wm_) {
      wm_exited = true;
      wm_ = -1;
      break;
    }
    pollfd pfd{ready_fd, POLLIN, 0};
    // The short bound lets the loop notice that openbox has exited. The FIFO cannot tell, since
    // the write end held here keeps it from reporting end-of-file.
    if (poll(&pfd, 1, 100) > 0) {
      char buf[64];
      const ssize_t n = read(ready_fd, buf, sizeof buf);
      if (n > 0) said.append(buf, static_cast<std::size_t>(n));
    }
  }
  close(ready_fd);
  if (wm_exited) throw std::runtime_error("openbox exited while starting");
  if (said != "ready\n") throw std::runtime_error("openbox did not finish starting");
  // openbox's own windows are not the program's.
  XSync(dpy_, False);
  // The XSync has brought in everything sent so far. Handling it before the table is cleared keeps
  // a late CreateNotify from putting one of openbox's windows back in.
  while (XPending(dpy_) > 0) {
    XEvent e;
    XNextEvent(dpy_, &e);
    Handle(e);
  }
  clients_.clear();
}

void XSession::Teardown() {
  // The connection is closed while the server still runs, and the window manager is stopped before
  // the server it depends on.
  if (dpy_ != nullptr) XCloseDisplay(dpy_);
  Stop(wm_);
  Stop(xvfb_);
  // Removal reports into an error code that is ignored, because this runs in the destructor and in
  // the constructor's catch, where a second exception would do harm.
  std::error_code ignored;
  if (!work_dir_.empty()) std::filesystem::remove_all(work_dir_, ignored);
  if (!runtime_dir_.empty()) {
    unsetenv("XDG_RUNTIME_DIR");
    std::filesystem::remove_all(runtime_dir_, ignored);
  }
}

// Kills the server outright to show how programs take its loss. Afterwards dpy_ is null, so no
// method that talks to the server may be called; Teardown still works and stops the window
// manager.
void XSession::KillServer() {
  kill(xvfb_, SIGKILL);
  waitpid(xvfb_, nullptr, 0);
  xvfb_ = -1;
  dpy_ = nullptr;  // closing it would run into Xlib's I/O error handler, which exits
}

Atom XSession::AtomNamed(const char* name) { return XInternAtom(dpy_, name, False); }

void XSession::Track(Window w, int width, int height) {
  Client& c = clients_[w];
  c.id = w;
  c.width = width;
  c.height = height;
  // Needed on the window itself: once the window manager has reparented it into a frame, the root
  // no longer hears of its changes. Until then an event can arrive twice, which is harmless as
  // Handle only assigns.
  XSelectInput(dpy_, w, StructureNotifyMask | PropertyChangeMask);
  // It may have been mapped before we asked to hear of it.
  XWindowAttributes a;
  if (XGetWindowAttributes(dpy_, w, &a) && a.map_state == IsViewable) c.mapped = c.ever_mapped = true;
}

void XSession::Handle(const XEvent& e) {
  switch (e.type) {
    case CreateNotify:
      // Popups such as menus and tooltips usually set override_redirect to bypass the window
      // manager, and are not tracked.
      if (e.xcreatewindow.parent == DefaultRootWindow(dpy_) && !e.xcreatewindow.override_redirect)
        Track(e.xcreatewindow.window, e.xcreatewindow.width, e.xcreatewindow.height);
      break;
    case MapNotify:
      // ever_mapped stays set after an unmap, which tells a window that was shown and has gone
      // from one that never appeared.
      if (auto it = clients_.find(e.xmap.window); it != clients_.end()) it->second.mapped = it->second.ever_mapped = true;
      break;
    case UnmapNotify:
      if (auto it = clients_.find(e.xunmap.window); it != clients_.end()) it->second.mapped = false;
      break;
    case DestroyNotify:
      // The entry stays in the table, marked unmapped, so FindMapped passes over it.
      if (auto it = clients_.find(e.xdestroywindow.window); it != clients_.end()) it->second.mapped = false;
      break;
    case ConfigureNotify:
      if (auto it = clients_.find(e.xconfigure.window); it != clients_.end()) {
        it->second.width = e.xconfigure.width;
        it->second.height = e.xconfigure.height;
      }
      break;
    case PropertyNotify:
      // Deleting the property raises a PropertyNotify as well; the test for PropertyNewValue lets
      // only a written answer count.
      if (wm_sync_ != 0 && e.xproperty.window == wm_sync_ && e.xproperty.state == PropertyNewValue &&
          e.xproperty.atom == AtomNamed("_NET_FRAME_EXTENTS"))
        wm_synced_ = true;
      break;
    // The greatest stamp is kept, so a late answer cannot undo a newer one: after 3 and then 2,
    // pong_seen_ is still 3.
    case ClientMessage:
      // A ping's answer comes back to the root window with the stamp we sent.
      if (e.xclient.window == DefaultRootWindow(dpy_) && e.xclient.format == 32 &&
          static_cast<Atom>(e.xclient.data.l[0]) == AtomNamed("_NET_WM_PING"))
        pong_seen_ = std::max(pong_seen_, e.xclient.data.l[1]);
      break;
    default:
      break;
  }
  // The observer runs after the table is up to date, and also gets the event types the switch
  // ignores.
  if (observer_) observer_(e);
}

// Sends one half of a keystroke: a key pressed here stays down until a second call releases it.
void XSession::FakeKey(unsigned keycode, bool press) {
  XTestFakeKeyEvent(dpy_, keycode, press ? True : False, CurrentTime);
  XFlush(dpy_);
}

void XSession::FakeClick(int root_x, int root_y, unsigned button) {
  // The pointer moves first, since a button press goes to the window beneath it. The -1 means the
  // screen the pointer is on.
  XTestFakeMotionEvent(dpy_, -1, root_x, root_y, CurrentTime);
  XTestFakeButtonEvent(dpy_, button, True, CurrentTime);
  XTestFakeButtonEvent(dpy_, button, False, CurrentTime);
  XFlush(dpy_);
}

namespace {
// The accessibility settings that change how key presses register; slow keys, for one, ignores
// short presses. Auto-repeat is not among them, so ResetKeyboard leaves it alone.
constexpr unsigned kKeyboardControls = XkbStickyKeysMask | XkbSlowKeysMask | XkbBounceKeysMask | XkbMouseKeysMask |
                                       XkbMouseKeysAccelMask | XkbAccessXTimeoutMask | XkbAccessXFeedbackMask;
}  // namespace

std::string XSession::KeyboardState() {
  XkbStateRec st{};
  XkbGetState(dpy_, XkbUseCoreKbd, &st);
  // No parts of the map are asked for: this only provides a description for XkbGetControls to fill
  // in. If either call fails, the controls are reported as 0.
  XkbDescPtr desc = XkbGetMap(dpy_, 0, XkbUseCoreKbd);
  unsigned enabled = 0;
  if (desc != nullptr && XkbGetControls(dpy_, XkbAllControlsMask, desc) == Success && desc->ctrls != nullptr)
    enabled = desc->ctrls->enabled_ctrls;
  if (desc != nullptr) XkbFreeKeyboard(desc, 0, True);
  char buf[160];
  std::snprintf(buf, sizeof buf, "locked mods %#x, latched mods %#x, group %d, controls %#x", st.locked_mods,
                st.latched_mods, st.group, enabled & kKeyboardControls);
  return buf;
}

void XSession::ResetKeyboard() {
  // In these calls the first number says which bits to change and the second gives their new
  // values, so 0xff with 0 clears all eight modifiers.
  XkbLockModifiers(dpy_, XkbUseCoreKbd, 0xff, 0);
  XkbLatchModifiers(dpy_, XkbUseCoreKbd, 0xff, 0);
  XkbLockGroup(dpy_, XkbUseCoreKbd, 0);
  XkbChangeEnabledControls(dpy_, XkbUseCoreKbd, kKeyboardControls, 0);
  // Waits until the server has applied the changes, so that keys faked next meet a clean state.
  XSync(dpy_, False);
}

// Gives 0 when no key of the current layout produces the key sym.
unsigned XSession::KeycodeOf(unsigned long keysym) { return XKeysymToKeycode(dpy_, keysym); }

bool XSession::Ping(Window w, const std::function<bool()>& alive, std::chrono::milliseconds timeout) {
  // Stamps only grow, so an answer to an earlier ping cannot pass for an answer to this one.
  const long stamp = ++ping_sent_;
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = w;
  e.xclient.message_type = AtomNamed("WM_PROTOCOLS");
  e.xclient.format = 32;
  e.xclient.data.l[0] = static_cast<long>(AtomNamed("_NET_WM_PING"));
  e.xclient.data.l[1] = stamp;
  e.xclient.data.l[2] = static_cast<long>(w);
  XSendEvent(dpy_, w, False, NoEventMask, &e);
  XFlush(dpy_);
  bool answered = false;
  // The wait also ends when alive() turns false, so its own result does not prove an answer;
  // answered does. It is tested first, so a reply that came just before the program ended still
  // counts.
  WaitFor([&] { return (answered = pong_seen_ >= stamp) || !alive(); }, timeout);
  return answered;
}

// Asks the window manager for the frame extents of a tiny window and waits for the property it
// writes in reply. As the request queues behind earlier events, the reply shows that those have
// been taken in.
bool XSession::SyncWindowManager(std::chrono::milliseconds timeout) {
  if (wm_sync_ == 0) {
    // Created once and never mapped, so FindMapped cannot return it. Track also sees it, and the
    // mask selected there still includes property changes.
    wm_sync_ = XCreateSimpleWindow(dpy_, DefaultRootWindow(dpy_), 0, 0, 1, 1, 0, 0, 0);
    XSelectInput(dpy_, wm_sync_, PropertyChangeMask);
  }
  XDeleteProperty(dpy_, wm_sync_, AtomNamed("_NET_FRAME_EXTENTS"));
  XSync(dpy_, False);
  WaitFor([] { return true; }, std::chrono::milliseconds(0));  // the deletion's own PropertyNotify
  // Cleared only after the queue is drained, so an answer already waiting there is not taken for
  // the new one.
  wm_synced_ = false;
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = wm_sync_;
  e.xclient.message_type = AtomNamed("_NET_REQUEST_FRAME_EXTENTS");
  e.xclient.format = 32;
  XSendEvent(dpy_, DefaultRootWindow(dpy_), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
  XFlush(dpy_);
  return WaitFor([&] { return wm_synced_; }, timeout);
}

bool XSession::WaitFor(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  const int fd = ConnectionNumber(dpy_);
  for (;;) {
    // Xlib's own queue is emptied before the poll, which sees only the socket. XPending also
    // flushes pending requests. As done() is tested before the time left, a timeout of 0 still
    // handles waiting events and tests once.
    while (XPending(dpy_) > 0) {
      XEvent e;
      XNextEvent(dpy_, &e);
      Handle(e);
    }
    if (done()) return true;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return false;
    // Wake on the next X event; a short bound lets conditions that are not
    // X events (a child's exit) be seen too.
    pollfd pfd{fd, POLLIN, 0};
    // With 5000 ms left this sleeps at most 10, with 3 left at most 3. The bound also covers
    // events that done() pulled into Xlib's queue through a round trip of its own.
    poll(&pfd, 1, static_cast<int>(std::min<long long>(left, 10)));
  }
}

std::string XSession::Title(Window w) {
  XTextProperty prop;
  std::string title;
  // The UTF-8 name is preferred and the older WM_NAME is the fallback. A window with neither, or
  // one already gone, gives an empty title.
  if (XGetTextProperty(dpy_, w, &prop, AtomNamed("_NET_WM_NAME")) && prop.value != nullptr) {
    title.assign(reinterpret_cast<char*>(prop.value), prop.nitems);
    XFree(prop.value);
  } else if (XGetWMName(dpy_, w, &prop) && prop.value != nullptr) {
    title.assign(reinterpret_cast<char*>(prop.value), prop.nitems);
    XFree(prop.value);
  }
  return title;
}

Window XSession::FindMapped(const std::string& title, int width, int height) {
  // The title is compared last because it costs a round trip to the server, while the other tests
  // read only the table.
  for (auto& [id, c] : clients_)
    if (c.mapped && c.width == width && c.height == height && Title(id) == title) return id;
  return 0;
}

void XSession::RootPosition(Window w, int& x, int& y) {
  Window child;
  // Translates the window's own origin, since the position in its attributes is relative to its
  // parent, which may be the window manager's frame.
  XTranslateCoordinates(dpy_, w, DefaultRootWindow(dpy_), 0, 0, &x, &y, &child);
}

std::vector<Atom> XSession::AtomList(Window w, const char* property) {
  Atom type;
  int format;
  unsigned long n = 0, after;
  unsigned char* data = nullptr;
  std::vector<Atom> atoms;
  if (XGetWindowProperty(dpy_, w, AtomNamed(property), 0, 64, False, XA_ATOM, &type, &format, &n, &after, &data) ==
          Success &&
      data != nullptr) {
    // Xlib hands over format 32 data as an array of longs, the width of an Atom, so the cast fits
    // on 64-bit systems too. The 64 in the request limits the list to 64 atoms.
    const auto* a = reinterpret_cast<const Atom*>(data);
    atoms.assign(a, a + n);
  }
  if (data != nullptr) XFree(data);
  return atoms;
}

QImage XSession::Grab(Window w) {
  XWindowAttributes a;
  if (!XGetWindowAttributes(dpy_, w, &a)) return {};
  int x, y;
  RootPosition(w, x, y);
  // Reads the root's pixels, so anything covering the window is in the picture. The window must
  // lie wholly on the screen, or XGetImage fails and the result is a null image.
  XImage* img = XGetImage(dpy_, DefaultRootWindow(dpy_), x, y, a.width, a.height, AllPlanes, ZPixmap);
  if (img == nullptr) return {};
  QImage out(a.width, a.height, QImage::Format_RGB32);
  for (int j = 0; j < a.height; ++j)
    for (int i = 0; i < a.width; ++i) {
      const unsigned long p = XGetPixel(img, i, j);
      // The shifts fit a visual with eight bits each for red, green and blue from the top down:
      // 0x336699 gives 51, 102 and 153.
      out.setPixel(i, j, qRgb((p & img->red_mask) >> 16, (p & img->green_mask) >> 8, p & img->blue_mask));
    }
  XDestroyImage(img);
  return out;
}

// Goes to the root, where the window manager picks it up and passes the wish on to the program.
// The call does not wait for the window to close.
void XSession::RequestClose(Window w) {
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = w;
  e.xclient.message_type = AtomNamed("_NET_CLOSE_WINDOW");
  e.xclient.format = 32;
  e.xclient.data.l[0] = CurrentTime;
  e.xclient.data.l[1] = 2;  // from a pager or the like: the user's request
  XSendEvent(dpy_, DefaultRootWindow(dpy_), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
  XFlush(dpy_);
}

std::string XSession::ActiveGrabs() {
  // The server lists its grabs when a key bound to XF86LogGrabInfo is
  // pressed; xdotool binds that key sym to a spare key code for the press.
  const std::string log = work_dir_ + "/xvfb.log";
  // The log's present size marks where the new listing will begin, so earlier listings are
  // skipped.
  const auto start = static_cast<std::streamoff>(std::filesystem::file_size(log));
  if (Run({"xdotool", "key", "XF86LogGrabInfo"}) != 0) return "(the server's grabs cannot be listed)";
  XSync(dpy_, False);
  const std::string active = "Active grab", end = "End list of registered passive grabs";
  std::string said;
  const auto deadline = Clock::now() + std::chrono::seconds(5);
  while (said.find(end) == std::string::npos && Clock::now() < deadline) {
    // The file is read afresh from that mark on each round until the closing line is there; after
    // five seconds whatever has come is used.
    std::ifstream in(log);
    in.seekg(start);
    said.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (said.find(end) == std::string::npos) poll(nullptr, 0, 10);
  }
  // The active grabs come first, before the passive ones of every client;
  // an active grab that a passive one started has the same id as that one,
  // whose entry names its window.
  const std::size_t passive = std::min(said.find("Printing all currently registered grabs"), said.size());
  std::string out;
  for (std::size_t at = said.find(active); at < passive; at = said.find(active, at + 1)) {
    // An entry runs up to the next active grab, or to the start of the passive list.
    const std::size_t next = std::min(said.find(active, at + 1), passive);
    out += said.substr(at, next - at);
    // The id is the word after "Active grab ": from "Active grab 0x40 (" it is 0x40. The blank
    // after it in the search below keeps 0x400 from matching.
    const std::size_t id_end = said.find(' ', at + active.size() + 1);
    const std::string id = said.substr(at + active.size() + 1, id_end - (at + active.size() + 1));
    const std::size_t from = said.find("grab " + id + " ", passive);
    if (from != std::string::npos) {
      // The end of the second line: the passive entry's heading and the line below it are both
      // kept.
      const std::size_t line_end = said.find('\n', said.find('\n', from) + 1);
      out += "      started by the passive " + said.substr(from, line_end - from);
    }
  }
  return out;
}

int XSession::Run(const std::vector<std::string>& argv) {
  const pid_t pid = Spawn(argv, {"DISPLAY=" + display_name_}, -1, -1);
  int status = 0;
  waitpid(pid, &status, 0);
  // Follows the shell's convention: an exit with 3 gives 3, a death by signal 9 gives 137.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// --- child processes ---------------------------------------------------------------

Child::Child(const std::vector<std::string>& argv, const std::vector<std::string>& env_overrides) {
  int fds[2];
  // Close-on-exec keeps programs started later from holding this pipe open; the child itself gets
  // its end as descriptor 2.
  if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  pid_ = Spawn(argv, env_overrides, -1, fds[1]);
  err_fd_ = fds[0];
  exit_fd_ = static_cast<int>(syscall(SYS_pidfd_open, pid_, 0));  // readable once the child has exited
  // Lets Drain read until the pipe is empty and return instead of blocking there.
  fcntl(err_fd_, F_SETFL, O_NONBLOCK);
}

Child::~Child() {
  // Running reaps a child that has already ended, so the kill only reaches a pid that is still
  // this child's.
  if (Running()) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  close(err_fd_);
  if (exit_fd_ >= 0) close(exit_fd_);
}

void Child::Drain() {
  char buf[4096];
  ssize_t n;
  while ((n = read(err_fd_, buf, sizeof buf)) > 0) err_.append(buf, static_cast<std::size_t>(n));
}

bool Child::Running() {
  // waitpid hands out an exit status once only, so it is kept in status_, and a value of 0 or more
  // means the child is already reaped.
  if (status_ >= 0) return false;
  int st = 0;
  if (waitpid(pid_, &st, WNOHANG) == pid_) {
    status_ = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
    return false;
  }
  return true;
}

int Child::Wait(std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  while (Running()) {
    // Emptied on each round, because a child that fills the pipe would block in its write and
    // never exit.
    Drain();
    // On a timeout the child is left running, and Wait can be called again.
    if (Clock::now() > deadline) return -1;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    pollfd pfds[2] = {{err_fd_, POLLIN, 0}, {exit_fd_, POLLIN, 0}};
    // Wakes on output or on the exit. Without a pidfd only the pipe is watched, which also wakes
    // when its last writer closes it.
    poll(pfds, exit_fd_ >= 0 ? 2 : 1, static_cast<int>(std::max<long long>(left, 0)));
  }
  // Picks up what was written between the last round and the exit.
  Drain();
  return status_;
}

// Gives everything written since the start, not just what is new since the last call.
std::string Child::Stderr() {
  Drain();
  return err_;
}
