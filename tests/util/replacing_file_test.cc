/*
 * Tests ReplacingFile. create opens a unique temporary file beside the target, named from a stem.
 * append buffers bytes, flush writes them to the temporary file only, and commit puts the
 * temporary file in place of the target. A file dropped without commit removes its temporary file.
 * replace_file does all of this in one call. Errors carry the failed step, a path and a code, and
 * describe formats them as "step path: message".
 */
#include "util/replacing_file.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <gmock/gmock.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/scratch_dir.h"
#include "util/fresh_file.h"

namespace util {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing_support::ReadFile;
using testing_support::ScratchDir;
using testing_support::TempFilesIn;
using testing_support::WriteFile;

TEST(ReplacingFileTest, TheTargetChangesOnlyAtCommit) {
  ScratchDir scratch;
  fs::path target = scratch.path() / "t.csv";
  fs::path temp = scratch.path() / "t.csv.tmp";
  WriteFile(target, "old");
  auto file = ReplacingFile::create(target, temp);
  ASSERT_TRUE(file.has_value());
  // 3 << 20 is 3,145,728 bytes.
  std::string big(3 << 20, 'x');  // larger than the buffer
  file->append("head,");
  file->append(big);
  file->append(",tail");
  EXPECT_EQ(ReadFile(target), "old");
  ASSERT_TRUE(file->commit().has_value());
  EXPECT_EQ(ReadFile(target), "head," + big + ",tail");
  // Commit leaves no temporary file behind.
  EXPECT_THAT(TempFilesIn(scratch.path()), IsEmpty());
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
  // temp() names the unique temporary file, not the stem.
  EXPECT_EQ(ReadFile(file->temp()), "new,");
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
    // Ownership moves into a local that is destroyed at the end of the block. The temporary file
    // is still removed, and the target keeps "old".
    ReplacingFile moved = std::move(*file);
  }
  EXPECT_EQ(ReadFile(target), "old");
  EXPECT_THAT(TempFilesIn(scratch.path()), IsEmpty());
}

TEST(ReplacingFileTest, TwoWritersOfOneTargetNeverShareATemporaryFile) {
  ScratchDir scratch;
  fs::path target = scratch.path() / "t.csv";
  fs::path stem = scratch.path() / "t.csv.tmp";
  // The plain file at the bare stem must survive both writers.
  WriteFile(stem, "a file at the bare stem is no one's temporary file");
  auto first = ReplacingFile::create(target, stem);
  auto second = ReplacingFile::create(target, stem);
  ASSERT_TRUE(first.has_value() && second.has_value());
  EXPECT_NE(first->temp(), second->temp());
  for (const ReplacingFile* file : {&*first, &*second}) {
    EXPECT_EQ(file->temp().parent_path(), scratch.path());
    EXPECT_TRUE(file->temp().filename().string().starts_with("t.csv.tmp."));
    EXPECT_TRUE(is_unique_temp_name(file->temp().filename().string()));
  }
  first->append("first, complete\n");
  second->append("second, cut sh");
  ASSERT_TRUE(second->flush().has_value());
  ASSERT_TRUE(first->commit().has_value());
  // The first commit carries only its own bytes, not the second writer's flushed half line.
  EXPECT_EQ(ReadFile(target), "first, complete\n");  // never the other writer's half
  EXPECT_THAT(TempFilesIn(scratch.path()), ElementsAre(second->temp().filename().string()));
  second->append("ort\n");
  ASSERT_TRUE(second->commit().has_value());
  EXPECT_EQ(ReadFile(target), "second, cut short\n");
  EXPECT_THAT(TempFilesIn(scratch.path()), IsEmpty());
  EXPECT_EQ(ReadFile(stem), "a file at the bare stem is no one's temporary file");
}

TEST(ReplacingFileTest, WithoutAStemTheTemporaryFileIsNamedAfterTheTarget) {
  ScratchDir scratch;
  fs::path target = scratch.path() / "t.csv";
  // temp_stem_of adds ".tmp" to the target's file name.
  EXPECT_EQ(temp_stem_of(target), scratch.path() / "t.csv.tmp");
  {
    auto file = ReplacingFile::create(target);
    ASSERT_TRUE(file.has_value());
    EXPECT_EQ(file->temp().parent_path(), scratch.path());
    EXPECT_TRUE(file->temp().filename().string().starts_with("t.csv.tmp."));
    EXPECT_TRUE(is_unique_temp_name(file->temp().filename().string()));
  }
  // replace_file without a stem uses the same default.
  ASSERT_TRUE(replace_file(target, "new").has_value());
  EXPECT_EQ(ReadFile(target), "new");
  EXPECT_THAT(TempFilesIn(scratch.path()), IsEmpty());
}

TEST(ReplacingFileTest, FailuresNameTheStepAndLeaveTheTarget) {
  ScratchDir scratch;
  fs::path target = scratch.path() / "t.csv";
  WriteFile(target, "old");
  auto created = ReplacingFile::create(target, scratch.path() / "missing" / "t.csv.tmp");
  ASSERT_FALSE(created.has_value());
  EXPECT_EQ(created.error().step, "create");
  EXPECT_EQ(describe(created.error()),
            "create " + (scratch.path() / "missing" / "t.csv.tmp").string() +
                ": No such file or directory");

  fs::create_directory(scratch.path() / "dir");
  WriteFile(scratch.path() / "dir" / "x", "");
  // The temporary file cannot replace a non-empty directory, so the step is "rename" and the path
  // is the temporary file. That file is removed after the failure.
  auto renamed = replace_file(scratch.path() / "dir", scratch.path() / "dir.tmp", "new");
  ASSERT_FALSE(renamed.has_value());
  EXPECT_EQ(renamed.error().step, "rename");
  EXPECT_TRUE(renamed.error().path.filename().string().starts_with("dir.tmp."));
  EXPECT_THAT(TempFilesIn(scratch.path()), IsEmpty());
  EXPECT_EQ(ReadFile(target), "old");
}

// A file-size limit makes the final flush fail, as a full disk would.
TEST(ReplacingFileTest, AFailedFlushKeepsTheOldTarget) {
  ScratchDir scratch;
  fs::path target = scratch.path() / "t.csv";
  WriteFile(target, "old");
  // Forking confines the file-size limit and the ignored SIGXFSZ to the child. With SIGXFSZ
  // ignored, an oversized write fails with file_too_large instead of killing the process. The
  // child reports through its exit status.
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    signal(SIGXFSZ, SIG_IGN);
    rlimit limit{1024, 1024};
    setrlimit(RLIMIT_FSIZE, &limit);
    // 4096 bytes exceed the 1024-byte limit, so the final write fails.
    auto result = replace_file(target, scratch.path() / "t.csv.tmp", std::string(4096, 'x'));
    bool ok = !result && result.error().step == "write" &&
              result.error().code == std::errc::file_too_large;
    _exit(ok ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(ReadFile(target), "old");
  // The failed replace leaves no temporary file.
  EXPECT_THAT(TempFilesIn(scratch.path()), IsEmpty());
}

}  // namespace
}  // namespace util
