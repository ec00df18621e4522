// The name box of the new-high-score window, as a table for every runtime:
// what the player puts into the box, and what a box that takes at most 20
// characters (code points, never half of one) then holds, which is the name
// stored. The box opens with "Pim" selected, so the input replaces it.
#pragma once

#include <string>
#include <vector>

namespace name_box {

// How the input reaches a box with real widgets; a script types it whole.
enum class Way { Typed, Pasted, Committed };

struct Case {
  std::string what;
  Way way;
  std::string input;  // UTF-8
  std::string held;   // UTF-8
};

inline std::string Times(int n, const std::string& s) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

inline const std::string kGrin = "\xF0\x9F\x98\x80";   // U+1F600, beyond the Basic Multilingual Plane
inline const std::string kDiaeresis = "\xCC\x88";      // U+0308, combining

inline const std::vector<Case>& Cases() {
  static const std::vector<Case> cases = {
      {"21 emoji typed", Way::Typed, Times(21, kGrin), Times(20, kGrin)},
      {"19 letters, an emoji, a letter typed", Way::Typed, "abcdefghijklmnopqrs" + kGrin + "t",
       "abcdefghijklmnopqrs" + kGrin},
      // A combining mark counts as a character of its own, as the box counts.
      {"a combining sequence from an input method, its mark the 21st character", Way::Committed,
       "abcdefghijklmnopqZoe" + kDiaeresis, "abcdefghijklmnopqZoe"},
      {"a combining sequence that fits", Way::Typed, "Zoe" + kDiaeresis + " " + kGrin, "Zoe" + kDiaeresis + " " + kGrin},
      {"a paste longer than the limit", Way::Pasted, "Pasted name " + kGrin + " that goes on and on",
       "Pasted name " + kGrin + " that g"},
  };
  return cases;
}

}  // namespace name_box
