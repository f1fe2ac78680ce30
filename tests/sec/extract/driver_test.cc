/*
 * Runs run_all end to end on a scratch workdir: it takes a run lock under processed/, builds all
 * tables from the submissions archive and returns RunTelemetry stamped with the given time. A run
 * without force writes nothing when every table is already there. A run that fails, at the archive
 * or at the final flush, leaves the old tables byte for byte. While another holder keeps the lock,
 * any run that must write fails at once as Busy. Once the run holds the lock, it removes
 * temporaries that a killed run left, and only those. The helpers snapshot processed/ or a whole
 * tree, so a test can compare before and after.
 */
#include "sec/extract/driver.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "support/file_size_limit.h"
#include "support/fixtures.h"
#include "support/scratch_dir.h"
#include "sec/extract/tables.h"
#include "support/zip_builder.h"
#include "util/run_lock.h"

namespace sec::extract {
namespace {

namespace fs = std::filesystem;
using testing_support::ReadFile;
using testing_support::ReadFixture;
using testing_support::ScratchDir;
using testing_support::TempFilesIn;
using testing_support::WriteFile;
using testing_support::WriteZip;
using ::testing::IsEmpty;

constexpr char kStamp[] = "2024-05-01T12:34:56Z";
constexpr char kLockFile[] = ".extract.lock";

// Every file under processed/ with its bytes, the run lock's file left out.
std::map<std::string, std::string> processed_files(const fs::path& workdir) {
  std::map<std::string, std::string> files;
  std::error_code error;
  // The error_code overload makes a missing processed/ give an empty map instead of throwing.
  for (const auto& entry : fs::directory_iterator(workdir / "processed", error)) {
    if (entry.path().filename() == kLockFile) continue;
    files[entry.path().filename()] = ReadFile(entry.path());
  }
  return files;
}

// The stats of all 17 form kinds, so a check can cover every one.
std::vector<const FormStats*> all_stats(const RunTelemetry& t) {
  return {&t.form3,  &t.form4,      &t.form5, &t.form144, &t.form13f, &t.schedule13,
          &t.def14a, &t.eightk,     &t.ten_k, &t.ten_q,   &t.s1,      &t.s3,
          &t.s4,     &t.prospectus, &t.formd, &t.npx,     &t.xbrl};
}

bool all_zero(const RunTelemetry& t) {
  for (const FormStats* stats : all_stats(t)) {
    if (stats->files_read || stats->parse_errors || stats->rows_written || stats->duration_ms) {
      return false;
    }
  }
  // extracted_at is the one field left out, because even a run that did nothing carries its own
  // stamp.
  return t.submission_parse_errors == 0 && t.distinct_sic_codes == 0 && t.total_ms == 0 &&
         t.identity_ms == 0 && t.companies == 0 && t.people == 0 && t.securities == 0 &&
         t.managers == 0;
}

class RunAllTest : public testing::Test {
 protected:
  fs::path workdir() const { return scratch_.path(); }
  void add_archive() {
    // Cik 42 is a JSON number here and has no filings, yet it must still give a company row and
    // SIC code 7372, with an empty description.
    WriteZip(workdir() / "raw" / "submissions" / "submissions.zip",
             {{"CIK0001318605.json", ReadFixture("sec/submissions-CIK0001318605.json")},
              {"CIK0000000042.json", R"({"cik": 42, "name": "Answer, Ltd.", "sic": "7372"})"}});
  }

