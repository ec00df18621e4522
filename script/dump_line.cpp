/*
 * Builds the dump as one JSON object by walking the state table: each row gives a key, a kind and,
 * through `of`, the place in the given program where the value lives. The kind decides which
 * member of that target is read, so the two must agree in each row. The order of the rows is the
 * order of the keys.
 */
#include "script/dump_line.h"

#include <string_view>

#include "script/float_text.h"
#include "script/state_table.h"

namespace {

void AppendJsonString(std::string& out, std::string_view s) {
  out += '"';
  for (const char ch : s) {
    // Where char is signed, a byte from 0x80 up would be negative and pass for a control character
    // below; unsigned, it is copied unchanged.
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

void AppendBox(std::string& out, const forms::Shape& s) {
  out += '[';
  headless::AppendFloatText(out, s.Left.value());
  out += ',';
  headless::AppendFloatText(out, s.Top.value());
  out += ',';
  headless::AppendFloatText(out, s.Width.value());
  out += ',';
  headless::AppendFloatText(out, s.Height.value());
  out += ']';
}

void AppendValue(std::string& s, state::Kind kind, const state::Target& t) {
  using state::Kind;
  switch (kind) {
    case Kind::Int16:
      s += std::to_string(t.int16->value());
      return;
    case Kind::Text:
      return AppendJsonString(s, *t.text);
    case Kind::Box:
      return AppendBox(s, *t.shape);
    case Kind::Bricks:
      s += '[';
      for (int i = 0; i < frmGameForm::kBrickCount; ++i) {
        const forms::Shape& b = (*t.bricks)(i);
        if (i > 0) s += ',';
        s += '[' + std::to_string(b.Visible.value()) + ',' + std::to_string(b.FillStyle.value()) + ']';
      }
      s += ']';
      return;
    case Kind::Interval:
      s += std::to_string(t.timer->Interval());
      return;
    case Kind::Enabled:
      s += std::to_string(t.timer->Enabled().value());
      return;
    case Kind::Caption:
      return AppendJsonString(s, *t.shown);
    case Kind::WindowText:
      // An unloaded window gives null, distinct from a loaded one whose text is empty, "".
      if (t.window->Loaded()) AppendJsonString(s, *t.shown);
      else s += "null";
      return;
    case Kind::Windows:
      s += '[';
      for (const forms::Form* f : t.runtime->OpenModals()) {
        // Each name ends in a quote, so a final '[' means none is written yet.
        if (s.back() != '[') s += ',';
        AppendJsonString(s, f->Design.Name);
      }
      s += ']';
      return;
  }
}

}  // namespace

std::string DumpLine(Program& P) {
  std::string s;
  s.reserve(1024);
  s += '{';
  for (const state::Row& row : state::Rows()) {
    if (s.size() > 1) s += ',';
    s += '"';
    // The key goes in unescaped, so it must need no escaping.
    s += row.key;
    s += "\":";
    AppendValue(s, row.kind, row.of(P));
  }
  s += "}\n";
  return s;
}
