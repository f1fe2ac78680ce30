#include "util/fresh_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/scratch_dir.h"
#include "util/write_all.h"

namespace util {
namespace {

namespace fs = std::filesystem;
using testing_support::ReadFile;
using testing_support::ScratchDir;
using testing_support::WriteFile;

void WriteAndClose(int fd, std::string_view bytes) {
  ASSERT_TRUE(write_all(fd, bytes));
  ASSERT_EQ(::close(fd), 0);
}

TEST(FreshFileTest, ReplacesAStaleFileOrAPlantedLinkWithoutTouchingItsTarget) {
  ScratchDir scratch;
  fs::path outside = scratch.path() / "outside";
  WriteFile(outside, "precious");
  fs::path stale = scratch.path() / "stale.tmp";
  WriteFile(stale, "old bytes");
  fs::path link = scratch.path() / "link.tmp";
  fs::create_symlink(outside, link);
  fs::path dangling = scratch.path() / "dangling.tmp";
  fs::create_symlink(scratch.path() / "nowhere", dangling);

  for (const fs::path& path : {stale, link, dangling, scratch.path() / "new.tmp"}) {
    auto fd = create_fresh_file(path);
    ASSERT_TRUE(fd.has_value()) << path << ": " << fd.error().message();
    WriteAndClose(*fd, "fresh");
    EXPECT_FALSE(fs::is_symlink(path)) << path;
    EXPECT_EQ(ReadFile(path), "fresh") << path;
  }
  EXPECT_EQ(ReadFile(outside), "precious");
  EXPECT_FALSE(fs::exists(scratch.path() / "nowhere"));
  EXPECT_EQ(fs::status(stale).permissions() & fs::perms::owner_write, fs::perms::owner_write);
}

TEST(FreshFileTest, ADirectoryAtTheNameIsAnError) {
  ScratchDir scratch;
  fs::create_directory(scratch.path() / "d.tmp");
  auto fd = create_fresh_file(scratch.path() / "d.tmp");
  ASSERT_FALSE(fd.has_value());
  EXPECT_EQ(fd.error(), std::errc::is_a_directory);
  EXPECT_TRUE(fs::is_directory(scratch.path() / "d.tmp"));
}

TEST(FreshFileTest, AppendsToARegularFileButRefusesLinksAndFifos) {
  ScratchDir scratch;
  fs::path partial = scratch.path() / "dump.part";
  WriteFile(partial, "abc");
  auto fd = open_for_append(partial);
  ASSERT_TRUE(fd.has_value());
  WriteAndClose(*fd, "def");
  EXPECT_EQ(ReadFile(partial), "abcdef");

  fs::path outside = scratch.path() / "outside";
  WriteFile(outside, "precious");
  fs::path link = scratch.path() / "link.part";
  fs::create_symlink(outside, link);
  auto refused = open_for_append(link);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error(), std::errc::too_many_symbolic_link_levels);
  EXPECT_EQ(ReadFile(outside), "precious");

  fs::path fifo = scratch.path() / "fifo.part";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_FALSE(open_for_append(fifo).has_value());  // returns at once, no reader needed
  EXPECT_FALSE(open_for_append(scratch.path() / "missing.part").has_value());
}

}  // namespace
}  // namespace util
