/*
 * Resolves fixture paths against the PLOXEN_TEST_FIXTURES macro and reads fixture files whole.
 */
#include "support/fixtures.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace testing_support {

std::string FixturePath(const std::string& relative) {
  return std::string(PLOXEN_TEST_FIXTURES) + "/" + relative;
}

std::string ReadFixture(const std::string& relative) {
  std::ifstream in(FixturePath(relative), std::ios::binary);
  // An unreadable fixture fails the expectation, and the returned text is then empty.
  EXPECT_TRUE(in.good()) << "cannot read fixture " << relative;
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

}  // namespace testing_support
