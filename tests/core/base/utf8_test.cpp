#include "core/base/utf8.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Utf8, ValidityTable) {
  const std::pair<std::string, bool> cases[] = {
      {"", true},
      {"plain ascii", true},
      {"中文 ✓ 😀", true},
      {"\xC2\x80", true},              // smallest two-byte form
      {"\xF4\x8F\xBF\xBF", true},      // U+10FFFF
      {"\xC0\xAF", false},             // overlong "/"
      {"\xE0\x80\xAF", false},         // overlong three-byte form
      {"\xED\xA0\x80", false},         // a surrogate
      {"\xF4\x90\x80\x80", false},     // past U+10FFFF
      {"\xE4\xB8", false},             // cut short at the end
      {"\xE4\x41\xAD", false},         // a continuation byte missing
      {"\x80", false},                 // a lone continuation byte
      {std::string("a\0b", 3), true},  // NUL is a character
  };
  for (const auto& [text, valid] : cases) EXPECT_EQ(base::utf8::is_valid(text), valid) << text;
}

TEST(Utf8, ReplaceInvalidKeepsGoodSequencesAndMarksEachBadByte) {
  const std::pair<std::string, std::string> cases[] = {
      {"plain", "plain"},
      {"你好", "你好"},
      {"a\xFF"
       "b",
       "a\xEF\xBF\xBD"
       "b"},
      {"\xE4\xBD", "\xEF\xBF\xBD\xEF\xBF\xBD"},                    // cut inside a character
      {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},                    // overlong
      {"\xED\xA0\x80x", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBDx"},  // a surrogate
      {"", ""},
  };
  for (const auto& [text, want] : cases) EXPECT_EQ(base::utf8::replace_invalid(text), want) << want;
}

TEST(Utf8, DecodeGivesCodePointAndLength) {
  const std::string text = "a中😀\xFF";
  auto d = base::utf8::decode(text, 0);
  EXPECT_EQ(d.code_point, U'a');
  EXPECT_EQ(d.length, 1u);
  d = base::utf8::decode(text, 1);
  EXPECT_EQ(d.code_point, U'中');
  EXPECT_EQ(d.length, 3u);
  d = base::utf8::decode(text, 4);
  EXPECT_EQ(d.code_point, U'😀');
  EXPECT_EQ(d.length, 4u);
  d = base::utf8::decode(text, 8);
  EXPECT_FALSE(d.code_point);
  EXPECT_EQ(d.length, 1u);
}

TEST(Utf8, TrimTakesUnicodeWhiteSpaceFromBothEndsOnly) {
  const std::pair<const char*, const char*> cases[] = {
      {" \t a b \n", "a b"},
      {"\u3000\u00A0x\u2003\u3000", "x"},
      {"\u3000 \t", ""},
      {"", ""},
      {"中\u3000文", "中\u3000文"},
      // Not white space: the zero-width space and a stray byte stay.
      {"\u200Bx\xFF", "\u200Bx\xFF"},
      {"\u1680\u2028y\u205F", "y"},
  };
  for (const auto& [text, want] : cases)
    EXPECT_EQ(base::utf8::trim_white_space(text), want) << want;
}

}  // namespace
