#include "util/run_lock.h"

#include <sys/stat.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "support/lock_holder.h"
#include "support/scratch_dir.h"

namespace util {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing_support::LockHolder;
using testing_support::ReadFile;
using testing_support::ScratchDir;
using testing_support::TempFilesIn;
using testing_support::WriteFile;

TEST(RunLockTest, OneHolderAtATimeAndTheFileStays) {
  ScratchDir scratch;
  fs::path path = scratch.path() / ".run.lock";
  std::optional<RunLock> first;
  {
    auto taken = RunLock::try_acquire(path);
    ASSERT_TRUE(taken.has_value()) << taken.error().code.message();
    first.emplace(std::move(*taken));
  }
  EXPECT_TRUE(fs::is_regular_file(path));
  EXPECT_EQ(fs::status(path).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                fs::perms::others_read);

  // A second holder in the same process is refused as one in another would be.
  auto second = RunLock::try_acquire(path);
  ASSERT_FALSE(second.has_value());
  EXPECT_TRUE(second.error().held);

  RunLock moved = std::move(*first);
  first.reset();
  EXPECT_FALSE(RunLock::try_acquire(path).has_value());  // the moved-to holder keeps it
  {
    RunLock released = std::move(moved);
  }
  EXPECT_TRUE(RunLock::try_acquire(path).has_value());
  EXPECT_TRUE(fs::exists(path));
}

TEST(RunLockTest, AnotherProcessHoldsItUntilItIsKilled) {
  ScratchDir scratch;
  fs::path path = scratch.path() / ".run.lock";
  LockHolder child(path);
  ASSERT_TRUE(child.holds());
  auto refused = RunLock::try_acquire(path);
  ASSERT_FALSE(refused.has_value());
  EXPECT_TRUE(refused.error().held);

  child.kill();
  auto taken = RunLock::try_acquire(path);
  EXPECT_TRUE(taken.has_value());

  LockHolder late(path);  // and now this process holds it against the child
  EXPECT_FALSE(late.holds());
}

TEST(RunLockTest, OnlyARegularFileIsALockFile) {
  ScratchDir scratch;
  fs::path outside = scratch.path() / "outside";
  WriteFile(outside, "precious");
  fs::create_symlink(outside, scratch.path() / "link.lock");
  fs::create_symlink(scratch.path() / "nowhere", scratch.path() / "dangling.lock");
  fs::create_directory(scratch.path() / "dir.lock");
  ASSERT_EQ(::mkfifo((scratch.path() / "fifo.lock").c_str(), 0600), 0);
  WriteFile(scratch.path() / "kept.lock", "old content");

  const std::pair<const char*, std::errc> refused[] = {
      {"link.lock", std::errc::too_many_symbolic_link_levels},
      {"dangling.lock", std::errc::too_many_symbolic_link_levels},
      {"dir.lock", std::errc::is_a_directory},
      {"fifo.lock", std::errc::invalid_argument},
      {"missing/x.lock", std::errc::no_such_file_or_directory},
  };
  for (const auto& [name, code] : refused) {
    auto lock = RunLock::try_acquire(scratch.path() / name);
    ASSERT_FALSE(lock.has_value()) << name;
    EXPECT_FALSE(lock.error().held) << name;
    EXPECT_EQ(lock.error().code, code) << name;
  }
  EXPECT_EQ(ReadFile(outside), "precious");
  EXPECT_FALSE(fs::exists(scratch.path() / "nowhere"));

  EXPECT_TRUE(RunLock::try_acquire(scratch.path() / "kept.lock").has_value());
  EXPECT_EQ(ReadFile(scratch.path() / "kept.lock"), "old content");
}

TEST(LockDirectoryTest, TheHolderSweepsWhatAKilledHolderLeft) {
  ScratchDir scratch;
  fs::path dir = scratch.path();
  WriteFile(dir / "t.csv.tmp.Ab3dE9xY", "a killed run's half");
  WriteFile(dir / "t.csv", "kept");
  LockHolder child(dir / ".run.lock");
  ASSERT_TRUE(child.holds());
  auto refused = lock_directory(dir, ".run.lock");
  ASSERT_FALSE(refused.has_value());
  EXPECT_TRUE(refused.error().held);
  EXPECT_EQ(refused.error().path, dir / ".run.lock");
  EXPECT_THAT(TempFilesIn(dir), ElementsAre("t.csv.tmp.Ab3dE9xY"));  // refused, it sweeps nothing

  child.kill();
  EXPECT_TRUE(lock_directory(dir, ".run.lock").has_value());
  EXPECT_THAT(TempFilesIn(dir), IsEmpty());
  EXPECT_EQ(ReadFile(dir / "t.csv"), "kept");

  auto unopened = lock_directory(dir / "missing", ".run.lock");
  ASSERT_FALSE(unopened.has_value());
  EXPECT_EQ(describe(unopened.error()),
            "lock " + (dir / "missing" / ".run.lock").string() + ": No such file or directory");
}

}  // namespace
}  // namespace util
