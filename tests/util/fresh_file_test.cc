/*
 * Tests the file helpers against a scratch directory. create_fresh_file puts a new regular file at
 * a path in place of a stale file or a link, and never writes through the link. create_unique_file
 * makes a new file named after a stem plus a suffix. is_unique_temp_name and temporary_target
 * recognise such names, and remove_stale_temporaries deletes them for the targets a predicate
 * accepts. open_for_append opens only an existing regular file.
 */
#include "util/fresh_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "support/scratch_dir.h"
#include "util/write_all.h"

namespace util {
namespace {

namespace fs = std::filesystem;
using testing_support::ReadFile;
using ::testing::ElementsAre;
using testing_support::ScratchDir;
using testing_support::TempFilesIn;
using testing_support::WriteFile;

// A fatal assertion here returns only from this helper, and the calling test goes on.
void WriteAndClose(int fd, std::string_view bytes) {
  ASSERT_TRUE(write_all(fd, bytes));
  ASSERT_EQ(::close(fd), 0);
}

// A stale file, a link to an outside file, a dangling link and an absent name each get a new
// regular file. The link's target keeps "precious" and the dangling target is never created.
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
  // The replacing file gives its owner write permission.
  EXPECT_EQ(fs::status(stale).permissions() & fs::perms::owner_write, fs::perms::owner_write);
}

// A directory is refused with is_a_directory and left in place.
TEST(FreshFileTest, ADirectoryAtTheNameIsAnError) {
  ScratchDir scratch;
  fs::create_directory(scratch.path() / "d.tmp");
  auto fd = create_fresh_file(scratch.path() / "d.tmp");
  ASSERT_FALSE(fd.has_value());
  EXPECT_EQ(fd.error(), std::errc::is_a_directory);
  EXPECT_TRUE(fs::is_directory(scratch.path() / "d.tmp"));
}

// Fifty calls give fifty distinct paths, each in the stem's directory, named stem, dot, then a
// suffix of kUniqueSuffixLength characters.
TEST(UniqueFileTest, EachCallGetsANewFileOfItsOwnBesideTheStem) {
  ScratchDir scratch;
  fs::path stem = scratch.path() / "t.csv.tmp";
  std::set<fs::path> names;
  for (int i = 0; i < 50; ++i) {
    auto file = create_unique_file(stem);
    ASSERT_TRUE(file.has_value()) << file.error().message();
    WriteAndClose(file->fd, "mine");
    std::string name = file->path.filename().string();
    EXPECT_EQ(file->path.parent_path(), scratch.path());
    EXPECT_EQ(name.size(), std::string("t.csv.tmp.").size() + kUniqueSuffixLength) << name;
    EXPECT_TRUE(name.starts_with("t.csv.tmp.")) << name;
    EXPECT_TRUE(is_unique_temp_name(name)) << name;
    EXPECT_EQ(fs::status(file->path).permissions() & fs::perms::owner_write,
              fs::perms::owner_write);
    names.insert(file->path);
  }
  EXPECT_EQ(names.size(), 50);
  for (const fs::path& path : names) EXPECT_EQ(ReadFile(path), "mine");

  // A missing parent directory fails with no_such_file_or_directory.
  auto failed = create_unique_file(scratch.path() / "missing" / "t.csv.tmp");
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error(), std::errc::no_such_file_or_directory);
}

// A name must have a non-empty name, then ".tmp.", then a suffix of letters or digits as long as
// the accepted rows carry (eight). Seven or nine characters, or a '-', fail.
TEST(UniqueFileTest, TemporaryNamesAreRecognisedExactly) {
  const std::pair<std::string_view, bool> cases[] = {
      {"holding.csv.tmp.Ab3dE9xY", true},
      {"sodir_index.json.tmp.00000000", true},
      {"form4.tmp.zzzzzzzz", true},
      {"holding.csv.tmp", false},             // the bare stem
      {"holding.csv.tmp.Ab3dE9x", false},     // a suffix too short
      {"holding.csv.tmp.Ab3dE9xYZ", false},   // too long
      {"holding.csv.tmp.Ab3d-9xY", false},    // not a letter or digit
      {"holding.csv.part.Ab3dE9xY", false},   // not a temporary name
      {".tmp.Ab3dE9xY", false},               // no name before it
      {"holding.csv", false},
  };
  for (const auto& [name, expected] : cases) EXPECT_EQ(is_unique_temp_name(name), expected) << name;
}

