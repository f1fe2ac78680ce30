#include "sec/extract/driver.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <regex>
#include <string>

#include "support/file_size_limit.h"
#include "support/fixtures.h"
#include "support/scratch_dir.h"
#include "support/zip_builder.h"

namespace sec::extract {
namespace {

namespace fs = std::filesystem;
using testing_support::ReadFile;
using testing_support::ReadFixture;
using testing_support::ScratchDir;
using testing_support::WriteFile;
using testing_support::WriteZip;

constexpr char kStamp[] = "2024-05-01T12:34:56Z";

// Every file under processed/ with its bytes.
std::map<std::string, std::string> processed_files(const fs::path& workdir) {
  std::map<std::string, std::string> files;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(workdir / "processed", error)) {
    files[entry.path().filename()] = ReadFile(entry.path());
  }
  return files;
}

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
  return t.submission_parse_errors == 0 && t.distinct_sic_codes == 0 && t.total_ms == 0 &&
         t.identity_ms == 0 && t.companies == 0 && t.people == 0 && t.securities == 0 &&
         t.managers == 0;
}

class RunAllTest : public testing::Test {
 protected:
  fs::path workdir() const { return scratch_.path(); }
  void add_archive() {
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
  EXPECT_EQ(files.size(), 35);
  EXPECT_EQ(files["sic.csv"],
            "sic,description\n3711,Motor Vehicles & Passenger Car Bodies\n7372,\n");
  EXPECT_TRUE(files["company.csv"].ends_with("\n42,\"Answer, Ltd.\",7372,,,,,,,\n"));
  EXPECT_EQ(std::count(files["filing_index.csv"].begin(), files["filing_index.csv"].end(), '\n'),
            1002);
  for (const auto& [name, content] : files) {
    EXPECT_FALSE(name.ends_with(".tmp")) << name;
    EXPECT_EQ(content.find('\r'), std::string::npos) << name;
  }

  auto again = run_all(workdir(), {}, false, "2024-05-02T00:00:00Z");
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ(again->extracted_at, "2024-05-02T00:00:00Z");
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
  fs::create_directories(workdir() / "processed" / "holding.csv");
  auto run = run_all(workdir(), {}, false, kStamp);
  ASSERT_FALSE(run.has_value());
  EXPECT_EQ(message(run.error()), "malformed entry: open " +
                                      (workdir() / "processed" / "holding.csv").string() +
                                      ": Is a directory");
}

TEST_F(RunAllTest, TheFilterReachesTheFilingIndex) {
  add_archive();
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

// A file-size limit makes the final flush fail, as a full disk would.
TEST_F(RunAllTest, AFailedFinalFlushIsAnIoErrorAndKeepsTheOldTables) {
  add_archive();
  ASSERT_TRUE(run_all(workdir(), {}, false, kStamp).has_value());
  std::map<std::string, std::string> files = processed_files(workdir());
  testing_support::WithFileSizeLimit(16 * 1024, [&] {
    auto run = run_all(workdir(), {}, true, kStamp);
    ASSERT_FALSE(run.has_value());
    EXPECT_EQ(run.error().kind, SecErrorKind::Io);
    EXPECT_NE(message(run.error()).find("File too large"), std::string::npos)
        << message(run.error());
  });
  EXPECT_EQ(processed_files(workdir()), files);
}

TEST(UtcNowTest, WholeSecondsAndZ) {
  EXPECT_TRUE(
      std::regex_match(utc_now_rfc3339(), std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ)")));
}

}  // namespace
}  // namespace sec::extract
