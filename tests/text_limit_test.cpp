// The text box's character limit on UTF-16, as every runtime with an edit
// control of its own holds the name box to it.
#include "platform/text_limit.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tests/name_box_cases.h"

namespace {

namespace text = forms::text;

const std::u16string kGrin = u"\U0001F600";  // a pair: D83D DE00
const std::u16string kHighAlone = u"\xD83D", kLowAlone = u"\xDE00";

std::u16string Times(int n, const std::u16string& s) {
  std::u16string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// For a failure message: the units in hex.
std::string Units(const std::u16string& s) {
  std::string out;
  char buf[8];
  for (char16_t u : s) {
    std::snprintf(buf, sizeof buf, "%04X ", static_cast<unsigned>(u));
    out += buf;
  }
  return out;
}

}  // namespace

TEST(TextLimit, CharactersCountCodePointsAndALoneHalfOfAPairAsOne) {
  struct Case {
    std::u16string s;
    std::size_t characters;
    bool unpaired;
  } cases[] = {
      {u"", 0, false},
      {u"Ann Lee", 7, false},
      {u"Zoe\u0308", 4, false},  // a combining mark is a character of its own
      {kGrin + u"a" + kGrin, 3, false},
      {u"a" + kHighAlone, 2, true},          // its partner on its way
      {kLowAlone + u"a", 2, true},
      {kLowAlone + kHighAlone, 2, true},     // the halves the wrong way round
      {kHighAlone + kGrin, 2, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(text::Characters(c.s), c.characters) << Units(c.s);
    EXPECT_EQ(text::HasUnpairedSurrogate(c.s), c.unpaired) << Units(c.s);
  }
}

TEST(TextLimit, UnicodeTextConvertsBothWaysAndWhatIsMalformedBecomesAReplacementCharacter) {
  for (const std::string& utf8 : {std::string(""), std::string("Ann Lee"), "Zoe" + name_box::kDiaeresis,
                                  "\xC3\xA4\xE2\x82\xAC" + name_box::kGrin, std::string("\xF4\x8F\xBF\xBF")}) {
    EXPECT_EQ(text::ToUtf8(text::ToUtf16(utf8)), utf8);
  }
  EXPECT_EQ(text::ToUtf16(name_box::kGrin), kGrin);
  struct Case {
    std::string utf8;
    std::u16string utf16;
  } malformed[] = {
      {"a\x80z", u"a\uFFFDz"},             // a lone continuation byte
      {"a\xC3", u"a\uFFFD"},               // cut short at the end
      {"\xC0\xAF", u"\uFFFD\uFFFD"},       // an overlong '/'
      {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},  // a surrogate encoded on its own
      {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},  // beyond U+10FFFF
  };
  for (const Case& c : malformed) EXPECT_EQ(text::ToUtf16(c.utf8), c.utf16) << c.utf8;
  EXPECT_EQ(text::ToUtf8(u"a" + kHighAlone + u"b" + kLowAlone), "a\xEF\xBF\xBD" "b\xEF\xBF\xBD");
}

TEST(TextLimit, AnEditKeepsOfWhatItInsertedTheCharactersThatFitWhereTheyWentIn) {
  constexpr std::size_t kLimit = 5;
  struct Case {
    std::string what;
    std::u16string accepted, proposed;
    std::size_t cursor;
    text::Fitted fitted;
  } cases[] = {
      {"within the limit, as it stands", u"abc", u"abXc", 3, {u"abXc", 3}},
      {"the fifth character fits", u"abcd", u"abcde", 5, {u"abcde", 5}},
      {"a key into a full box does nothing", u"abcde", u"abcXde", 4, {u"abcde", 3}},
      {"a paste in the middle keeps its beginning, the cursor after it", u"abc", u"aXYZbc", 4, {u"aXYbc", 3}},
      {"a paste at the end", u"ab", u"abXYZW", 6, {u"abXYZ", 5}},
      {"a paste over a selection", u"abcde", u"aXYZWVe", 6, {u"aXYZe", 4}},
      {"a character beyond the plane fits whole", u"abcd", u"abcd" + kGrin, 6, {u"abcd" + kGrin, 6}},
      {"or not at all", u"abcd", u"abcd" + kGrin + kGrin, 8, {u"abcd" + kGrin, 6}},
      {"no room: a pair is never split", u"abcde", u"abcde" + kGrin, 7, {u"abcde", 5}},
      {"the old text's pairs are counted whole", Times(4, kGrin), Times(4, kGrin) + u"xy", 10,
       {Times(4, kGrin) + u"x", 9}},
      // The common beginning would end inside a pair (the same high half).
      {"a new character before one with the same high half", u"ab" + kGrin, u"ab\U0001F601" + kGrin + u"cd", 8,
       {u"ab\U0001F601" + kGrin + u"c", 7}},
      {"with no room for it", u"abcd" + kGrin, u"abcd\U0001F601" + kGrin, 6, {u"abcd" + kGrin, 4}},
      // The common end would start inside a pair (the same low half).
      {"a character replaced by one with the same low half", u"abcd" + kGrin, u"abcdX\U00010600", 7,
       {u"abcdX", 5}},
      // Not an edit of the accepted text: what is kept of it alone is over
      // the limit, so the text keeps its first characters.
      {"a longer text, the cursor inside what is kept", u"abcdefg", u"abcdefgh", 2, {u"abcde", 2}},
      {"a longer text, cut after a pair", u"abcd" + kGrin + u"ef", u"abcd" + kGrin + u"Xef", 7,
       {u"abcd" + kGrin, 6}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const text::Fitted got = text::FitEdit(c.accepted, c.proposed, c.cursor, kLimit);
    EXPECT_EQ(Units(got.text), Units(c.fitted.text));
    EXPECT_EQ(got.cursor, c.fitted.cursor);
    EXPECT_LE(text::Characters(got.text), kLimit);
    EXPECT_FALSE(text::HasUnpairedSurrogate(got.text));
  }
}

// The table every runtime's name box holds to: the whole input proposed
// over the box's opening text, as a paste or an input method's commit.
TEST(TextLimit, TheNameBoxTableHolds) {
  for (const name_box::Case& c : name_box::Cases()) {
    SCOPED_TRACE(c.what);
    const text::Fitted got = text::FitEdit(u"Pim", text::ToUtf16(c.input), text::ToUtf16(c.input).size(), 20);
    EXPECT_EQ(text::ToUtf8(got.text), c.held);
  }
}