  ScratchDir scratch_;
};

TEST_F(RunAllTest, AnEmptyWorkdirFailsForWantOfTheArchiveAndLeavesNothing) {
  auto run = run_all(workdir(), {}, false, kStamp);
  ASSERT_FALSE(run.has_value());
  EXPECT_EQ(message(run.error()),
            "malformed entry: missing " +
                (workdir() / "raw" / "submissions" / "submissions.zip").string() +
                "; run fetch_submissions_bulk first");
  // The run fails with nothing in processed/, but it has already created raw/filings.
  EXPECT_TRUE(processed_files(workdir()).empty());
  EXPECT_TRUE(fs::is_directory(workdir() / "raw" / "filings"));
}

TEST_F(RunAllTest, ARunWritesAllFilesAndALaterRunWithoutForceChangesNothing) {
  add_archive();
  auto run = run_all(workdir(), {}, false, kStamp);
  ASSERT_TRUE(run.has_value()) << message(run.error());
  EXPECT_EQ(run->extracted_at, kStamp);
  EXPECT_EQ(run->companies, 2);
  EXPECT_EQ(run->distinct_sic_codes, 2);
  EXPECT_EQ(run->submission_parse_errors, 0);
  EXPECT_EQ(run->total_rows(), 0);
  for (const FormStats* stats : all_stats(*run)) EXPECT_EQ(stats->files_read, 0);

  std::map<std::string, std::string> files = processed_files(workdir());
  // 35 files besides the lock, which is left behind and empty after the run.
  EXPECT_EQ(files.size(), 35);
  EXPECT_EQ(ReadFile(workdir() / "processed" / kLockFile), "");
  EXPECT_EQ(files["sic.csv"],
            "sic,description\n3711,Motor Vehicles & Passenger Car Bodies\n7372,\n");
  EXPECT_TRUE(files["company.csv"].ends_with("\n42,\"Answer, Ltd.\",7372,,,,,,,\n"));
  // One header line plus the 1001 Tesla filings; cik 42 adds none.
  EXPECT_EQ(std::count(files["filing_index.csv"].begin(), files["filing_index.csv"].end(), '\n'),
            1002);
  EXPECT_THAT(TempFilesIn(workdir() / "processed"), IsEmpty());
  // No written file may contain a carriage return.
  for (const auto& [name, content] : files) EXPECT_EQ(content.find('\r'), std::string::npos) << name;

  auto again = run_all(workdir(), {}, false, "2024-05-02T00:00:00Z");
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ(again->extracted_at, "2024-05-02T00:00:00Z");
  // With every table present and no force, the second run does nothing: all counts and timings are
  // zero and every file is unchanged.
  EXPECT_TRUE(all_zero(*again));
  EXPECT_EQ(processed_files(workdir()), files);
}

TEST_F(RunAllTest, AForcedRunThatFailsKeepsTheOldFiles) {
  add_archive();
  ASSERT_TRUE(run_all(workdir(), {}, false, kStamp).has_value());
  std::map<std::string, std::string> files = processed_files(workdir());
  fs::remove(workdir() / "raw" / "submissions" / "submissions.zip");
  auto forced = run_all(workdir(), {}, true, kStamp);
  ASSERT_FALSE(forced.has_value());
  EXPECT_EQ(forced.error().kind, SecErrorKind::Malformed);
  // The forced run fails at the missing archive, and the tables from the first run must stay as
  // they were.
  EXPECT_EQ(processed_files(workdir()), files);
}

TEST_F(RunAllTest, ARunAfterAFailedFirstRunStillExtracts) {
  ASSERT_FALSE(run_all(workdir(), {}, false, kStamp).has_value());
  add_archive();
  auto run = run_all(workdir(), {}, false, kStamp);
  ASSERT_TRUE(run.has_value());
  EXPECT_EQ(run->companies, 2);
}

TEST_F(RunAllTest, HoldingAsADirectoryIsNoEarlyReturnAndFailsToOpen) {
  add_archive();
  // A directory named like a table does not count as a finished table, so the run goes on and
  // fails when it opens that path.
  fs::create_directories(workdir() / "processed" / "holding.csv");
  auto run = run_all(workdir(), {}, false, kStamp);
  ASSERT_FALSE(run.has_value());
  EXPECT_EQ(message(run.error()), "malformed entry: open " +
                                      (workdir() / "processed" / "holding.csv").string() +
                                      ": Is a directory");
}

TEST_F(RunAllTest, TheFilterReachesTheFilingIndex) {
  add_archive();
  // Cik 1318605 plus form 10-K plus years 2020 to 2021 leaves two Tesla annual reports, newest
  // first; only one company row is written.
  auto run = run_all(
      workdir(),
      ExtractFilter::from_lists(std::vector<uint64_t>{1318605}, std::vector<std::string>{"10-K"},
                                std::pair<uint16_t, uint16_t>{2020, 2021}),
      true, kStamp);
  ASSERT_TRUE(run.has_value());
  EXPECT_EQ(run->companies, 1);
  std::string index = ReadFile(workdir() / "processed" / "filing_index.csv");
  EXPECT_EQ(index,
            "accession_number,cik,form_type,filed_date,report_date,primary_document\n"
            "0001564590-21-004599,1318605,10-K,2021-02-08,2020-12-31,tsla-10k_20201231.htm\n"
            "0001564590-20-004475,1318605,10-K,2020-02-13,2019-12-31,tsla-10k_20191231.htm\n");
}

// Every path under `root` with the bytes of the regular files.
std::map<std::string, std::string> tree(const fs::path& root) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    // Directories and other non-files are recorded with a marker, so their appearance or
    // disappearance also shows up in a comparison.
    files[fs::relative(entry.path(), root)] =
        entry.is_regular_file() ? ReadFile(entry.path()) : std::string("(not a file)");
  }
  return files;
}

