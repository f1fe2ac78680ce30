#include "sec/parsers/text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace sec::parsers {
namespace {

TEST(TextTest, AsciiLowercaseKeepsEveryByte) {
  std::string s = "ÉTAT Of THE Art\xFF";
  std::string folded = ascii_lowercase(s);
  ASSERT_EQ(folded.size(), s.size());
  EXPECT_EQ(folded, "État of the art\xFF");  // É is not ASCII and stays
}

TEST(TextTest, UnicodeProperties) {
  EXPECT_TRUE(is_white_space(U' '));
  EXPECT_TRUE(is_white_space(U'\n'));
  EXPECT_TRUE(is_white_space(0x00A0));  // no-break space
  EXPECT_TRUE(is_white_space(0x2003));  // em space
  EXPECT_TRUE(is_white_space(0x3000));
  EXPECT_FALSE(is_white_space(0x200B));  // zero width space is not White_Space
  EXPECT_FALSE(is_white_space(U'a'));
  EXPECT_TRUE(is_alphabetic(U'a'));
  EXPECT_TRUE(is_alphabetic(0x00E9));
  EXPECT_TRUE(is_alphabetic(0x4E2D));
  EXPECT_FALSE(is_alphabetic(U'1'));
  EXPECT_TRUE(is_numeric(U'7'));
  EXPECT_TRUE(is_numeric(0x00BD));  // ½
  EXPECT_TRUE(is_numeric(0x0663));  // Arabic-Indic three
  EXPECT_FALSE(is_numeric(U'x'));
  EXPECT_FALSE(is_white_space(0x110000));
  EXPECT_FALSE(is_alphabetic(0x110000));
  EXPECT_FALSE(is_numeric(0x110000));
}

TEST(TextTest, DecodeUtf8ValidAndInvalid) {
  struct Case {
    std::string bytes;
    char32_t value;
    size_t length;
  } cases[] = {
      {"A", U'A', 1},
      {"\xC3\xA9", 0xE9, 2},
      {"\xE2\x80\xA6", 0x2026, 3},
      {"\xF0\x9F\x98\x80", 0x1F600, 4},
      {"\x80", 0xFFFD, 1},              // stray continuation
      {"\xC0\xAF", 0xFFFD, 1},          // overlong
      {"\xE0\x80\xAF", 0xFFFD, 1},      // overlong
      {"\xED\xA0\x80", 0xFFFD, 1},      // surrogate
      {"\xF4\x90\x80\x80", 0xFFFD, 1},  // above U+10FFFF
      {"\xE2\x80", 0xFFFD, 1},          // truncated
      {"\xFF", 0xFFFD, 1},
  };
  for (const Case& c : cases) {
    size_t length = 0;
    EXPECT_EQ(decode_utf8(c.bytes, 0, &length), c.value) << c.bytes;
    EXPECT_EQ(length, c.length) << c.bytes;
  }
}

TEST(TextTest, AppendUtf8RoundTripsAndReplacesNonScalars) {
  std::string out;
  for (char32_t c : {U'A', char32_t{0xE9}, char32_t{0x2026}, char32_t{0x1F600}}) {
    append_utf8(out, c);
  }
  EXPECT_EQ(out, "A\xC3\xA9\xE2\x80\xA6\xF0\x9F\x98\x80");
  out.clear();
  append_utf8(out, 0xD800);
  append_utf8(out, 0x110000);
  EXPECT_EQ(out, "\xEF\xBF\xBD\xEF\xBF\xBD");
}

TEST(TextTest, TrimUsesUnicodeWhiteSpace) {
  EXPECT_EQ(trim("  \t\nabc d\r\n"), "abc d");
  EXPECT_EQ(trim("\xC2\xA0\xE3\x80\x80x\xE2\x80\x83"), "x");  // NBSP, ideographic, em space
  EXPECT_EQ(trim("   "), "");
  EXPECT_EQ(trim(""), "");
  EXPECT_EQ(trim("\xE2\x80\x8Bx"), "\xE2\x80\x8Bx");  // zero width space kept
  EXPECT_EQ(trim(" \x80 "), "\x80");
}

TEST(TextTest, SkipWhiteSpace) {
  EXPECT_EQ(skip_white_space("  \t\nab", 0), 4u);
  EXPECT_EQ(skip_white_space("a \xC2\xA0\xE3\x80\x80" "b", 1), 7u);  // NBSP, ideographic space
  EXPECT_EQ(skip_white_space("ab", 1), 1u);
  EXPECT_EQ(skip_white_space(" \x80", 0), 1u);  // an invalid byte is not white space
  EXPECT_EQ(skip_white_space("  ", 0), 2u);
  EXPECT_EQ(skip_white_space("ab", 5), 2u);
}

TEST(TextTest, SplitAndCollapseWhiteSpace) {
  std::vector<std::string_view> expected = {"a", "bc", "d\xC3\xA9"};
  EXPECT_EQ(split_white_space("  a \xC2\xA0 bc\n\td\xC3\xA9 "), expected);
  EXPECT_TRUE(split_white_space(" \n ").empty());
  EXPECT_EQ(collapse_white_space("\n Chief   Executive\xC2\xA0Officer \n"),
            "Chief Executive Officer");
  EXPECT_EQ(collapse_white_space(""), "");
}

TEST(TextTest, CharBoundaries) {
  std::string s = "a\xC3\xA9\xE2\x82\xAC" "b";  // a é € b at bytes 0, 1, 3, 6
  size_t floors[] = {0, 1, 1, 3, 3, 3, 6, 7, 7};
  size_t ceils[] = {0, 1, 3, 3, 6, 6, 6, 7, 7};
  for (size_t pos = 0; pos <= s.size() + 1; ++pos) {
    EXPECT_EQ(floor_char_boundary(s, pos), floors[pos]) << pos;
    EXPECT_EQ(ceil_char_boundary(s, pos), ceils[pos]) << pos;
  }
  // Stray continuation bytes are characters of their own.
  std::string bad = "\xC3\xA9\x80\x80";
  EXPECT_EQ(floor_char_boundary(bad, 1), 0u);
  EXPECT_EQ(floor_char_boundary(bad, 2), 2u);
  EXPECT_EQ(floor_char_boundary(bad, 3), 3u);
  EXPECT_EQ(ceil_char_boundary(bad, 1), 2u);
}

TEST(TextTest, FoldedTextKeepsPositions) {
  FoldedText f = folded("Audit FEES \xC3\x89t\xC3\xA9");
  EXPECT_EQ(f.text, "Audit FEES \xC3\x89t\xC3\xA9");
  EXPECT_EQ(f.lowered, "audit fees \xC3\x89t\xC3\xA9");
}

TEST(TextTest, ByteWindowEndsOnACharacterBoundary) {
  std::string_view s = "ab\xC3\xA9" "cd";  // "abécd"
  EXPECT_EQ(byte_window(s, 0, 3), "ab");  // would end inside "é"
  EXPECT_EQ(byte_window(s, 1, 3), "b\xC3\xA9");
  EXPECT_EQ(byte_window(s, 4, 100), "cd");
  EXPECT_EQ(byte_window(s, 9, 2), "");
  EXPECT_EQ(byte_window(s, 2, 1), "");
  EXPECT_EQ(byte_window(s, 0, static_cast<size_t>(-1)), s);
}

TEST(TextTest, CharCountCountsScalars) {
  EXPECT_EQ(char_count(""), 0u);
  EXPECT_EQ(char_count("abc"), 3u);
  EXPECT_EQ(char_count("\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"), 3u);
  EXPECT_EQ(char_count("\xE2\x82"), 2u);
}

TEST(TextTest, TruncateCharsAppendsEllipsisOnlyWhenLonger) {
  struct Case {
    std::string text;
    size_t max;
    std::string expected;
  } cases[] = {
      {"abcdef", 6, "abcdef"},
      {"abcdefg", 6, "abcdef\xE2\x80\xA6"},
      {"\xC3\xA9\xC3\xA9\xC3\xA9", 2, "\xC3\xA9\xC3\xA9\xE2\x80\xA6"},
      {"\xC3\xA9\xC3\xA9", 2, "\xC3\xA9\xC3\xA9"},
      {"", 0, ""},
      {"x", 0, "\xE2\x80\xA6"},
  };
  for (const Case& c : cases) EXPECT_EQ(truncate_chars(c.text, c.max), c.expected) << c.text;
  std::string long_text(241, 'x');
  std::string cut = truncate_chars(long_text, 240);
  EXPECT_EQ(char_count(cut), 241u);
  EXPECT_TRUE(cut.ends_with("x\xE2\x80\xA6"));
}

TEST(TextTest, ValidUtf8) {
  struct Case {
    std::string bytes;
    bool valid;
    std::string repaired;
  } cases[] = {
      {"plain", true, "plain"},
      {"caf\xC3\xA9 \xF0\x9F\x98\x80", true, "caf\xC3\xA9 \xF0\x9F\x98\x80"},
      {"a\xFF" "b", false, "a\xEF\xBF\xBD" "b"},
      {"a\xE2\x82" "b", false, "a\xEF\xBF\xBD" "b"},  // truncated sequence: one replacement
      {"\xED\xA0\x80", false, "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"\xC0\xAF", false, "\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"\xF0\x9F\x98", false, "\xEF\xBF\xBD"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(is_valid_utf8(c.bytes), c.valid) << c.bytes;
    EXPECT_EQ(make_valid_utf8(c.bytes), c.repaired) << c.bytes;
    EXPECT_TRUE(is_valid_utf8(make_valid_utf8(c.bytes)));
  }
}

}  // namespace
}  // namespace sec::parsers
