#include "script/dump_line.h"

#include <charconv>
#include <string_view>

namespace {

void AppendJsonString(std::string& out, std::string_view s) {
  out += '"';
  for (const char ch : s) {
    const unsigned char c = static_cast<unsigned char>(ch);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += ch;
    } else if (c < 0x20) {
      static constexpr char kHex[] = "0123456789abcdef";
      out += "\\u00";
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += ch;
    }
  }
  out += '"';
}

// The shortest text that reads back as the same 32-bit float.
void AppendFloat(std::string& out, vb::Single v) {
  char buf[32];
  const auto res = std::to_chars(buf, buf + sizeof buf, v.value());
  out.append(buf, res.ptr);
}

void AppendBox(std::string& out, const forms::Shape& s) {
  out += '[';
  AppendFloat(out, s.Left);
  out += ',';
  AppendFloat(out, s.Top);
  out += ',';
  AppendFloat(out, s.Width);
  out += ',';
  AppendFloat(out, s.Height);
  out += ']';
}

}  // namespace

std::string DumpLine(Program& P) {
  std::string s;
  s.reserve(1024);
  auto num = [&s](const char* key, long v) {
    s += '"';
    s += key;
    s += "\":";
    s += std::to_string(v);
    s += ',';
  };
  auto key = [&s](const char* k) {
    s += '"';
    s += k;
    s += "\":";
  };
  s += '{';
  num("BallDX", P.BallDX.value());
  num("BallDY", P.BallDY.value());
  num("BatDX", P.BatDX.value());
  num("Lives", P.Lives.value());
  num("Level", P.Level.value());
  num("GameSpeed", P.GameSpeed.value());
  num("Score", P.Score.value());
  num("HighScore", P.HighScore.value());
  num("LastBrick", P.LastBrick.value());
  num("BricksLeft", P.BricksLeft.value());
  key("HighScoreName");
  AppendJsonString(s, P.HighScoreName);
  s += ',';
  num("QuitGame", P.QuitGame.value());
  num("InTick", P.frmGame.InTick.value());
  key("Ball");
  AppendBox(s, P.frmGame.Ball);
  s += ',';
  key("Bat");
  AppendBox(s, P.frmGame.Bat);
  s += ',';
  key("Bricks");
  s += '[';
  for (int i = 0; i < frmGame::kBrickCount; ++i) {
    const forms::Shape& b = P.frmGame.Bricks(i);
    if (i > 0) s += ',';
    s += '[' + std::to_string(b.Visible.value()) + ',' + std::to_string(b.FillStyle.value()) + ']';
  }
  s += "],";
  num("Interval", P.frmGame.tmrGameSpeed.Interval());
  num("Enabled", P.frmGame.tmrGameSpeed.Enabled().value());
  key("ScoreBar");
  AppendJsonString(s, P.frmGame.ScoreBar.Caption);
  s += ',';
  key("Open");
  s += '[';
  for (const forms::Form* f : P.Rt.OpenModals()) {
    if (s.back() != '[') s += ',';
    AppendJsonString(s, f->Design.Name);
  }
  s += "],";
  key("PausedCaption");
  AppendJsonString(s, P.frmGamePaused.CurrentCaption());
  s += ',';
  key("MenuLabel");
  if (P.frmMenu.Loaded()) AppendJsonString(s, P.frmMenu.lblHiscore.Caption);
  else s += "null";
  s += ',';
  key("NameBox");
  if (P.frmNewHiscore.Loaded()) AppendJsonString(s, P.frmNewHiscore.NewHiScore.Text);
  else s += "null";
  s += "}\n";
  return s;
}
