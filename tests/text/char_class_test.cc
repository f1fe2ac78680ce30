/*
 * Checks is_white_space, is_alphabetic and is_numeric on ASCII and non-ASCII code points and on a
 * value just past the Unicode range.
 */
#include "text/char_class.h"
#include "text/white_space.h"

#include <gtest/gtest.h>

#include <string>

namespace text {
namespace {

TEST(CharClassTest, UnicodeProperties) {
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
  // 0x110000 is one past the last code point, so none of the three properties may hold for it.
  EXPECT_FALSE(is_white_space(0x110000));
  EXPECT_FALSE(is_alphabetic(0x110000));
  EXPECT_FALSE(is_numeric(0x110000));
}

}  // namespace
}  // namespace text
