/*
 * Tests the decimal parsers and the exact product text with tables of inputs and expected results.
 * parse_unsigned_decimal and parse_signed_decimal return an integer only for plain digits with the
 * signs each allows, and only when the value is in range. parse_exact_decimal keeps a digit string
 * and a scale, and the tests require parse_decimal to accept exactly the same texts.
 * exact_product_text multiplies two parsed values and is checked in both factor orders.
 */
#include "util/decimal.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>

namespace util {
namespace {

// A leading '+' is accepted but '-' never is, leading zeros are allowed, and UINT64_MAX + 1 fails
// instead of wrapping.
TEST(ParseUnsignedDecimalTest, AcceptsOnlyPlainDigits) {
  struct Case {
    const char* text;
    std::optional<uint64_t> value;
  } cases[] = {
      {"0", 0},
      {"0042", 42},
      {"+7", 7},
      {"18446744073709551615", UINT64_MAX},
      {"18446744073709551616", std::nullopt},
      {"", std::nullopt},
      {"+", std::nullopt},
      {"-1", std::nullopt},
      {"12a", std::nullopt},
      {" 12", std::nullopt},
      {"1.5", std::nullopt},
  };
  // Each failure prints its input text so the table row can be found.
  for (const Case& c : cases) EXPECT_EQ(parse_unsigned_decimal(c.text), c.value) << c.text;
}

// INT64_MIN is accepted even though its magnitude is one more than INT64_MAX. Only a single sign
// of either kind is allowed.
TEST(ParseSignedDecimalTest, AcceptsOneSignAndDigits) {
  struct Case {
    const char* text;
    std::optional<int64_t> value;
  } cases[] = {
      {"0", 0},
      {"-0", 0},
      {"007", 7},
      {"+7", 7},
      {"-12", -12},
      {"9223372036854775807", INT64_MAX},
      {"-9223372036854775808", INT64_MIN},
      {"9223372036854775808", std::nullopt},
      {"-9223372036854775809", std::nullopt},
      {"", std::nullopt},
      {"+", std::nullopt},
      {"-", std::nullopt},
      {"+-1", std::nullopt},
      {"-+1", std::nullopt},
      {"--1", std::nullopt},
      {"1 ", std::nullopt},
      {"1.0", std::nullopt},
      {"1e3", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_signed_decimal(c.text), c.value) << c.text;
}

// Leading zeros are dropped from the digits but trailing fraction zeros are kept and counted in
// the scale: "012.50" gives "1250" with scale 2. A zero value has empty digits: "000.000" gives ""
// with scale 3.
TEST(ParseExactDecimalTest, KeepsTheDigitsAndScaleOfPlainDecimals) {
  struct Case {
    const char* text;
    std::optional<std::pair<std::string, size_t>> digits_and_scale;
  } cases[] = {
      {"12", std::pair("12", 0)},
      {"012.50", std::pair("1250", 2)},
      {".5", std::pair("5", 1)},
      {"12.", std::pair("12", 0)},
      {"0.05", std::pair("5", 2)},
      {"0", std::pair("", 0)},
      {"000.000", std::pair("", 3)},
      {"123456789012345678901234567890", std::pair("123456789012345678901234567890", 0)},
      {"", std::nullopt},
      {".", std::nullopt},
      {"1.2.3", std::nullopt},
      {"-1", std::nullopt},
      {"+1", std::nullopt},
      {"1e3", std::nullopt},
      {" 1", std::nullopt},
      {"1,000", std::nullopt},
  };
  for (const Case& c : cases) {
    std::optional<ExactDecimal> decimal = parse_exact_decimal(c.text);
    // ASSERT ends the test on a mismatch, so the dereferences below never see an empty optional.
    ASSERT_EQ(decimal.has_value(), c.digits_and_scale.has_value()) << c.text;
    // parse_decimal must accept and reject the same texts as parse_exact_decimal.
    EXPECT_EQ(decimal.has_value(), parse_decimal(c.text).has_value()) << c.text;
    if (!decimal) continue;
    EXPECT_EQ(decimal->digits, c.digits_and_scale->first) << c.text;
    EXPECT_EQ(decimal->scale, c.digits_and_scale->second) << c.text;
  }
}

// Trailing fraction zeros and a bare point are dropped. For example, "2.5" x "4" is 25 at scale 1
// times 4, which gives 100 at scale 1 and is written "10". Zero is written "0".
TEST(ExactProductTextTest, CarriesTheFactorsDigitsWithoutTrailingZeros) {
  struct Case {
    const char* a;
    const char* b;
    const char* product;
  } cases[] = {
      {"200000", "8.88", "1776000"},
      {"73170", "150.841", "11037035.97"},
      {"0.5", "0.5", "0.25"},
      {"0.1", "0.2", "0.02"},
      {"0.001", "0.001", "0.000001"},
      {"1.10", "1.10", "1.21"},
      {"2.5", "4", "10"},
      {"0", "8.88", "0"},
      {"0.00", "0.0", "0"},
      {"999999999999999999999", "999999999999999999999",
       "999999999999999999998000000000000000000001"},
      {"123456789012345678901234567890", "1.5", "185185183518518518351851851835"},
      {"12.", ".5", "6"},
  };
  for (const Case& c : cases) {
    std::optional<ExactDecimal> a = parse_exact_decimal(c.a);
    std::optional<ExactDecimal> b = parse_exact_decimal(c.b);
    ASSERT_TRUE(a && b) << c.a << " x " << c.b;
    EXPECT_EQ(exact_product_text(*a, *b), c.product) << c.a << " x " << c.b;
    // Swapping the factors must give the same text.
    EXPECT_EQ(exact_product_text(*b, *a), c.product) << c.b << " x " << c.a;
  }
}

TEST(ExactProductTextTest, LongFactorsCarryEveryDigit) {
  // (10^300 - 1)^2 = 10^600 - 2 * 10^300 + 1.
  ExactDecimal nines{std::string(300, '9'), 150};
  // The square has 600 digits at scale 150 + 150 = 300. Its last digit is 1, so no trailing zero
  // is dropped, and the point goes before the final 300 digits.
  std::string expected = std::string(299, '9') + "8" + std::string(299, '0') + "1";
  expected.insert(expected.size() - 300, 1, '.');
  EXPECT_EQ(exact_product_text(nines, nines), expected);
}

}  // namespace
}  // namespace util
