/*
 * Tests ExtractFilter::from_lists, the CIK and form checks it offers, and year_in_range. An empty
 * list means no restriction at all (nullopt), not "admit nothing". CIK texts are parsed as
 * decimals before they are checked against the CIK set. Year checks read a four-digit year at the
 * start of a date against an inclusive range.
 */
#include "sec/extract/filter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace sec::extract {
namespace {

// Duplicate CIKs collapse into a set ({5, 3, 5} becomes {3, 5}). Forms must match exactly. The
// year pair is stored in the order given, without swapping.
TEST(ExtractFilterTest, EmptyListsAreNoFilter) {
  ExtractFilter none =
      ExtractFilter::from_lists(std::vector<uint64_t>{}, std::vector<std::string>{}, std::nullopt);
  EXPECT_FALSE(none.ciks.has_value());
  EXPECT_FALSE(none.form_types.has_value());
  EXPECT_TRUE(none.admits_cik(7));
  EXPECT_TRUE(none.admits_form("anything"));

  ExtractFilter some =
      ExtractFilter::from_lists(std::vector<uint64_t>{5, 3, 5}, std::vector<std::string>{"10-K"},
                                std::pair<uint16_t, uint16_t>{2024, 2020});
  EXPECT_EQ(*some.ciks, (std::set<uint64_t>{3, 5}));
  EXPECT_FALSE(some.admits_form("10-K/A"));
  EXPECT_EQ(some.year_range, (std::pair<uint16_t, uint16_t>{2024, 2020}));
}

// Leading zeros and a "+" sign still parse. Text that is not a number, or that overflows, counts
// as CIK 0. Such text passes only when 0 is in the list, and the same holds for empty text.
TEST(ExtractFilterTest, CikTextsAreReadAsDecimalsAndOtherwiseCountAsZero) {
  ExtractFilter filter = ExtractFilter::from_lists(std::vector<uint64_t>{0, 12345}, {}, {});
  EXPECT_TRUE(filter.admits_cik_text("0000012345"));
  EXPECT_TRUE(filter.admits_cik_text("+12345"));
  EXPECT_TRUE(filter.admits_cik_text("abc"));                   // 0
  EXPECT_TRUE(filter.admits_cik_text("99999999999999999999"));  // overflow: 0
  EXPECT_FALSE(filter.admits_cik_text("12346"));
  ExtractFilter without_zero = ExtractFilter::from_lists(std::vector<uint64_t>{12345}, {}, {});
  EXPECT_FALSE(without_zero.admits_cik_text("abc"));
  EXPECT_FALSE(without_zero.admits_cik_text(""));
}

// Both ends of the range are inclusive. Only the first four characters must be digits, so "2021x"
// passes, while a sign, a space or fewer than four characters fails. A filter with no range admits
// any date, even "". A reversed range admits none.
TEST(ExtractFilterTest, YearInRange) {
  ExtractFilter filter =
      ExtractFilter::from_lists({}, {}, std::pair<uint16_t, uint16_t>{2020, 2021});
  const std::pair<std::string, bool> cases[] = {
      {"2019-12-31", false}, {"2020-01-01", true}, {"2021-12-31", true}, {"2022-01-01", false},
      {"", false},           {"20", false},        {"+202", false},      {"-2020", false},
      {"2020", true},        {"2021x", true},      {"20 2", false},
  };
  for (const auto& [date, passes] : cases) EXPECT_EQ(year_in_range(filter, date), passes) << date;
  EXPECT_TRUE(year_in_range(ExtractFilter{}, ""));
  ExtractFilter reversed =
      ExtractFilter::from_lists({}, {}, std::pair<uint16_t, uint16_t>{2021, 2020});
  EXPECT_FALSE(year_in_range(reversed, "2020-06-01"));
}

}  // namespace
}  // namespace sec::extract
