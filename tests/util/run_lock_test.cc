#include "util/run_lock.h"

#include <grp.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <utility>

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

TEST(LockDirectoryTest, TheHolderSweepsWhatAKilledHolderLeftOfItsTargets) {
  ScratchDir scratch;
  fs::path dir = scratch.path();
  WriteFile(dir / "t.csv.tmp.Ab3dE9xY", "a killed run's half");
  WriteFile(dir / "export.tmp.20240131", "a user's file");
  WriteFile(dir / "t.csv", "kept");
  auto is_target = [](std::string_view name) { return name == "t.csv"; };
  LockHolder child(dir / ".run.lock");
  ASSERT_TRUE(child.holds());
  auto refused = lock_directory(dir, ".run.lock", is_target);
  ASSERT_FALSE(refused.has_value());
  EXPECT_TRUE(refused.error().held);
  EXPECT_EQ(refused.error().path, dir / ".run.lock");
  EXPECT_THAT(TempFilesIn(dir), ElementsAre("export.tmp.20240131", "t.csv.tmp.Ab3dE9xY"));

  child.kill();
  EXPECT_TRUE(lock_directory(dir, ".run.lock", is_target).has_value());
  EXPECT_THAT(TempFilesIn(dir), ElementsAre("export.tmp.20240131"));
  EXPECT_EQ(ReadFile(dir / "t.csv"), "kept");

  auto unopened = lock_directory(dir / "missing", ".run.lock", is_target);
  ASSERT_FALSE(unopened.has_value());
  EXPECT_EQ(describe(unopened.error()),
            "lock " + (dir / "missing" / ".run.lock").string() + ": No such file or directory");
}

// A child that does nothing until it is killed, forked on this thread or on
// another while the lock is held, as a multiprocessing worker may be: it
// shares the open lock file, yet the lock ends with its holder, whether the
// holder is destroyed or replaced by assignment.
TEST(RunLockTest, AProcessForkedWhileTheLockIsHeldDoesNotKeepIt) {
  ScratchDir scratch;
  fs::path path = scratch.path() / ".run.lock";
  const std::pair<const char*, bool> cases[] = {
      {"forked on the holder's thread", false},
      {"forked on another thread", true},
  };
  for (const auto& [name, on_other_thread] : cases) {
    SCOPED_TRACE(name);
    for (bool by_assignment : {false, true}) {
      std::optional<RunLock> lock;
      {
        auto taken = RunLock::try_acquire(path);
        ASSERT_TRUE(taken.has_value());
        lock.emplace(std::move(*taken));
      }
      pid_t child = -1;
      auto fork_idle_child = [&child] {
        child = ::fork();
        if (child == 0) {
          for (;;) ::pause();
        }
      };
      if (on_other_thread) {
        std::thread(fork_idle_child).join();
      } else {
        fork_idle_child();
      }
      ASSERT_GT(child, 0);
      if (by_assignment) {
        auto other = RunLock::try_acquire(scratch.path() / ".other.lock");
        ASSERT_TRUE(other.has_value());
        *lock = std::move(*other);
      } else {
        lock.reset();
      }
      auto next = RunLock::try_acquire(path);
      EXPECT_TRUE(next.has_value()) << (by_assignment ? "replaced by assignment" : "destroyed");
      ::kill(child, SIGKILL);
      ::waitpid(child, nullptr, 0);
    }
  }
}

// The lock file is created with the usual mode of new files, 0666 less the
// umask, so that the other users a umask lets in may open it.
TEST(RunLockTest, TheLockFileIsCreatedWithTheModeTheUmaskLeaves) {
  ScratchDir scratch;
  const std::pair<mode_t, unsigned> cases[] = {
      {022, 0644},
      {002, 0664},
      {0, 0666},
      {077, 0600},
  };
  int index = 0;
  for (const auto& [mask, mode] : cases) {
    fs::path path = scratch.path() / (std::to_string(index++) + ".lock");
    mode_t saved = ::umask(mask);
    bool taken = RunLock::try_acquire(path).has_value();
    ::umask(saved);
    EXPECT_TRUE(taken);
    unsigned created = static_cast<unsigned>(fs::status(path).permissions() & fs::perms::all);
    EXPECT_EQ(created, mode) << std::oct << "umask " << mask << ": mode " << created;
  }
}