TEST_F(RunAllTest, AForcedRunOnAnEmptyArchiveIsAZipErrorAndKeepsTheOldFiles) {
  add_archive();
  ASSERT_TRUE(run_all(workdir(), {}, false, kStamp).has_value());
  std::map<std::string, std::string> files = processed_files(workdir());
  for (const std::string& bytes : {std::string(), testing_support::RawZip({})}) {
    WriteFile(workdir() / "raw" / "submissions" / "submissions.zip", bytes);
    auto forced = run_all(workdir(), {}, true, kStamp);
    ASSERT_FALSE(forced.has_value());
    EXPECT_EQ(forced.error().kind, SecErrorKind::Zip) << message(forced.error());
    EXPECT_EQ(processed_files(workdir()), files);
  }
}

// An entry that inflates to 1 GiB while declaring 1000 bytes: the run goes
// on with one parse error, named, writes only inside the workdir and leaves
// no temporary file.
TEST_F(RunAllTest, AnInflationBombIsOneParseErrorAndTheRunGoesOn) {
  // The run's root lies one level inside the scratch directory, so any write outside the root
  // shows up in the tree snapshot.
  fs::path root = workdir() / "workdir";
  std::string answer = R"({"cik": 42, "name": "Answer, Ltd.", "sic": "7372"})";
  WriteFile(root / "raw" / "submissions" / "submissions.zip",
            testing_support::RawZip(
                {{"CIK0000000001.json", testing_support::DeflatedZeros(uint64_t{1} << 30), true,
                  1000, 0},
                 testing_support::StoredMember("CIK0000000042.json", answer)}));
  std::map<std::string, std::string> before = tree(workdir());

  auto run = run_all(root, {}, true, kStamp);
  ASSERT_TRUE(run.has_value()) << message(run.error());
  EXPECT_EQ(run->submission_parse_errors, 1);
  EXPECT_EQ(run->failed_submissions,
            std::vector<std::string>{"CIK0000000001.json: zip error: entry goes on past its "
                                     "declared size of 1000 bytes"});
  EXPECT_EQ(run->companies, 1);
  std::map<std::string, std::string> after = tree(workdir());
  // Nothing that existed before, the archive included, may change.
  for (const auto& [path, content] : before) EXPECT_EQ(after[path], content) << path;
  for (const auto& [path, content] : after) {
    // Any new path must lie under the run's root.
    EXPECT_TRUE(before.contains(path) || path.starts_with("workdir/")) << path;
  }
  EXPECT_THAT(TempFilesIn(root / "processed"), IsEmpty());
  EXPECT_EQ(processed_files(root).size(), 35);
}

