/*
 * Runs sway and an input client as child processes in private temporary directories and drives
 * them for a test. The constructor's order matters, as each step needs the one before: directories
 * and configuration, sway, its two sockets, the FIFO, then the input client that reads it. Input
 * then travels as text lines through the FIFO, while window queries, screenshots and sway commands
 * go through Capture, which runs a shell command and returns its output. Capture gives "" on
 * failure, so the start-up loops just ask again. The destructor takes everything down in reverse.
 */
#include "wayland_session.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <system_error>
#include <thread>

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// One deadline made from this covers all three waits of the constructor together, not each in
// turn.
constexpr auto kStartTimeout = 20s;

std::string MakeDir(const char* name) {
  // mkdtemp overwrites the six X's in place, so the string must be writable; the directory it
  // makes is open to its owner alone.
  std::string dir = fs::temp_directory_path() / (std::string(name) + "-XXXXXX");
  if (mkdtemp(dir.data()) == nullptr) throw std::runtime_error("mkdtemp");
  return dir;
}

// The first entry of a directory whose name starts with `prefix` and is not a
// lock file, or "".
std::string EntryStarting(const std::string& dir, const std::string& prefix) {
  std::error_code ec;
  // With the error code, a directory that cannot be opened yields no entries, and the caller sees
  // "" as for no match.
  for (const auto& e : fs::directory_iterator(dir, ec)) {
    const std::string name = e.path().filename();
    // libwayland puts a lock file beside its socket: "wayland-1" is taken, "wayland-1.lock" is
    // passed over. The result is the full path, not the bare name.
    if (name.rfind(prefix, 0) == 0 && !name.ends_with(".lock")) return e.path();
  }
  return {};
}

void CollectViews(const QJsonObject& node, std::vector<WaylandSession::View>& views) {
  // The suffix admits both "con" and "floating_con" and keeps out nodes such as "workspace".
  if (node.contains("pid") && node.value("type").toString().endsWith("con")) {
    // window_rect is relative to rect, so the two origins are added: rect at (100, 50) with
    // window_rect at (2, 25) puts the content at (102, 75). The size is taken from geometry
    // instead.
    const QJsonObject rect = node.value("rect").toObject(), inner = node.value("window_rect").toObject(),
                      geometry = node.value("geometry").toObject();
    views.push_back({node.value("name").toString().toStdString(), node.value("pid").toInt(),
                     QRect(rect.value("x").toInt() + inner.value("x").toInt(),
                           rect.value("y").toInt() + inner.value("y").toInt(), geometry.value("width").toInt(),
                           geometry.value("height").toInt()),
                     node.value("focused").toBool(), node.value("border").toString() == "normal"});
  }
  // Floating windows hang in an array of their own, so both are walked; a missing key reads as an
  // empty array.
  for (const char* children : {"nodes", "floating_nodes"})
    for (const QJsonValue child : node.value(children).toArray()) CollectViews(child.toObject(), views);
}

}  // namespace

WaylandSession::WaylandSession(const std::string& input_client) {
  compositor_dir_ = MakeDir("quorrel-sway");
  client_dir_ = MakeDir("quorrel-client");
  const std::string config = compositor_dir_ + "/config";
  // The temporary stream closes at the end of this statement, so the file is complete before sway
  // reads it.
  std::ofstream(config) << "output HEADLESS-1 resolution " << kWidth << "x" << kHeight << " position 0 0\n"
                        << "xwayland disable\n";
  std::vector<std::string> argv = {"sway", "--config", config};
  if (geteuid() == 0) {
    const passwd* nobody = getpwnam("nobody");
    if (nobody == nullptr) throw std::runtime_error("no user 'nobody' to run sway as");
    // mkdtemp left the directory to root alone, and sway must create its sockets there as the
    // other user.
    if (chown(compositor_dir_.c_str(), nobody->pw_uid, nobody->pw_gid) != 0 ||
        chown(config.c_str(), nobody->pw_uid, nobody->pw_gid) != 0)
      throw std::runtime_error("cannot give the compositor's directory to 'nobody'");
    argv.insert(argv.begin(), {"setpriv", "--reuid=" + std::to_string(nobody->pw_uid),
                               "--regid=" + std::to_string(nobody->pw_gid), "--clear-groups", "--"});
  }
  // XDG_RUNTIME_DIR is where sway puts the sockets that the loop below looks for. The WLR settings
  // let it start without a screen, a GPU or input devices.
  sway_ = std::make_unique<Child>(argv, std::vector<std::string>{"XDG_RUNTIME_DIR=" + compositor_dir_,
                                                                 "HOME=" + compositor_dir_, "WLR_BACKENDS=headless",
                                                                 "WLR_RENDERER=pixman", "WLR_LIBINPUT_NO_DEVICES=1",
                                                                 "WAYLAND_DISPLAY", "DISPLAY", "SWAYSOCK",
                                                                 "I3SOCK"});
  const auto deadline = std::chrono::steady_clock::now() + kStartTimeout;
  while ((wayland_display_ = EntryStarting(compositor_dir_, "wayland-")).empty() ||
         (ipc_socket_ = EntryStarting(compositor_dir_, "sway-ipc.")).empty()) {
    if (!sway_->Running()) throw std::runtime_error("sway did not start: " + sway_->Stderr());
    if (std::chrono::steady_clock::now() > deadline) throw std::runtime_error("sway did not open its sockets");
    std::this_thread::sleep_for(10ms);
  }
  // The IPC socket answers once the configuration has been read.
  while (Capture("swaymsg -s '" + ipc_socket_ + "' -t get_version").empty()) {
    if (!sway_->Running()) throw std::runtime_error("sway ended: " + sway_->Stderr());
    if (std::chrono::steady_clock::now() > deadline) throw std::runtime_error("sway does not answer");
    std::this_thread::sleep_for(10ms);
  }

  const std::string fifo = client_dir_ + "/input";
  if (mkfifo(fifo.c_str(), 0600) != 0) throw std::runtime_error("mkfifo");
  // Close-on-exec keeps this write end out of the programs started later; a copy held there would
  // keep the input client from ever seeing the end of the FIFO.
  commands_ = open(fifo.c_str(), O_RDWR | O_CLOEXEC);  // opens without waiting for the reader
  input_ = std::make_unique<Child>(
      std::vector<std::string>{input_client, fifo, std::to_string(kWidth), std::to_string(kHeight)},
      ClientEnvironment());
  // Its devices are there once the seat has both a keyboard and a pointer.
  while (Capture("swaymsg -s '" + ipc_socket_ + "' -t get_seats -r").find("\"pointer\"") == std::string::npos ||
         Capture("swaymsg -s '" + ipc_socket_ + "' -t get_seats -r").find("\"keyboard\"") == std::string::npos) {
    if (!input_->Running()) throw std::runtime_error("the input client ended: " + input_->Stderr());
    if (std::chrono::steady_clock::now() > deadline) throw std::runtime_error("no virtual keyboard and pointer");
    std::this_thread::sleep_for(10ms);
  }
}

