/*
 * Tests parse_float, parse_float_ignoring, format_shortest_plain and append_shortest_plain.
 * Parsing accepts a sign, digits with an optional point and exponent, and the words inf, infinity
 * and nan in any case. Out-of-range magnitudes become infinity or zero instead of failing.
 * Formatting must give the shortest text that reads back, never in exponent form, and the extremes
 * are checked by parsing their text again.
 */
#include "util/float_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace util {
namespace {

// Overflow gives plus or minus infinity and underflow gives 0, not nullopt: 400 nines give
// infinity, and 400 zeros after the point then a 1 give 0.
TEST(FloatTextTest, AcceptedNumbers) {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  struct Case {
    std::string text;
    double value;
  } cases[] = {
      {"0", 0},         {"12.5", 12.5},   {"-3", -3},           {"+4", 4},
      {"1.", 1},        {".5", 0.5},      {"1e3", 1000},        {"1.5E-2", 0.015},
      {"2e+2", 200},    {"007", 7},       {"inf", kInf},        {"-Infinity", -kInf},
      {"INF", kInf},    {"1e400", kInf},  {"-1e400", -kInf},    {"1e-400", 0},
      {std::string(400, '9'), kInf},      {"0." + std::string(400, '0') + "1", 0},
  };
  for (const Case& c : cases) {
    auto value = parse_float(c.text);
    ASSERT_TRUE(value.has_value()) << c.text;
    // Exact equality requires parse_float to round each text to the same double as the matching
    // literal.
    EXPECT_EQ(*value, c.value) << c.text;
  }
  // NaN never compares equal to itself, so isnan is used.
  EXPECT_TRUE(std::isnan(parse_float("NaN").value()));
  EXPECT_TRUE(std::isnan(parse_float("-nan").value()));
}

// Rejected texts include a lone sign or point, an exponent without digits, grouping, spaces, hex,
// a NaN payload, a partial word and non-ASCII digits.
TEST(FloatTextTest, RejectedTexts) {
  for (const char* text : {"", "-", "+", ".", "e5", "1e", "1e+", "1,000", " 1", "1 ", "1 000",
                           "0x10", "N/A", "nan(1)", "infinit", "1.2.3", "--1", "$5", "١٢"}) {
    EXPECT_EQ(parse_float(text), std::nullopt) << text;
  }
}

// Each listed byte is removed before parsing. Bytes outside the set stay and can fail the parse.
// Text made only of ignored bytes leaves nothing and fails like "".
TEST(FloatTextTest, IgnoredBytesAreRemovedFirst) {
  EXPECT_EQ(parse_float_ignoring("1,000", ","), 1000);
  EXPECT_EQ(parse_float_ignoring("$1,250,000.50", "$,"), 1250000.5);
  EXPECT_EQ(parse_float_ignoring(",", ","), std::nullopt);
  EXPECT_EQ(parse_float_ignoring("1 000", ","), std::nullopt);
  EXPECT_EQ(parse_float_ignoring("12", ""), 12);
}

TEST(FloatTextTest, ShortestPlainText) {
  struct Case {
    double value;
    std::string text;
  } cases[] = {
      {12.5, "12.5"},
      {3, "3"},
      {0.1, "0.1"},
      {1e21, "1" + std::string(21, '0')},
      {-0.0, "-0"},
      {0, "0"},
      {-2.25, "-2.25"},
      {1e-7, "0.0000001"},
      {0.1 + 0.2, "0.30000000000000004"},
      {123456789012345678.0, "123456789012345680"},
  };
  for (const Case& c : cases) EXPECT_EQ(format_shortest_plain(c.value), c.text) << c.text;
  // Each extreme must print without 'e' in plain form, either as a long run of integer digits or
  // as many zeros after the point, and must parse back to the same value.
  for (double extreme : {std::numeric_limits<double>::max(), -std::numeric_limits<double>::max(),
                         std::numeric_limits<double>::denorm_min()}) {
    std::string text = format_shortest_plain(extreme);
    EXPECT_EQ(text.find_first_of("eE"), std::string::npos);
    EXPECT_EQ(parse_float(text), extreme);
  }
  // append_shortest_plain adds to what the string already holds.
  std::string out = "x=";
  append_shortest_plain(-2.25, out);
  EXPECT_EQ(out, "x=-2.25");
}

}  // namespace
}  // namespace util
