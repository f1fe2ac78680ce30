/*
 * Tests cmp_numeric_or_text, a three-way comparison. It compares texts by numeric value when both
 * parse as unsigned decimals, allowing a leading plus or leading zeros. Every other pair it
 * compares by bytes. Further tests sort with util::stable_merge_sort through a strict-less
 * adapter. They check that mixed ids come out as a permutation, that numeric forms ascend by value
 * with equal values kept in input order, and that text-only lists match std::sort.
 */
#include "sodir/id_order.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "util/decimal.h"
#include "util/merge_sort.h"

namespace sodir {
namespace {

TEST(CmpNumericOrTextTest, NumbersByValueOtherTextsByBytes) {
  using std::strong_ordering;
  // 7, 07 and +7 are equal because they parse to the same value. 18446744073709551616 is one past
  // the uint64 range, so it is compared as text and sorts before 9 ('1' < '9'). The maximum
  // 18446744073709551615 still compares as a number. A lone sign is text, and "-1" < "0" only
  // because '-' is below '0'.
  struct Case {
    const char* a;
    const char* b;
    strong_ordering order;
  } cases[] = {
      {"2", "10", strong_ordering::less},
      {"10", "9", strong_ordering::greater},
      {"10", "9a", strong_ordering::less},
      {"9a", "10", strong_ordering::greater},
      {"7", "07", strong_ordering::equal},
      {"7", "+7", strong_ordering::equal},
      {"07", "+7", strong_ordering::equal},
      {"+", "1", strong_ordering::less},
      {"+", "+", strong_ordering::equal},
      {"-", "1", strong_ordering::less},
      {"-1", "0", strong_ordering::less},
      {"18446744073709551615", "9", strong_ordering::greater},
      {"18446744073709551616", "9", strong_ordering::less},
      {"", "0", strong_ordering::less},
      {"", "a", strong_ordering::less},
      {"", "", strong_ordering::equal},
      {"1 ", "1", strong_ordering::greater},
      {"1.0", "1", strong_ordering::greater},
      {"ab", "abc", strong_ordering::less},
      {"\xc3\xa9", "z", strong_ordering::greater},
  };
  // The streamed pair is quoted so that empty strings and trailing spaces are visible in a
  // failure.
  for (const Case& c : cases) {
    EXPECT_EQ(cmp_numeric_or_text(c.a, c.b), c.order) << '"' << c.a << "\" vs \"" << c.b << '"';
  }
}

// The sort needs a strict weak "less", so only a negative ordering counts as true.
bool id_less(const std::string& a, const std::string& b) { return cmp_numeric_or_text(a, b) < 0; }

// Byte and numeric rules can form a cycle, for example 9 < 10 numerically, 10 < 1a by bytes and 1a
// < 9 by bytes. So the test only requires the merge sort to return its input rearranged, which it
// checks by comparing byte-sorted copies of before and after.
TEST(CmpNumericOrTextTest, MixedIdsSortToAPermutation) {
  const std::vector<std::string> ids = {"9",  "10", "1a", "",  "+7", "07",
                                        "9a", "7",  "-3", "+", "0",  "18446744073709551616",
                                        "b",  "100"};
  // The fixed seed makes the 200 rounds of 40 random picks repeat the same way on every run.
  std::mt19937 random(3);
  for (int round = 0; round < 200; ++round) {
    std::vector<std::string> items;
    for (int i = 0; i < 40; ++i) items.push_back(ids[random() % ids.size()]);
    auto before = items;
    util::stable_merge_sort(items, id_less);
    std::sort(before.begin(), before.end());
    auto after = items;
    std::sort(after.begin(), after.end());
    ASSERT_EQ(after, before);
  }
}

// Only numeric forms of 0 to 49 are mixed here: bare, zero-prefixed and plus-prefixed. Forms of
// one value compare equal, so matching std::stable_sort by parsed value also proves the merge sort
// keeps equal ids such as 7, 07 and +7 in their input order.
TEST(CmpNumericOrTextTest, NumericRunsAscendAndKeepTheirFormsInOrder) {
  std::mt19937 random(5);
  std::vector<std::string> items;
  for (int i = 0; i < 500; ++i) {
    std::string digits = std::to_string(random() % 50);
    switch (random() % 3) {
      case 0:
        items.push_back(digits);
        break;
      case 1:
        items.push_back("0" + digits);
        break;
      default:
        items.push_back("+" + digits);
        break;
    }
  }
  auto expected = items;
  std::stable_sort(expected.begin(), expected.end(), [](const auto& a, const auto& b) {
    return *util::parse_unsigned_decimal(a) < *util::parse_unsigned_decimal(b);
  });
  util::stable_merge_sort(items, id_less);
  EXPECT_EQ(items, expected);
}

// None of these names is an unsigned decimal, so the expected order is plain byte order from
// std::sort.
TEST(CmpNumericOrTextTest, TextRunsSortByBytes) {
  std::vector<std::string> items = {"b", "9a", "1a", "", "-3", "a", "+"};
  auto expected = items;
  std::sort(expected.begin(), expected.end());
  util::stable_merge_sort(items, id_less);
  EXPECT_EQ(items, expected);
}

}  // namespace
}  // namespace sodir
