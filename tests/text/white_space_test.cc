/*
 * Tests trimming, skipping, splitting and collapsing by Unicode White_Space, including multi-byte
 * spaces, while invalid bytes and zero width space count as text.
 */
#include "text/white_space.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace text {
namespace {

TEST(WhiteSpaceTest, TrimUsesUnicodeWhiteSpace) {
  EXPECT_EQ(trim("  \t\nabc d\r\n"), "abc d");
  EXPECT_EQ(trim("\xC2\xA0\xE3\x80\x80x\xE2\x80\x83"), "x");  // NBSP, ideographic, em space
  EXPECT_EQ(trim("   "), "");
  EXPECT_EQ(trim(""), "");
  EXPECT_EQ(trim("\xE2\x80\x8Bx"), "\xE2\x80\x8Bx");  // zero width space kept
  // A lone invalid byte stays as content.
  EXPECT_EQ(trim(" \x80 "), "\x80");
}

TEST(WhiteSpaceTest, SkipWhiteSpace) {
  EXPECT_EQ(skip_white_space("  \t\nab", 0), 4u);
  // From 1: a space, NBSP (2 bytes) and ideographic space (3 bytes) end at 1 + 1 + 2 + 3 = 7.
  EXPECT_EQ(skip_white_space("a \xC2\xA0\xE3\x80\x80" "b", 1), 7u);  // NBSP, ideographic space
  EXPECT_EQ(skip_white_space("ab", 1), 1u);
  EXPECT_EQ(skip_white_space(" \x80", 0), 1u);  // an invalid byte is not white space
  EXPECT_EQ(skip_white_space("  ", 0), 2u);
  // A start past the end gives the size, 2.
  EXPECT_EQ(skip_white_space("ab", 5), 2u);
}

TEST(WhiteSpaceTest, SplitAndCollapseWhiteSpace) {
  std::vector<std::string_view> expected = {"a", "bc", "d\xC3\xA9"};
  // The pieces are views into the argument, which must outlive them; here it is a literal.
  EXPECT_EQ(split_white_space("  a \xC2\xA0 bc\n\td\xC3\xA9 "), expected);
  EXPECT_TRUE(split_white_space(" \n ").empty());
  EXPECT_EQ(collapse_white_space("\n Chief   Executive\xC2\xA0Officer \n"),
            "Chief Executive Officer");
  EXPECT_EQ(collapse_white_space(""), "");
}

}  // namespace
}  // namespace text
