// The text box's character limit on UTF-16, the unit the window systems'
// edit controls speak. The forms count a box's characters in code points,
// while an edit control holds UTF-16 units, two of them for a character
// beyond the Basic Multilingual Plane; a unit of a pair that has lost its
// partner counts as one character. A runtime with an edit control of its own
// holds it to TextBox::MaxLength with FitEdit.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace forms::text {

// Conversions between the forms' UTF-8 and UTF-16. A malformed UTF-8
// sequence and a lone surrogate each become U+FFFD.
std::u16string ToUtf16(std::string_view utf8);
std::string ToUtf8(std::u16string_view utf16);

// The number of characters (code points) in `s`.
std::size_t Characters(std::u16string_view s);
// Whether `s` holds half of a surrogate pair without the other half, as an
// edit control may while an input method is still composing.
bool HasUnpairedSurrogate(std::u16string_view s);

struct Fitted {
  std::u16string text;
  std::size_t cursor;  // in UTF-16 units
  friend bool operator==(const Fitted&, const Fitted&) = default;
};

// Holds an edit to `limit` characters. `accepted` is the text last let
// through, `proposed` the text after an edit (typed, pasted or committed by
// an input method) with the cursor at `cursor`. A proposed text within the
// limit stands as it is. Otherwise, of what the edit inserted (between the
// two texts' common beginning and common end), the characters that fit are
// kept where they went in and the cursor goes after them, so a key typed
// into a full box does nothing and a long paste keeps its beginning; no pair
// is ever split. A text that is no edit of `accepted` (what is kept of it
// alone is over the limit) keeps its first `limit` characters.
Fitted FitEdit(std::u16string_view accepted, std::u16string_view proposed, std::size_t cursor, std::size_t limit);

}  // namespace forms::text
