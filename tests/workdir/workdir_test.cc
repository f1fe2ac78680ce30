/*
 * Checks where Workdir and SecWorkdir place their files under a root, which directories
 * ensure_dirs creates and in what order, and how graph_exists decides whether a graph is there.
 * Paths are joined onto the root as given. ensure_dirs stops at its first failure and keeps the
 * directories made before it. For SecWorkdir, graph_exists looks for a regular sec.plx in memory
 * and mapped mode but for a commit marker in disk mode.
 */
#include "workdir/workdir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <system_error>

#include "support/scratch_dir.h"

namespace workdir {
namespace {

namespace fs = std::filesystem;
using testing_support::ScratchDir;
using testing_support::WriteFile;

TEST(WorkdirTest, SodirPaths) {
  Workdir w{"w"};
  // csv_path places name.csv under csv/, with names starting with an underscore kept as they are.
  EXPECT_EQ(w.csv_path("field"), fs::path("w/csv/field.csv"));
  EXPECT_EQ(w.csv_path("_derived_temporal_field"), fs::path("w/csv/_derived_temporal_field.csv"));
  EXPECT_EQ(w.graph_dir(), fs::path("w/graph"));
}

TEST(WorkdirTest, SecPaths) {
  SecWorkdir w{"w"};
  // The year and quarter number fill the master index file name under raw/index.
  EXPECT_EQ(w.master_idx(2024, 1), fs::path("w/raw/index/master.2024_QTR1.idx"));
  EXPECT_EQ(w.master_idx(1993, 3), fs::path("w/raw/index/master.1993_QTR3.idx"));
  EXPECT_EQ(w.processed_csv("filing_index"), fs::path("w/processed/filing_index.csv"));
  EXPECT_EQ(w.filings_dir(), fs::path("w/raw/filings"));
  EXPECT_EQ(w.financials_dir(), fs::path("w/raw/financials"));
  EXPECT_EQ(w.submissions_paths(), fs::path("w/raw/submissions/submissions.zip"));
  // Each mode gets its own folder under graph/, named after the mode, and graph_file adds sec.plx
  // inside it.
  EXPECT_EQ(w.graph_dir(StorageMode::Memory), fs::path("w/graph/memory"));
  EXPECT_EQ(w.graph_dir(StorageMode::Mapped), fs::path("w/graph/mapped"));
  EXPECT_EQ(w.graph_dir(StorageMode::Disk), fs::path("w/graph/disk"));
  EXPECT_EQ(w.graph_file(StorageMode::Memory), fs::path("w/graph/memory/sec.plx"));
  EXPECT_EQ(w.graph_file(StorageMode::Disk), fs::path("w/graph/disk/sec.plx"));
}

TEST(WorkdirTest, AbsoluteRootStaysAbsoluteAndRelativeStaysRelative) {
  // The root is used as given: an absolute root stays absolute, and ./ is kept, not normalised.
  EXPECT_EQ(Workdir{"/data/w"}.graph_dir(), fs::path("/data/w/graph"));
  EXPECT_EQ(SecWorkdir{"./w"}.filings_dir(), fs::path("./w/raw/filings"));
}

// Every directory below `root`, relative to it.
std::set<fs::path> DirectoriesUnder(const fs::path& root) {
  std::set<fs::path> dirs;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    // Paths relative to the root let the set compare alike wherever the scratch directory lives.
    if (entry.is_directory()) dirs.insert(fs::relative(entry.path(), root));
  }
  return dirs;
}

TEST(WorkdirTest, EnsureDirsCreatesMissingWorkdirWithCsvAndGraph) {
  ScratchDir scratch;
  Workdir w{scratch.path() / "new" / "work"};
  // Missing parents of the root are created too, and below it only csv and graph appear.
  ASSERT_TRUE(w.ensure_dirs().has_value());
  EXPECT_EQ(DirectoriesUnder(w.root), (std::set<fs::path>{"csv", "graph"}));
  // A second call over existing directories is no error.
  EXPECT_TRUE(w.ensure_dirs().has_value());
}

TEST(WorkdirTest, EnsureDirsFailsOnFileWhereCsvMustGoAndSkipsGraph) {
  ScratchDir scratch;
  WriteFile(scratch.path() / "csv", "not a directory");
  Workdir w{scratch.path()};
  // A file where csv must go fails the call before graph is made, and the file is left in place.
  std::expected<void, std::error_code> result = w.ensure_dirs();
  ASSERT_FALSE(result.has_value());
  EXPECT_FALSE(result.error().message().empty());
  EXPECT_FALSE(fs::exists(scratch.path() / "graph"));
  EXPECT_TRUE(fs::is_regular_file(scratch.path() / "csv"));
}

TEST(SecWorkdirTest, EnsureDirsWithoutModeCreatesSevenDirectoriesAndNoGraph) {
  ScratchDir scratch;
  SecWorkdir w{scratch.path()};
  ASSERT_TRUE(w.ensure_dirs().has_value());
  // raw appears as the parent of its five subfolders, and no graph folder is made without a mode.
  EXPECT_EQ(DirectoriesUnder(w.root),
            (std::set<fs::path>{"raw", "raw/index", "raw/submissions", "raw/insider",
                                "raw/form13f", "raw/financials", "raw/filings", "processed"}));
}

TEST(SecWorkdirTest, EnsureDirsWithModeAddsThatGraphDirectory) {
  ScratchDir scratch;
  SecWorkdir w{scratch.path()};
  // Passing a mode adds only that mode's graph folder.
  ASSERT_TRUE(w.ensure_dirs(StorageMode::Mapped).has_value());
  EXPECT_TRUE(fs::is_directory(scratch.path() / "graph" / "mapped"));
  EXPECT_FALSE(fs::exists(scratch.path() / "graph" / "memory"));
}

TEST(SecWorkdirTest, EnsureDirsStopsAtFirstFailureKeepingEarlierDirectories) {
  ScratchDir scratch;
  // A file at raw/form13f stops the sequence there: insider, made earlier, remains, while
  // financials and processed, due later, never appear.
  WriteFile(scratch.path() / "raw" / "form13f", "");
  SecWorkdir w{scratch.path()};
  ASSERT_FALSE(w.ensure_dirs().has_value());
  EXPECT_TRUE(fs::is_directory(scratch.path() / "raw" / "insider"));
  EXPECT_FALSE(fs::exists(scratch.path() / "raw" / "financials"));
  EXPECT_FALSE(fs::exists(scratch.path() / "processed"));
}

TEST(SecWorkdirTest, GraphExistsByMode) {
  ScratchDir scratch;
  SecWorkdir w{scratch.path()};
  EXPECT_FALSE(w.graph_exists(StorageMode::Memory));
  EXPECT_FALSE(w.graph_exists(StorageMode::Disk));

  // Memory and mapped look for their own regular sec.plx only.
  WriteFile(w.graph_file(StorageMode::Memory), "graph");
  EXPECT_TRUE(w.graph_exists(StorageMode::Memory));
  EXPECT_FALSE(w.graph_exists(StorageMode::Mapped));
  // A directory named sec.plx does not count as a graph.
  fs::create_directories(w.graph_file(StorageMode::Mapped));
  EXPECT_FALSE(w.graph_exists(StorageMode::Mapped));

  // Disk probes for a commit marker and ignores a sec.plx.
  WriteFile(w.graph_file(StorageMode::Disk), "graph");
  EXPECT_FALSE(w.graph_exists(StorageMode::Disk));
  WriteFile(w.graph_dir(StorageMode::Disk) / "disk_graph_meta.json", "{}");
  EXPECT_TRUE(w.graph_exists(StorageMode::Disk));
}

TEST(SecWorkdirTest, GraphFileBehindSymlinkCounts) {
  ScratchDir scratch;
  SecWorkdir w{scratch.path()};
  WriteFile(scratch.path() / "elsewhere.plx", "graph");
  fs::create_directories(w.graph_dir(StorageMode::Memory));
  // The symlink is followed, so the graph exists while the target does and stops existing once the
  // target is removed.
  fs::create_symlink(scratch.path() / "elsewhere.plx", w.graph_file(StorageMode::Memory));
  EXPECT_TRUE(w.graph_exists(StorageMode::Memory));
  fs::remove(scratch.path() / "elsewhere.plx");
  EXPECT_FALSE(w.graph_exists(StorageMode::Memory));
}

TEST(WorkdirTest, SodirGraphExistsProbesGraphDirectoryItself) {
  ScratchDir scratch;
  Workdir w{scratch.path()};
  // Workdir looks for the commit marker directly in graph/; with no marker the age is absent, and
  // right after the marker is written it is not negative.
  EXPECT_FALSE(w.graph_exists());
  EXPECT_FALSE(w.disk_graph_age_days().has_value());
  WriteFile(w.graph_dir() / "disk_graph_meta.json", "{}");
  EXPECT_TRUE(w.graph_exists());
  ASSERT_TRUE(w.disk_graph_age_days().has_value());
  EXPECT_GE(*w.disk_graph_age_days(), 0.0);
}

}  // namespace
}  // namespace workdir
