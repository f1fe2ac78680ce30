#include "text/find.h"

#include <gtest/gtest.h>

#include <string>

namespace text {
namespace {

TEST(FindText, FindsFromAPosition) {
  EXPECT_EQ(find_text("abcabc", "bc"), 1u);
  EXPECT_EQ(find_text("abcabc", "bc", 2), 4u);
  EXPECT_EQ(find_text("abc", "x"), std::string_view::npos);
  EXPECT_EQ(find_text("abc", "", 3), 3u);
  EXPECT_EQ(find_text("abc", "a", 4), std::string_view::npos);
}

TEST(FindEither, FindsTheFirstOfTwoBytesAtEveryOffset) {
  // Pairs that differ in one bit ('<' and '>') and in several ('I' and 'e'),
  // and bytes with the high bit set.
  const std::pair<char, char> pairs[] = {{'<', '>'}, {'I', 'e'}, {'\xC3', '\x80'}, {'a', 'a'}};
  for (auto [a, b] : pairs) {
    for (size_t length = 0; length <= 20; ++length) {
      for (size_t at = 0; at <= length; ++at) {
        // Bytes that differ from both in one bit only, around the match.
        std::string haystack(length, static_cast<char>(a ^ 0x01));
        if (at < length) haystack[at] = (at % 2 == 0) ? a : b;
        for (size_t from = 0; from <= length + 1; ++from) {
          size_t expected = (at < length && from <= at) ? at : length;
          EXPECT_EQ(find_either(haystack, a, b, from), expected)
              << int(a) << " " << int(b) << " " << length << " " << at << " " << from;
        }
      }
    }
  }
  EXPECT_EQ(find_either("x<y>z", '<', '>'), 1u);
  EXPECT_EQ(find_either("0123456789>", '<', '>', 3), 10u);
  EXPECT_EQ(find_either("0123456789", '<', '>'), 10u);
}

}  // namespace
}  // namespace text
