/*
 * Tests read_file, which returns the whole byte content of a regular file, following a link to
 * one. It returns nullopt for a missing file, a directory, a FIFO or a device, and for a file
 * larger than an optional byte bound. kMaxSmallFileBytes is the bound the tests use.
 */
#include "util/read_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "support/scratch_dir.h"

namespace util {
namespace {

TEST(ReadFileTest, ReturnsEveryByteOrNoneWhenUnreadable) {
  testing_support::ScratchDir scratch;
  // The explicit length 6 keeps the embedded NUL, CR LF and 0xff. They must come back unchanged.
  std::string bytes("a\0b\r\n\xff", 6);
  testing_support::WriteFile(scratch.path() / "data", bytes);
  testing_support::WriteFile(scratch.path() / "empty", "");
  EXPECT_EQ(read_file(scratch.path() / "data"), bytes);
  EXPECT_EQ(read_file(scratch.path() / "empty"), "");
  EXPECT_EQ(read_file(scratch.path() / "missing"), std::nullopt);
  EXPECT_EQ(read_file(scratch.path()), std::nullopt);  // a directory
}

// Only regular files are read (a link to one is followed); a FIFO never
// blocks the reader and a device such as /dev/zero is never read endlessly.
TEST(ReadFileTest, ReadsOnlyRegularFiles) {
  testing_support::ScratchDir scratch;
  testing_support::WriteFile(scratch.path() / "data", "content");
  std::filesystem::create_symlink(scratch.path() / "data", scratch.path() / "link");
  ASSERT_EQ(::mkfifo((scratch.path() / "fifo").c_str(), 0644), 0);
  EXPECT_EQ(read_file(scratch.path() / "link"), "content");
  EXPECT_EQ(read_file(scratch.path() / "fifo"), std::nullopt);
  // /dev/zero is refused both with and without a bound.
  EXPECT_EQ(read_file("/dev/zero"), std::nullopt);
  EXPECT_EQ(read_file("/dev/zero", kMaxSmallFileBytes), std::nullopt);
}

// The bound is inclusive: a file of exactly kMaxSmallFileBytes is read, and one more byte gives
// nullopt. Without a bound the larger file is read, and a bound of 0 refuses it.
TEST(ReadFileTest, AFileLargerThanTheBoundIsNotRead) {
  testing_support::ScratchDir scratch;
  std::filesystem::path path = scratch.path() / "big";
  testing_support::WriteFile(path, "");
  std::filesystem::resize_file(path, kMaxSmallFileBytes);  // sparse: reads as zeros
  std::optional<std::string> whole = read_file(path, kMaxSmallFileBytes);
  ASSERT_TRUE(whole.has_value());
  EXPECT_EQ(whole->size(), kMaxSmallFileBytes);
  std::filesystem::resize_file(path, kMaxSmallFileBytes + 1);
  EXPECT_EQ(read_file(path, kMaxSmallFileBytes), std::nullopt);
  EXPECT_EQ(read_file(path)->size(), kMaxSmallFileBytes + 1);
  EXPECT_EQ(read_file(path, 0), std::nullopt);
}

}  // namespace
}  // namespace util