// A file-size limit makes the final flush fail, as a full disk would.
TEST_F(RunAllTest, AFailedFinalFlushIsAnIoErrorAndKeepsTheOldTables) {
  add_archive();
  ASSERT_TRUE(run_all(workdir(), {}, false, kStamp).has_value());
  std::map<std::string, std::string> files = processed_files(workdir());
  // A limit of 16 KiB makes a write past it fail with "File too large"; the run must report an Io
  // error and not replace the tables.
  testing_support::WithFileSizeLimit(16 * 1024, [&] {
    auto run = run_all(workdir(), {}, true, kStamp);
    ASSERT_FALSE(run.has_value());
    EXPECT_EQ(run.error().kind, SecErrorKind::Io);
    EXPECT_NE(message(run.error()).find("File too large"), std::string::npos)
        << message(run.error());
  });
  EXPECT_EQ(processed_files(workdir()), files);
}

// Another run holds the lock: this process takes it as that run would (the
// lock excludes a second holder in the same process too).
TEST_F(RunAllTest, WhileAnotherRunHoldsTheWorkdirARunFailsAtOnceAndChangesNothing) {
  add_archive();
  ASSERT_TRUE(run_all(workdir(), {}, false, kStamp).has_value());
  // A temporary file shaped like one of the other run's; since the lock is not this run's, it must
  // not be swept.
  WriteFile(workdir() / "processed" / "holding.csv.tmp.Ab3dE9xY", "the other run's half");
  std::map<std::string, std::string> files = processed_files(workdir());
  // Kept in an optional so that reset() can release the lock partway through the test.
  auto taken = util::RunLock::try_acquire(workdir() / "processed" / kLockFile);
  ASSERT_TRUE(taken.has_value());
  std::optional<util::RunLock> other(std::move(*taken));

  for (bool force : {true, false}) {
    // Without holding.csv, a non-forced run also has work to do, so it too must take the lock and
    // be refused.
    fs::remove(workdir() / "processed" / "holding.csv");  // force or not, this run must write
    files.erase("holding.csv");
    auto run = run_all(workdir(), {}, force, kStamp);
    ASSERT_FALSE(run.has_value()) << force;
    EXPECT_EQ(run.error().kind, SecErrorKind::Busy);
    EXPECT_EQ(message(run.error()),
              "workdir busy: another extraction run holds " + workdir().string());
    EXPECT_EQ(processed_files(workdir()), files) << force;  // its temporary file is untouched
  }

  // A run that would change nothing needs no lock.
  WriteFile(workdir() / "processed" / "holding.csv", "complete\n");
  // With holding.csv back, the non-forced run needs no change and succeeds even though the lock is
  // still held.
  auto unchanged = run_all(workdir(), {}, false, kStamp);
  ASSERT_TRUE(unchanged.has_value());
  EXPECT_TRUE(all_zero(*unchanged));

  other.reset();
  auto run = run_all(workdir(), {}, true, kStamp);
  ASSERT_TRUE(run.has_value()) << message(run.error());
  EXPECT_EQ(run->companies, 2);
  EXPECT_THAT(TempFilesIn(workdir() / "processed"), IsEmpty());  // now the holder, it swept
  EXPECT_EQ(processed_files(workdir()).size(), 35);
}

TEST_F(RunAllTest, ALockFileThatCannotBeOpenedIsAnIoError) {
  add_archive();
  // A directory at the lock's path cannot be opened as the lock file, which is an Io error that
  // must come before any table is written.
  fs::create_directories(workdir() / "processed" / kLockFile);
  auto run = run_all(workdir(), {}, true, kStamp);
  ASSERT_FALSE(run.has_value());
  EXPECT_EQ(message(run.error()),
            "io error: lock " + (workdir() / "processed" / kLockFile).string() +
                ": Is a directory");
  EXPECT_THAT(processed_files(workdir()), IsEmpty());
}