WaylandSession::~WaylandSession() {
  // Closing the FIFO ends the input client's read loop, so it can exit by itself within the wait
  // below.
  if (commands_ >= 0) close(commands_);
  if (input_) input_->Wait(5s);
  input_.reset();
  // This goes through the IPC socket, so it must come before the directories are removed.
  if (sway_) Command("exit");
  if (sway_ && sway_->Wait(5s) < 0) sway_.reset();  // killed by Child's destructor
  sway_.reset();
  // Passing an error code keeps remove_all from throwing out of the destructor.
  std::error_code ignored;
  fs::remove_all(compositor_dir_, ignored);
  fs::remove_all(client_dir_, ignored);
}

std::vector<std::string> WaylandSession::ClientEnvironment() const {
  // WAYLAND_DISPLAY holds the socket's full path, which libwayland uses without looking in
  // XDG_RUNTIME_DIR. Clients can therefore have a runtime directory of their own, still the
  // caller's when sway's belongs to `nobody`.
  return {"WAYLAND_DISPLAY=" + wayland_display_, "XDG_RUNTIME_DIR=" + client_dir_, "DISPLAY", "QT_QPA_PLATFORM",
          "SWAYSOCK"};
}

std::string WaylandSession::Capture(const std::string& shell_command) {
  std::string out;
  if (FILE* p = popen((shell_command + " 2>/dev/null").c_str(), "r")) {
    char buf[4096];
    std::size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    // A failing command may have printed something already; dropping it lets callers treat any
    // output as success.
    if (pclose(p) != 0) out.clear();
  }
  return out;
}

std::vector<WaylandSession::View> WaylandSession::Views() {
  const std::string tree = Capture("swaymsg -s '" + ipc_socket_ + "' -t get_tree -r");
  std::vector<View> views;
  // Failed output parses to an empty object and so gives no views. Each call asks sway anew, so
  // positions can differ between calls.
  CollectViews(QJsonDocument::fromJson(QByteArray::fromStdString(tree)).object(), views);
  return views;
}

std::optional<WaylandSession::View> WaylandSession::Find(int pid, const std::string& title, int width, int height) {
  // The size tells apart windows that share a title, as the menu and the game window do.
  for (const View& v : Views())
    if (v.pid == pid && v.title == title && v.content.width() == width && v.content.height() == height) return v;
  return std::nullopt;
}

std::optional<WaylandSession::View> WaylandSession::Titled(int pid, const std::string& title) {
  for (const View& v : Views())
    if (v.pid == pid && v.title == title) return v;
  return std::nullopt;
}

QImage WaylandSession::Grab(const QRect& r) {
  // grim wants "X,Y WxH": a 300 by 200 rectangle at (102, 75) becomes "102,75 300x200". If grim
  // fails, the image returned is null.
  const std::string geometry =
      std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) + "x" + std::to_string(r.height());
  const std::string png = Capture("env WAYLAND_DISPLAY='" + wayland_display_ + "' XDG_RUNTIME_DIR='" + client_dir_ +
                                  "' grim -g '" + geometry + "' -");
  return QImage::fromData(QByteArray::fromStdString(png), "PNG");
}

// Returns once the line is in the FIFO, which can be before the compositor has the key, so callers
// poll for the effect.
void WaylandSession::Key(unsigned code) {
  const std::string line = "key " + std::to_string(code) + "\n";
  if (write(commands_, line.data(), line.size()) != static_cast<ssize_t>(line.size()))
    throw std::runtime_error("cannot write to the input client");
}

void WaylandSession::Click(int x, int y) {
  // The newline ends the command, as the client reads whole lines; Click(10, 20) sends "click 10
  // 20".
  const std::string line = "click " + std::to_string(x) + " " + std::to_string(y) + "\n";
  if (write(commands_, line.data(), line.size()) != static_cast<ssize_t>(line.size()))
    throw std::runtime_error("cannot write to the input client");
}

bool WaylandSession::Command(const std::string& command) {
  // The command stands in single quotes for the shell, so it must not contain one itself. The "--"
  // stops swaymsg from taking a leading dash as an option.
  return !Capture("swaymsg -s '" + ipc_socket_ + "' -- '" + command + "'").empty();
}
