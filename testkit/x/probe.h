// What the measurements of the real program read from outside it: its CPU
// time and peak memory from /proc, its windows through the X server, and the
// ball and bat in a screenshot of the playfield, for a bot that follows the
// ball with the arrow keys.
#pragma once

#include <dirent.h>
#include <sys/types.h>

#include <QImage>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>

#include "testkit/window_geometry.h"
#include "testkit/x/x_session.h"

namespace probe {

using namespace std::chrono_literals;

inline double Ms(std::chrono::steady_clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// CPU time of a process, all its threads, in seconds: the first field of
// /proc/<pid>/task/<tid>/schedstat is the time run, in nanoseconds.
inline double CpuSeconds(pid_t pid) {
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  double total = 0;
  if (DIR* dir = opendir(tasks.c_str())) {
    while (const dirent* e = readdir(dir)) {
      if (e->d_name[0] == '.') continue;
      std::ifstream in(tasks + "/" + e->d_name + "/schedstat");
      unsigned long long ns = 0;
      if (in >> ns) total += static_cast<double>(ns) / 1e9;
    }
    closedir(dir);
  }
  return total;
}

// Peak resident memory (VmHWM) in KiB, or -1.
inline long PeakRssKiB(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string key;
  long value = 0;
  while (in >> key) {
    if (key == "VmHWM:") {
      in >> value;
      return value;
    }
    std::getline(in, key);
  }
  return -1;
}

inline Window WaitForWindow(XSession& x, const char* title, int w, int h, std::chrono::milliseconds timeout = 20s) {
  Window found = 0;
  x.WaitFor([&] { return (found = x.FindMapped(title, w, h)) != 0; }, timeout);
  return found;
}

inline void ClickGo(XSession& x, Window menu) {
  const geometry::Point go = geometry::Middle("frmMenu", "cmdGo");
  x.Run({"xdotool", "mousemove", "--window", std::to_string(menu), std::to_string(go.x), std::to_string(go.y),
         "click", "1"});
}

// The ball's centre column (white pixels below the bricks) and the bat's
// (dark pixels along its middle row); -1 when not found.
inline void FindBallAndBat(const QImage& shot, int& ball_x, int& bat_x) {
  const int kGameW = geometry::Game().width, kGameH = geometry::Game().height;
  long sum = 0, n = 0;
  for (int y = 120; y < kGameH; y += 2)
    for (int x = 0; x < kGameW; ++x)
      if (shot.pixel(x, y) == qRgb(255, 255, 255)) sum += x, ++n;
  ball_x = n > 0 ? static_cast<int>(sum / n) : -1;
  sum = n = 0;
  for (int x = 0; x < kGameW; ++x)
    if (qGray(shot.pixel(x, 340)) < 64) sum += x, ++n;
  bat_x = n > 20 ? static_cast<int>(sum / n) : -1;
}

// One turn of the bot that plays the real game from outside: after a game
// over it clicks Go! in the new menu and turns back to the game window
// (new_game); otherwise `key` is the arrow that brings the bat under the
// ball, or null when the bat is close enough or neither was found.
struct BotMove {
  bool new_game = false;
  const char* key = nullptr;
};
inline BotMove NextBotMove(XSession& x, Window field) {
  const geometry::Size menu_size = geometry::Menu();
  if (const Window menu = x.FindMapped("Quorrel", menu_size.width, menu_size.height); menu != 0) {
    ClickGo(x, menu);
    x.WaitFor([&] { return x.FindMapped("Quorrel", menu_size.width, menu_size.height) == 0; }, 5s);
    x.Run({"xdotool", "windowactivate", "--sync", std::to_string(field)});
    return {true, nullptr};
  }
  int ball = -1, bat = -1;
  FindBallAndBat(x.Grab(field), ball, bat);
  if (ball >= 0 && bat >= 0 && std::abs(ball - bat) > 12) return {false, ball < bat ? "Left" : "Right"};
  return {};
}

}  // namespace probe
