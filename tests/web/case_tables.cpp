// Prints the shared case tables as one JSON object, for the page's tests to
// drive on the real page: {"nameBox": [...], "highScoreWindow": "...",
// "closing": {"closings": [...], "phases": [...]}, "clientSize": {"frmMenu":
// [width, height], ...}, "firstBrick": [x, y, width, height]}:
// highScoreWindow the script the name box's cases are played after, the last
// two the windows' client areas and the box of Bricks(0) in pixels. Built for
// node with the rest of the browser build.
#include <gtest/gtest.h>

#include <iostream>
#include <string>
#include <utility>

#include "testkit/window_geometry.h"
#include "tests/closing_phases.h"
#include "tests/name_box_cases.h"
#include "tests/web/json_text.h"

namespace {

using web_tests::Json;

// The words go into the JSON unescaped, so they must need no escaping.
const char* WayName(name_box::Way w) {
  switch (w) {
    case name_box::Way::Typed: return "typed";
    case name_box::Way::Pasted: return "pasted";
    case name_box::Way::Committed: return "committed";
  }
  // Reached only by a value that is none of the enumerators.
  return "";
}

const char* OutcomeName(closing::Outcome o) {
  switch (o) {
    case closing::Outcome::Ends: return "ends";
    case closing::Outcome::Plays: return "plays";
    case closing::Outcome::Menu: return "menu";
  }
  return "";
}

}  // namespace

int main() {
  std::string out = "{\"nameBox\":[";
  const char* sep = "";
  for (const name_box::Case& c : name_box::Cases()) {
    out += sep + std::string("{\"what\":") + Json(c.what) + ",\"way\":\"" + WayName(c.way) +
           "\",\"input\":" + Json(c.input) + ",\"held\":" + Json(c.held) + "}";
    sep = ",";
  }
  out += "],\"highScoreWindow\":" + Json(closing::kHighScore + "tick\n");
  out += ",\"closing\":{\"closings\":[";
  sep = "";
  for (const std::string& c : closing::kClosings) {
    out += sep + Json(c);
    sep = ",";
  }
  out += "],\"phases\":[";
  sep = "";
  for (const closing::Phase& p : closing::Phases()) {
    out += sep + std::string("{\"name\":") + Json(p.name) + ",\"script\":" + Json(p.script) + ",\"open\":" +
           Json(p.open) + ",\"inTick\":" + Json(p.in_tick) + ",\"allowed\":[";
    const char* sep2 = "";
    for (const closing::Allowed& a : p.allowed) {
      out += sep2 + std::string("{\"action\":") + Json(a.action) + ",\"outcome\":\"" + OutcomeName(a.outcome) +
             "\",\"fields\":{";
      const char* sep3 = "";
      for (const auto& [key, value] : a.fields) {
        out += sep3 + Json(key) + ":" + value;
        sep3 = ",";
      }
      out += "}}";
      sep2 = ",";
    }
    out += "]}";
    sep = ",";
  }
  out += "]},\"clientSize\":{";
  sep = "";
  for (const auto& [form, size] : {std::pair{"frmMenu", geometry::Menu()}, std::pair{"frmGame", geometry::Game()},
                                   std::pair{"frmGamePaused", geometry::Pause()},
                                   std::pair{"frmNewHiscore", geometry::HighScore()}}) {
    out += sep + Json(form) + ":[" + std::to_string(size.width) + "," + std::to_string(size.height) + "]";
    sep = ",";
  }
  const forms::IntRect brick = geometry::Box("frmGame", "Bricks(0)");
  out += "},\"firstBrick\":[" + std::to_string(brick.x) + "," + std::to_string(brick.y) + "," +
         std::to_string(brick.w) + "," + std::to_string(brick.h) + "]}\n";
  std::cout << out;
  return std::cout.good() ? 0 : 1;
}
