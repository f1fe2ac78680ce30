/*
 * Checks format_double against a fixed table and against a round trip. The table pins the
 * notation: whole values keep a trailing ".0", magnitudes from 0.00001 up to 9999999999999998 stay
 * plain, and values outside that range switch to an exponent with no plus sign or leading zeros.
 * Non-finite values print as NaN, inf and -inf. The random test turns bit patterns into doubles,
 * formats them and reads each text back with std::from_chars.
 */
#include "json/number_text.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>

namespace json {
namespace {

TEST(NumberTextTest, ShortestTextInPlainOrScientificNotation) {
  struct Case {
    double value;
    std::string text;
  } cases[] = {
      {0.0, "0.0"},
      {-0.0, "-0.0"},
      {100.0, "100.0"},
      {3.0, "3.0"},
      {12.5, "12.5"},
      {-2.25, "-2.25"},
      {0.5, "0.5"},
      {0.1, "0.1"},
      {12.34, "12.34"},
      {0.00125, "0.00125"},
      {0.00001, "0.00001"},
      {0.000001, "1e-6"},
      {1e-7, "1e-7"},
      {1.5e-7, "1.5e-7"},
      {1e15, "1000000000000000.0"},
      {9999999999999998.0, "9999999999999998.0"},
      {1e16, "1e16"},
      {1.5e17, "1.5e17"},
      {1152921504606846976.0, "1.152921504606847e18"},
      {18446744073709551616.0, "1.8446744073709552e19"},
      {1.0 / 3, "0.3333333333333333"},
      {123456.789, "123456.789"},
      {std::numeric_limits<double>::max(), "1.7976931348623157e308"},
      {std::numeric_limits<double>::denorm_min(), "5e-324"},
      {-1e-300, "-1e-300"},
      {std::numeric_limits<double>::quiet_NaN(), "NaN"},
      {std::numeric_limits<double>::infinity(), "inf"},
      {-std::numeric_limits<double>::infinity(), "-inf"},
  };
  for (const Case& c : cases) EXPECT_EQ(format_double(c.value), c.text) << c.text;
}

TEST(NumberTextTest, RandomDoublesReadBack) {
  // A fixed seed gives the same 100000 patterns on every run.
  std::mt19937_64 random(7);
  for (int i = 0; i < 100000; ++i) {
    // Any 64-bit pattern is reinterpreted as a double through memcpy, so both signs, subnormals
    // and every exponent come up.
    uint64_t bits = random();
    double value;
    std::memcpy(&value, &bits, sizeof value);
    // Non-finite values are left out, so only finite ones are held to the bit-exact round trip
    // below.
    if (!std::isfinite(value)) continue;
    std::string text = format_double(value);
    double back = 0;
    auto result = std::from_chars(text.data(), text.data() + text.size(), back);
    // from_chars must consume the whole text, so format_double may emit nothing beyond the number.
    ASSERT_EQ(result.ptr, text.data() + text.size()) << text;
    // Bits are compared rather than values, so a -0.0 that came back as 0.0 would fail here.
    EXPECT_EQ(std::memcmp(&back, &value, sizeof value), 0) << text;
  }
}

}  // namespace
}  // namespace json
