#include "util/replacing_file.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/scratch_dir.h"

namespace util {
namespace {

namespace fs = std::filesystem;
using testing_support::ReadFile;
using testing_support::ScratchDir;
using testing_support::WriteFile;

TEST(ReplacingFileTest, TheTargetChangesOnlyAtCommit) {
  ScratchDir scratch;
  fs::path target = scratch.path() / "t.csv";
  fs::path temp = scratch.path() / "t.csv.tmp";
  WriteFile(target, "old");
  auto file = ReplacingFile::create(target, temp);
  ASSERT_TRUE(file.has_value());
  std::string big(3 << 20, 'x');  // larger than the buffer
  file->append("head,");
  file->append(big);
  file->append(",tail");
  EXPECT_EQ(ReadFile(target), "old");
  ASSERT_TRUE(file->commit().has_value());
  EXPECT_EQ(ReadFile(target), "head," + big + ",tail");
  EXPECT_FALSE(fs::exists(temp));
}

TEST(ReplacingFileTest, FlushWritesTheTemporaryFileOnly) {
  ScratchDir scratch;
  fs::path target = scratch.path() / "t.csv";
  fs::path temp = scratch.path() / "t.csv.tmp";
  WriteFile(target, "old");
  auto file = ReplacingFile::create(target, temp);
  ASSERT_TRUE(file.has_value());
  file->append("new,");
  ASSERT_TRUE(file->flush().has_value());
  EXPECT_EQ(ReadFile(temp), "new,");
  EXPECT_EQ(ReadFile(target), "old");
  file->append("more");
  ASSERT_TRUE(file->commit().has_value());
  EXPECT_EQ(ReadFile(target), "new,more");
}

TEST(ReplacingFileTest, DroppedWithoutCommitRemovesTheTemporaryFile) {
  ScratchDir scratch;
  fs::path target = scratch.path() / "t.csv";
  WriteFile(target, "old");
  {
    auto file = ReplacingFile::create(target, scratch.path() / "t.csv.tmp");
    ASSERT_TRUE(file.has_value());
    file->append("new");
    ReplacingFile moved = std::move(*file);
  }
  EXPECT_EQ(ReadFile(target), "old");
  EXPECT_FALSE(fs::exists(scratch.path() / "t.csv.tmp"));
}

TEST(ReplacingFileTest, FailuresNameTheStepAndLeaveTheTarget) {
  ScratchDir scratch;
  fs::path target = scratch.path() / "t.csv";
  WriteFile(target, "old");
  fs::create_directory(scratch.path() / "d.tmp");
  auto created = ReplacingFile::create(target, scratch.path() / "d.tmp");
  ASSERT_FALSE(created.has_value());
  EXPECT_EQ(created.error().step, "create");
  EXPECT_EQ(describe(created.error()),
            "create " + (scratch.path() / "d.tmp").string() + ": Is a directory");

  fs::create_directory(scratch.path() / "dir");
  WriteFile(scratch.path() / "dir" / "x", "");
  auto renamed = replace_file(scratch.path() / "dir", scratch.path() / "dir.tmp", "new");
  ASSERT_FALSE(renamed.has_value());
  EXPECT_EQ(renamed.error().step, "rename");
  EXPECT_FALSE(fs::exists(scratch.path() / "dir.tmp"));
  EXPECT_EQ(ReadFile(target), "old");
}

// A file-size limit makes the final flush fail, as a full disk would.
TEST(ReplacingFileTest, AFailedFlushKeepsTheOldTarget) {
  ScratchDir scratch;
  fs::path target = scratch.path() / "t.csv";
  WriteFile(target, "old");
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    signal(SIGXFSZ, SIG_IGN);
    rlimit limit{1024, 1024};
    setrlimit(RLIMIT_FSIZE, &limit);
    auto result = replace_file(target, scratch.path() / "t.csv.tmp", std::string(4096, 'x'));
    bool ok = !result && result.error().step == "write" &&
              result.error().code == std::errc::file_too_large;
    _exit(ok ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(ReadFile(target), "old");
  EXPECT_FALSE(fs::exists(scratch.path() / "t.csv.tmp"));
}

}  // namespace
}  // namespace util
