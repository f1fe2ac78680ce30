#include "text/ascii_case.h"

#include <gtest/gtest.h>

#include <string>

namespace text {
namespace {

TEST(AsciiCaseTest, AsciiLowercaseKeepsEveryByte) {
  std::string s = "ÉTAT Of THE Art\xFF";
  std::string folded = ascii_lowercase(s);
  ASSERT_EQ(folded.size(), s.size());
  EXPECT_EQ(folded, "État of the art\xFF");  // É is not ASCII and stays
}

}  // namespace
}  // namespace text