// The target is everything before the last ".tmp." mark: "a.tmp.tmp.00000000" gives "a.tmp". Any
// name that is not a valid temporary name gives "".
TEST(UniqueFileTest, TheTargetOfATemporaryNameIsAllBeforeItsMark) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"holding.csv.tmp.Ab3dE9xY", "holding.csv"},
      {"export.tmp.20240131", "export"},
      {"sodir_index.json.bak.tmp.20240131", "sodir_index.json.bak"},
      {"a.tmp.tmp.00000000", "a.tmp"},
      {"holding.csv.tmp.Ab3dE9x", ""},
      {"holding.csv.tmp", ""},
      {".tmp.Ab3dE9xY", ""},
  };
  for (const auto& [name, target] : cases) EXPECT_EQ(temporary_target(name), target) << name;
}

// The sweep removes the temporary files of the targets it is given, links
// among them, and nothing else: not a directory of that name, and not a file
// that has the shape of a temporary name but belongs to another name (a
// user's dated copy).
TEST(UniqueFileTest, TheStaleSweepRemovesTheTemporaryFilesOfItsTargetsOnly) {
  // The kept rows show the predicate decides: "backup-of-a.csv.tmp.20231231" has target
  // "backup-of-a.csv" and "b.json.bak.tmp.20240131" has "b.json.bak", and the predicate accepts
  // neither.
  ScratchDir scratch;
  const fs::path& dir = scratch.path();
  fs::path outside = dir / "outside";
  WriteFile(outside, "precious");
  const std::pair<const char*, bool> entries[] = {
      {"a.csv.tmp.Ab3dE9xY", true},
      {"b.json.tmp.00000000", true},
      {"a.csv.tmp.zzzzzzzz", true},  // a link, below
      {"export.tmp.20240131", false},
      {"backup-of-a.csv.tmp.20231231", false},
      {"b.json.bak.tmp.20240131", false},
      {"c.csv.tmp.Ab3dE9xY", false},  // another writer's target
      {"a.csv.tmp", false},
      {"a.csv", false},
      {"dump.part", false},
  };
  for (const auto& [name, removed] : entries) {
    if (std::string_view(name) == "a.csv.tmp.zzzzzzzz") {
      fs::create_symlink(outside, dir / name);
    } else {
      WriteFile(dir / name, "x");
    }
  }
  // The directory is named like a temporary file of b.json, with eight letters and digits, so only
  // its type keeps it.
  fs::create_directory(dir / "b.json.tmp.Dir00000");

  remove_stale_temporaries(dir, [](std::string_view target) {
    return target == "a.csv" || target == "b.json";
  });
  for (const auto& [name, removed] : entries) {
    // symlink_status checks the link entry itself, so a removed link counts as gone even while its
    // target exists.
    EXPECT_EQ(fs::exists(fs::symlink_status(dir / name)), !removed) << name;
  }
  EXPECT_TRUE(fs::is_directory(dir / "b.json.tmp.Dir00000"));
  EXPECT_EQ(ReadFile(outside), "precious");
  // A missing directory must not raise, even when every target is accepted.
  remove_stale_temporaries(dir / "missing", [](std::string_view) { return true; });  // no error
}

// Appends go to the end of the existing bytes. A link is refused with
// too_many_symbolic_link_levels and its target is untouched. A FIFO is refused without waiting for
// a reader, and a missing file is refused.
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