// What a process running as the user "nobody" gets from try_acquire on
// `path`: "held" (it holds the lock until killed), "busy", or the error.
// The answer comes back through a pipe; the child is returned for killing.
std::pair<std::string, pid_t> AcquireAsNobody(const fs::path& path) {
  int answer[2];
  if (::pipe(answer) != 0) return {"no pipe", -1};
  pid_t child = ::fork();
  if (child == 0) {
    ::close(answer[0]);
    std::string text;
    if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0) {
      text = "cannot become nobody";
    } else if (auto lock = RunLock::try_acquire(path)) {
      text = "held";
      if (::write(answer[1], text.data(), text.size()) < 0) _exit(1);
      ::close(answer[1]);
      for (;;) ::pause();
    } else {
      text = lock.error().held ? "busy" : lock.error().code.message();
    }
    if (::write(answer[1], text.data(), text.size()) < 0) _exit(1);
    _exit(0);
  }
  ::close(answer[1]);
  char buffer[256];
  ssize_t n = child > 0 ? ::read(answer[0], buffer, sizeof buffer) : 0;
  ::close(answer[0]);
  return {n > 0 ? std::string(buffer, static_cast<size_t>(n)) : "no answer", child};
}

// Another user of a shared workdir locks a lock file that this one created
// and may not write: opened read-only, it locks all the same, and excludes
// this user's runs as theirs exclude it.
TEST(RunLockTest, ALockFileLeftByAnotherUserLocksReadOnly) {
  if (::geteuid() != 0) GTEST_SKIP() << "switching to another user needs root";
  ScratchDir scratch;
  fs::path shared = scratch.path() / "shared";
  fs::path closed = scratch.path() / "closed";
  fs::create_directories(shared);
  fs::create_directories(closed);
  fs::permissions(scratch.path(), fs::perms(0755));
  fs::permissions(shared, fs::perms(0777));
  fs::permissions(closed, fs::perms(0755));
  mode_t saved = ::umask(022);
  ASSERT_TRUE(RunLock::try_acquire(shared / "left.lock").has_value());
  ASSERT_TRUE(RunLock::try_acquire(closed / "left.lock").has_value());
  ::umask(saved);

  const std::pair<fs::path, const char*> cases[] = {
      {shared / "left.lock", "held"},   // 0644, root's: read-only
      {closed / "left.lock", "held"},   // the same in a folder it may not write
      {shared / "new.lock", "held"},    // created by the other user
      {closed / "new.lock", "Permission denied"},  // cannot be created there
  };
  for (const auto& [path, expected] : cases) {
    auto [answer, child] = AcquireAsNobody(path);
    EXPECT_EQ(answer, expected) << path;
    if (answer == "held") {
      auto refused = RunLock::try_acquire(path);  // the other user's lock excludes this one
      ASSERT_FALSE(refused.has_value()) << path;
      EXPECT_TRUE(refused.error().held) << path;
    }
    if (child > 0) {
      ::kill(child, SIGKILL);
      ::waitpid(child, nullptr, 0);
    }
  }
  // And the other way round: this user's lock excludes the other user.
  auto held = RunLock::try_acquire(shared / "left.lock");
  ASSERT_TRUE(held.has_value());
  auto [answer, child] = AcquireAsNobody(shared / "left.lock");
  EXPECT_EQ(answer, "busy");
  if (child > 0) ::waitpid(child, nullptr, 0);
}

}  // namespace
}  // namespace util
