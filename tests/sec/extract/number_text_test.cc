/*
 * Checks the functions that turn numbers into cell text: number_text for optional amount cells,
 * shortest_text, fact_value_text, and exact_product for multiplying two plain decimal texts. Each
 * table pairs an input with the exact text expected, so any change in rounding, zero handling or
 * sign handling fails one named case.
 */
#include "sec/extract/number_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <utility>

namespace sec::extract {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(NumberTextTest, AmountCells) {
  // Absent values and zeros of either sign leave an amount cell empty, and a NaN prints as NaN
  // whatever its sign. Other finite values print every digit in plain notation with no exponent:
  // 1e21 gives 22 characters, and 2^60 gives its exact 19 digits. The double product 200000 * 8.88
  // keeps its binary rounding as 1776000.0000000002.
  const std::pair<std::optional<double>, std::string> cases[] = {
      {std::nullopt, ""},
      {0.0, ""},
      {-0.0, ""},
      {1250000.0, "1250000"},
      {-1250.0, "-1250"},
      {12.0, "12"},
      {12.5, "12.5"},
      {0.25, "0.25"},
      {-0.5, "-0.5"},
      {1e-7, "0.0000001"},
      {123456.78, "123456.78"},
      {1e21, "1000000000000000000000"},
      {std::ldexp(1.0, 60), "1152921504606846976"},
      {2e15, "2000000000000000"},
      {200000 * 8.88, "1776000.0000000002"},
      {kNaN, "NaN"},
      {-kNaN, "NaN"},
      {kInf, "inf"},
      {-kInf, "-inf"},
  };
  for (const auto& [value, text] : cases) {
    // std::to_string needs a value, so an absent input is labelled absent in the failure message.
    EXPECT_EQ(number_text(value), text) << (value ? std::to_string(*value) : "absent");
  }
}

// Unlike the double product above, 200000 times 8.88 comes out as exactly 1776000, with the
// fractional zeros dropped, while 3 times 0.333 keeps its three decimals.
TEST(NumberTextTest, ExactProductOfPlainDecimalTexts) {
  EXPECT_EQ(exact_product("200000", "8.88"), "1776000");
  EXPECT_EQ(exact_product("3", "0.333"), "0.999");
  // longest is exactly kMaxExactProductDigits characters: a 1, a dot and zeros. It is accepted on
  // either side, and one more zero makes the product absent.
  std::string longest = "1." + std::string(kMaxExactProductDigits - 2, '0');
  EXPECT_EQ(exact_product(longest, "2"), "2");
  EXPECT_EQ(exact_product("2", longest), "2");
  EXPECT_EQ(exact_product(longest + "0", "2"), std::nullopt);
  EXPECT_EQ(exact_product("2", longest + "0"), std::nullopt);
  // Exponents, signs, empty text, grouping commas, words and leading white space each make the
  // product absent, on either side.
  for (const char* other : {"1E3", "-1", "+1", "", "1,000", "inf", " 1"}) {
    EXPECT_EQ(exact_product(other, "2"), std::nullopt) << other;
    EXPECT_EQ(exact_product("2", other), std::nullopt) << other;
  }
}

// The largest double is an integer of 309 digits. number_text prints it exactly, so its tail is
// not the run of zeros that padding about 17 significant digits out to full length would leave.
TEST(NumberTextTest, LargestDoubleHasAllItsDigits) {
  std::string text = number_text(std::numeric_limits<double>::max());
  EXPECT_EQ(text.size(), 309u);
  EXPECT_TRUE(text.starts_with("17976931348623157"));
  EXPECT_FALSE(text.ends_with("00000000000000000000000000000000000000000000000000000000000"));
}

// Unlike number_text, shortest_text writes zero as 0 instead of leaving it empty.
TEST(NumberTextTest, ShortestTextKeepsZero) {
  const std::pair<double, std::string> cases[] = {
      {5.2, "5.2"},   {10.0, "10"}, {0.0, "0"},    {5.0, "5"},
      {12.5, "12.5"}, {0.1, "0.1"}, {kNaN, "NaN"}, {kInf, "inf"},
  };
  for (const auto& [value, text] : cases) EXPECT_EQ(shortest_text(value), text) << value;
}

// fact_value_text prints negative zero as 0. For 2^60 it keeps 16 significant digits padded with
// zeros (1152921504606847000), where number_text gives the exact 1152921504606846976.
TEST(NumberTextTest, FactValueCells) {
  const std::pair<double, std::string> cases[] = {
      {383285000000.0, "383285000000"},
      {1234.0, "1234"},
      {-0.0, "0"},
      {0.0, "0"},
      {-42.0, "-42"},
      {6.16, "6.16"},
      {0.25, "0.25"},
      {1e-7, "0.0000001"},
      {999999999999999.0, "999999999999999"},
      {1e15, "1000000000000000"},
      {1.5e15, "1500000000000000"},
      {2e15, "2000000000000000"},
      {-2e15, "-2000000000000000"},
      {std::ldexp(1.0, 60), "1152921504606847000"},
      {kNaN, "NaN"},
      {kInf, "inf"},
      {-kInf, "-inf"},
  };
  for (const auto& [value, text] : cases) EXPECT_EQ(fact_value_text(value), text) << value;
}

}  // namespace
}  // namespace sec::extract
