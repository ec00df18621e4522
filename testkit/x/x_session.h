// A private X server (Xvfb) with a window manager (openbox), for running the
// real program and looking at its windows as a player would.
#pragma once

// Qt first: Xlib's macros (Status, None, Bool) would break its headers.
#include <QImage>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <sys/types.h>

#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <vector>

class XSession {
 public:
  // Starts Xvfb with one screen (WIDTHxHEIGHTxDEPTH) and openbox (with the
  // config file given, by default the one kept with this harness) and waits
  // until the window manager has taken over the screen. Programs started from
  // here on see this server only, and a private runtime directory when the
  // test's environment names none, as in a desktop session.
  explicit XSession(const std::string& openbox_config = DefaultOpenboxConfig(),
                    const std::string& screen = "1024x768x24");
  ~XSession();
  XSession(const XSession&) = delete;
  XSession& operator=(const XSession&) = delete;

  static std::string DefaultOpenboxConfig();
  // The same settings without openbox's clicks on the clients' own windows
  // (focus and raise on a press there): openbox then takes no synchronous
  // grab of the pointer on them. For input far faster than a player's.
  static std::string OpenboxConfigWithoutClickFocus();

  const std::string& DisplayName() const { return display_name_; }
  // The environment overrides (see Child) for a program run on this server:
  // DISPLAY set to it, QT_QPA_PLATFORM removed, then `more`.
  std::vector<std::string> ClientEnvironment(std::vector<std::string> more = {}) const;
  Display* Dpy() const { return dpy_; }

  // A top-level client window of a program, as the test has seen it.
  struct Client {
    Window id = 0;
    int width = 0, height = 0;  // client area
    bool mapped = false;
    bool ever_mapped = false;
  };

  // Handles X events until `done` holds or `timeout` passes; false on timeout.
  bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds timeout);
  // The mapped client window with this title and client size, or 0.
  Window FindMapped(const std::string& title, int width, int height);
  // Every top-level window created since the session began.
  const std::map<Window, Client>& Clients() const { return clients_; }
  // Hands every X event read from here on to `observer`, once the session
  // has taken it in (an empty one stops that): for what a caller follows
  // beyond the windows, such as their damage.
  void OnEvent(std::function<void(const XEvent&)> observer) { observer_ = std::move(observer); }

  std::string Title(Window w);
  // The client area's position on the screen.
  void RootPosition(Window w, int& x, int& y);
  std::vector<Atom> AtomList(Window w, const char* property);
  Atom AtomNamed(const char* name);
  // A screenshot of a window's client area.
  QImage Grab(Window w);
  // Asks the window manager to close the window, as its close box does.
  void RequestClose(Window w);
  // Input as the devices give it, through the XTEST extension: a key
  // (pressed again while down, it is an auto-repeat), and a button at a point
  // of the screen.
  void FakeKey(unsigned keycode, bool press);
  void FakeClick(int root_x, int root_y, unsigned button);
  unsigned KeycodeOf(unsigned long keysym);
  // The keyboard's state as a storm may leave it (locked or latched
  // modifiers, another group, sticky or slow keys switched on from the
  // keyboard), described, and then put back to that of a fresh server.
  std::string KeyboardState();
  void ResetKeyboard();
  // Sends the window manager's ping to a client window; true once it has
  // answered, false when `alive` stops holding or `timeout` passes first.
  bool Ping(Window w, const std::function<bool()>& alive, std::chrono::milliseconds timeout);
  // The grabs the X server holds now, as it lists them in its log: for each
  // active grab, the client (its pid and command line), the device, whether
  // it holds the device frozen, and the window of the passive grab it came
  // from, if any. Empty when none is held.
  std::string ActiveGrabs();
  // Returns once the window manager has handled everything sent to it
  // before this call: it answers a _NET_REQUEST_FRAME_EXTENTS for a window
  // of the session's own by setting that window's _NET_FRAME_EXTENTS. False
  // when `timeout` passes first.
  bool SyncWindowManager(std::chrono::milliseconds timeout);
  // Runs a command (xdotool ...) with DISPLAY set to this server; its status.
  int Run(const std::vector<std::string>& argv);
  // Kills the X server at once (SIGKILL), as when it crashes under its
  // clients. The session's own connection is dropped unclosed, so nothing of
  // the session may be used after this but its destructor.
  void KillServer();

 private:
  void Start(const std::string& openbox_config, const std::string& screen);
  void Teardown();
  void Handle(const XEvent& e);
  void Track(Window w, int width, int height);

  pid_t xvfb_ = -1, wm_ = -1;
  Display* dpy_ = nullptr;
  std::string display_name_;
  std::string runtime_dir_;  // made here, removed with the session
  std::string work_dir_;  // the FIFO openbox says it is ready on, the server's log
  std::map<Window, Client> clients_;
  std::function<void(const XEvent&)> observer_;
  long ping_sent_ = 0, pong_seen_ = 0;
  Window wm_sync_ = 0;  // unmapped, for SyncWindowManager
  bool wm_synced_ = false;
};

// Environment overrides for a program that must print nothing of its own: a
// sanitizer build's leak checker is told not to list the system libraries'
// leaks it was told to ignore.
std::vector<std::string> WithQuietLeakReport(std::vector<std::string> env);

// A child process with its standard error kept in a pipe.
class Child {
 public:
  Child(const std::vector<std::string>& argv, const std::vector<std::string>& env_overrides);
  ~Child();
  pid_t Pid() const { return pid_; }
  // Waits for the exit; -1 on timeout. A signal gives 128 + signal.
  int Wait(std::chrono::milliseconds timeout);
  bool Running();
  std::string Stderr();  // everything it wrote to stderr so far

 private:
  void Drain();
  pid_t pid_ = -1;
  int err_fd_ = -1;
  int exit_fd_ = -1;
  int status_ = -1;
  std::string err_;
};
