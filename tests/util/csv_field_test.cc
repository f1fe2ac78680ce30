/*
 * Tests that append_csv_field quotes only fields holding a comma, quote, line feed or carriage
 * return, doubling quotes inside them.
 */
#include "util/csv_field.h"

#include <gtest/gtest.h>

#include <string>

namespace util {
namespace {

TEST(CsvFieldTest, QuotesOnlyFieldsThatNeedIt) {
  struct Case {
    std::string field, written;
  } cases[] = {
      {"", ""},
      {"plain text", "plain text"},
      {"a,b", "\"a,b\""},
      {"say \"hi\"", "\"say \"\"hi\"\"\""},
      {"two\nlines", "\"two\nlines\""},
      {"cr\r", "\"cr\r\""},
      {"tab\tand 'single'", "tab\tand 'single'"},
      {"\xC3\xA6\xC3\xB8\xC3\xA5", "\xC3\xA6\xC3\xB8\xC3\xA5"},
  };
  for (const Case& c : cases) {
    // Starting from "x," checks that the field is appended and earlier text kept.
    std::string out = "x,";
    append_csv_field(out, c.field);
    EXPECT_EQ(out, "x," + c.written) << c.field;
  }
}

}  // namespace
}  // namespace util