// A run killed with SIGKILL in the middle of writing its tables: a child
// takes the lock and starts the 33 tables as a run does, then is killed.
TEST_F(RunAllTest, AKilledRunLeavesTheNextRunFreeToStartAndItRemovesTheDeadRunsFiles) {
  add_archive();
  ASSERT_TRUE(run_all(workdir(), {}, false, kStamp).has_value());
  std::map<std::string, std::string> files = processed_files(workdir());
  // The child reports over this pipe once it holds the lock and has opened its tables, so the
  // parent checks only after that.
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(ready[0]);
    auto lock = util::RunLock::try_acquire(workdir() / "processed" / kLockFile);
    auto sink = TableSink::open(workdir());
    // flush_all puts the tables' temporaries on disk, one per table.
    char ok = lock && sink && sink->flush_all() ? 'y' : 'n';
    if (::write(ready[1], &ok, 1) != 1) _exit(1);
    // The child waits here until it is killed, so it never returns into the test framework.
    for (;;) ::pause();
  }
  ::close(ready[1]);
  char ok = 'n';
  ASSERT_EQ(::read(ready[0], &ok, 1), 1);
  ::close(ready[0]);
  EXPECT_EQ(ok, 'y');
  // One temporary per table, all made by the child.
  EXPECT_EQ(TempFilesIn(workdir() / "processed").size(), kTableCount);
  // While the child lives and holds the lock, a forced run is refused as Busy.
  auto refused = run_all(workdir(), {}, true, kStamp);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().kind, SecErrorKind::Busy);

  ::kill(child, SIGKILL);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // Death by SIGKILL means the child did no cleanup, so its temporaries are still there.
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
  EXPECT_EQ(TempFilesIn(workdir() / "processed").size(), kTableCount);  // the dead run's
  // processed_files also lists the dead run's temporaries: the 35 finished files plus kTableCount
  // temporaries.
  EXPECT_EQ(processed_files(workdir()).size(), 35 + kTableCount);

  // Beside the dead run's files: a user's files, some shaped like temporaries.
  const fs::path processed = workdir() / "processed";
  // The flag says whether the run must remove the file. Only the two named after a table's file
  // (filing_index.csv, sic.csv) followed by ".tmp." are removed; names with a prefix, another base
  // name or no ".csv" are the user's files.
  const std::pair<const char*, bool> leftovers[] = {
      {"filing_index.csv.tmp.Ab3dE9xY", true},
      {"sic.csv.tmp.00000000", true},
      {"export.tmp.20240131", false},
      {"backup-of-company.csv.tmp.20231231", false},
      {"my_table.csv.tmp.Ab3dE9xY", false},
      {"company.tmp.Ab3dE9xY", false},
  };
  for (const auto& [name, removed] : leftovers) WriteFile(processed / name, "left behind");

  auto run = run_all(workdir(), {}, true, kStamp);
  ASSERT_TRUE(run.has_value()) << message(run.error());
  for (const auto& [name, removed] : leftovers) {
    // The user's files are removed after the check, so the final comparison sees only the tables.
    EXPECT_EQ(fs::exists(processed / name), !removed) << name;
    if (!removed) fs::remove(processed / name);
  }
  EXPECT_THAT(TempFilesIn(processed), IsEmpty());
  // The forced run rewrites every table with the same bytes as the first run.
  EXPECT_EQ(processed_files(workdir()), files);
}

TEST(UtcNowTest, WholeSecondsAndZ) {
  // The stamp is UTC in whole seconds, with no fraction and a "Z" suffix.
  EXPECT_TRUE(
      std::regex_match(utc_now_rfc3339(), std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ)")));
}

}  // namespace
}  // namespace sec::extract
