/*
 * Tests the UTF-8 helpers: decoding one character with its length, encoding, character boundaries,
 * byte windows, counting, truncation, validation with repair, and the valid prefix. In the cases
 * shown, each invalid form decodes to U+FFFD with length 1, so a loop that decodes and advances
 * always moves forward.
 */
#include "text/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace text {
namespace {

TEST(Utf8Test, DecodeUtf8ValidAndInvalid) {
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
    // decode_utf8 reads at offset 0 and writes how many bytes it took.
    EXPECT_EQ(decode_utf8(c.bytes, 0, &length), c.value) << c.bytes;
    EXPECT_EQ(length, c.length) << c.bytes;
  }
}

TEST(Utf8Test, AppendUtf8RoundTripsAndReplacesNonScalars) {
  std::string out;
  // One character each of one, two, three and four bytes.
  for (char32_t c : {U'A', char32_t{0xE9}, char32_t{0x2026}, char32_t{0x1F600}}) {
    append_utf8(out, c);
  }
  EXPECT_EQ(out, "A\xC3\xA9\xE2\x80\xA6\xF0\x9F\x98\x80");
  out.clear();
  // A surrogate and a value past U+10FFFF each become one three-byte U+FFFD, six bytes in all.
  append_utf8(out, 0xD800);
  append_utf8(out, 0x110000);
  EXPECT_EQ(out, "\xEF\xBF\xBD\xEF\xBF\xBD");
}

TEST(Utf8Test, CharBoundaries) {
  std::string s = "a\xC3\xA9\xE2\x82\xAC" "b";  // a é € b at bytes 0, 1, 3, 6
  // Indexed by pos from 0 to size + 1 = 8; positions past the end clamp to 7, and a position
  // inside "é" or "€" goes back to its start or on to the next character.
  size_t floors[] = {0, 1, 1, 3, 3, 3, 6, 7, 7};
  size_t ceils[] = {0, 1, 3, 3, 6, 6, 6, 7, 7};
  for (size_t pos = 0; pos <= s.size() + 1; ++pos) {
    EXPECT_EQ(floor_char_boundary(s, pos), floors[pos]) << pos;
    EXPECT_EQ(ceil_char_boundary(s, pos), ceils[pos]) << pos;
  }
  // Stray continuation bytes are characters of their own.
  std::string bad = "\xC3\xA9\x80\x80";
  // Byte 1 belongs to the character at 0, but each stray continuation byte is a boundary of its
  // own.
  EXPECT_EQ(floor_char_boundary(bad, 1), 0u);
  EXPECT_EQ(floor_char_boundary(bad, 2), 2u);
  EXPECT_EQ(floor_char_boundary(bad, 3), 3u);
  EXPECT_EQ(ceil_char_boundary(bad, 1), 2u);
}

TEST(Utf8Test, ByteWindowEndsOnACharacterBoundary) {
  std::string_view s = "ab\xC3\xA9" "cd";  // "abécd"
  // (0, 3) would end at byte 3, inside "é", so the end moves back to 2.
  EXPECT_EQ(byte_window(s, 0, 3), "ab");  // would end inside "é"
  EXPECT_EQ(byte_window(s, 1, 3), "b\xC3\xA9");
  EXPECT_EQ(byte_window(s, 4, 100), "cd");
  EXPECT_EQ(byte_window(s, 9, 2), "");
  // A window too short for the character at its start ends empty rather than growing.
  EXPECT_EQ(byte_window(s, 2, 1), "");
  // A length of SIZE_MAX must not wrap start plus length; it gives the whole view.
  EXPECT_EQ(byte_window(s, 0, static_cast<size_t>(-1)), s);
}

TEST(Utf8Test, CharCountCountsScalars) {
  EXPECT_EQ(char_count(""), 0u);
  EXPECT_EQ(char_count("abc"), 3u);
  EXPECT_EQ(char_count("\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"), 3u);
  // A truncated sequence counts one character per byte, as decode_utf8 takes one byte for it.
  EXPECT_EQ(char_count("\xE2\x82"), 2u);
}

TEST(Utf8Test, TruncateCharsAppendsEllipsisOnlyWhenLonger) {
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
  // 240 characters are kept and the ellipsis makes 241.
  EXPECT_EQ(char_count(cut), 241u);
  EXPECT_TRUE(cut.ends_with("x\xE2\x80\xA6"));
}

TEST(Utf8Test, ValidUtf8) {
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
  // A truncated but well-started sequence gives one U+FFFD, while surrogate and overlong bytes
  // give one each.
  for (const Case& c : cases) {
    EXPECT_EQ(is_valid_utf8(c.bytes), c.valid) << c.bytes;
    EXPECT_EQ(make_valid_utf8(c.bytes), c.repaired) << c.bytes;
    // Repair must always yield text that validates.
    EXPECT_TRUE(is_valid_utf8(make_valid_utf8(c.bytes)));
  }
}

TEST(Utf8Test, ValidPrefix) {
  EXPECT_EQ(valid_utf8_prefix(""), 0u);
  EXPECT_EQ(valid_utf8_prefix("caf\xC3\xA9"), 5u);
  // A trailing incomplete character is left out: 3, not 4.
  EXPECT_EQ(valid_utf8_prefix("caf\xC3"), 3u);
  EXPECT_EQ(valid_utf8_prefix("ab\xFF\xC3\xA9"), 2u);
  // Three bytes of U+FFFD and "x" make 4; the surrogate after them ends the prefix.
  EXPECT_EQ(valid_utf8_prefix("\xEF\xBF\xBDx\xED\xA0\x80"), 4u);  // U+FFFD itself is valid
  // Long ASCII runs before, between and after the multi-byte characters.
  EXPECT_EQ(valid_utf8_prefix("abcdefghijklmnop\xC3\xA9qrstuvwxyz0123456\xFF"), 35u);
  EXPECT_EQ(valid_utf8_prefix("abcdefgh\xC3"), 8u);
  // Whole string valid: 7 + 2 + 10 = 19 bytes.
  EXPECT_EQ(valid_utf8_prefix("abcdefg\xC3\xA9hijklmnopq"), 19u);
}

}  // namespace
}  // namespace text
