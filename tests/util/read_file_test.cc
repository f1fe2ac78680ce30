#include "util/read_file.h"

#include <gtest/gtest.h>

#include <string>

#include "support/scratch_dir.h"

namespace util {
namespace {

TEST(ReadFileTest, ReturnsEveryByteOrNoneWhenUnreadable) {
  testing_support::ScratchDir scratch;
  std::string bytes("a\0b\r\n\xff", 6);
  testing_support::WriteFile(scratch.path() / "data", bytes);
  testing_support::WriteFile(scratch.path() / "empty", "");
  EXPECT_EQ(read_file(scratch.path() / "data"), bytes);
  EXPECT_EQ(read_file(scratch.path() / "empty"), "");
  EXPECT_EQ(read_file(scratch.path() / "missing"), std::nullopt);
  EXPECT_EQ(read_file(scratch.path()), std::nullopt);  // a directory
}

}  // namespace
}  // namespace util
