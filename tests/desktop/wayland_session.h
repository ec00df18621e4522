// A private Wayland compositor (sway, headless, drawing with pixman) for
// running the real program natively on Wayland, with a virtual keyboard and
// pointer to give it input and screenshots to look at it.
#pragma once

#include <QImage>
#include <QJsonObject>
#include <QRect>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "testkit/x/x_session.h"

class WaylandSession {
 public:
  static constexpr int kWidth = 1024, kHeight = 768;

  // Starts sway (as the user `nobody` when the test runs as root: sway
  // refuses to run as root) and the input client. Throws, with the reason,
  // when the compositor cannot be started.
  explicit WaylandSession(const std::string& input_client);
  ~WaylandSession();
  WaylandSession(const WaylandSession&) = delete;
  WaylandSession& operator=(const WaylandSession&) = delete;

  // The environment of a client of this compositor: its socket, a private
  // runtime directory, and no X display.
  std::vector<std::string> ClientEnvironment() const;

  // A toplevel window as the compositor shows it.
  struct View {
    std::string title;
    int pid = 0;
    QRect content;  // where its surface's window geometry is on the output
    bool focused = false;
    // Whether sway has put its title bar on the window yet. Until it has, it
    // shows the window where it would stand without one, and once it does it
    // moves the window down by the title bar's height.
    bool title_bar = false;
  };
  std::vector<View> Views();
  // The first view of a program with this title and size, if one is shown.
  std::optional<View> Find(int pid, const std::string& title, int width, int height);
  std::optional<View> Titled(int pid, const std::string& title);  // of any size

  QImage Grab(const QRect& r);              // a screenshot of a part of the output (grim)
  void Key(unsigned code);                  // a Linux input event code
  void Click(int x, int y);                 // the left button, at a point of the output
  bool Command(const std::string& command);  // swaymsg COMMAND; true when it succeeded

 private:
  std::string Capture(const std::string& shell_command);

  std::string compositor_dir_, client_dir_;
  std::string wayland_display_, ipc_socket_;
  std::unique_ptr<Child> sway_, input_;
  int commands_ = -1;  // the input client's command FIFO, for writing
};
