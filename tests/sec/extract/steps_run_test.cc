// The extraction steps inside whole runs: documents found through the run's
// own filing index, every step's counters in the telemetry, and identities
// shared across steps.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "sec/extract/driver.h"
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

// One filing to plant in the raw tree. Its documents go under raw/filings/<cik_dir>/<accession
// without dashes>/<name>, and only the first document's name enters the index as the primary
// document.
struct Filing {
  std::string accession;  // dashed
  std::string form;
  // Used as written: it is zero-padded for some filings and bare for others, so the run meets both
  // spellings of the directory.
  std::string cik_dir;
  std::vector<std::pair<std::string, std::string>> documents;  // name, fixture
};

// Built once and shared by submission() and SetUp, so the index and the files on disk list the
// same filings. The 8-K filing carries three documents, one of them the same exhibit fixture the
// 10-K filing holds.
const std::vector<Filing>& filings() {
  static const std::vector<Filing> all = {
      {"0001402349-22-000003", "4", "1402349", {{"form4.xml", "sec/form4-snowflake-2022.xml"}}},
      {"0001246215-20-000001", "3", "1246215", {{"form3.xml", "sec/form3-snowflake.xml"}}},
      {"0001161286-22-000001", "144", "1161286", {{"f144.xml", "sec/form144-sec-sample.xml"}}},
      {"0001961089-23-000001", "D", "1961089", {{"formd.xml", "sec/formd-1685reit.xml"}}},
      {"0000054321-24-000001",
       "13F-HR",
       "0000054321",
       {{"form13fInfoTable.xml", "sec/13f-infotable-sec-sample.xml"}}},
      {"0000012345-24-000011", "SC 13G", "0000012345", {{"sc13g.html", "sec/sc13g.html"}}},
      {"0000016040-24-000011", "DEFA14A", "16040", {{"def14a.htm", "sec/def14a-cabot.html"}}},
      {"0001084869-24-000011",
       "8-K",
       "1084869",
       {{"flws-8k.htm", "sec/8k-1800flowers.html"},
        {"ex99.htm", "sec/8k-ex99-buckle-earnings.html"},
        {"ex21.htm", "sec/ex21-apple.html"}}},
      {"0000320193-23-000106", "10-K", "320193", {{"ex21.htm", "sec/ex21-apple.html"}}},
      {"0000765880-24-000001", "424B2", "765880", {{"424b2.htm", "sec/424b2-healthpeak.html"}}},
  };
  return all;
}

// A bulk archive whose one company lists every filing above, dated 2024.
std::string submission() {
  // Each recent column gets one quoted entry per filing, with commas after the first. This keeps
  // all five arrays the same length and lined up by position; the filing and report dates reuse
  // one column.
  std::string accessions, forms, dates, documents;
  for (const Filing& filing : filings()) {
    std::string sep = accessions.empty() ? "" : ",";
    accessions += sep + "\"" + filing.accession + "\"";
    forms += sep + "\"" + filing.form + "\"";
    dates += sep + "\"2024-01-02\"";
    documents += sep + "\"" + filing.documents[0].first + "\"";
  }
  return R"({"cik": 42, "name": "Answer, Ltd.", "sic": "7372", "filings": {"recent": {)"
         R"("accessionNumber": [)" +
         accessions + R"(], "filingDate": [)" + dates + R"(], "reportDate": [)" + dates +
         R"(], "form": [)" + forms + R"(], "primaryDocument": [)" + documents + "]}}}";
}

class StepsRunTest : public testing::Test {
 protected:
  void SetUp() override {
    // The one company JSON goes inside a zip archive and names cik 42 for every filing listed.
    WriteZip(root() / "raw" / "submissions" / "submissions.zip",
             {{"CIK0000000042.json", submission()}});
    for (const Filing& filing : filings()) {
      std::string directory = filing.accession;
      // Filing directories use the accession with its dashes removed.
      std::erase(directory, '-');
      for (const auto& [name, fixture] : filing.documents) {
        WriteFile(root() / "raw" / "filings" / filing.cik_dir / directory / name,
                  ReadFixture(fixture));
      }
    }
    // One Assets fact for cik 42. It is the source of the single XBRL row counted below.
    WriteFile(root() / "raw" / "financials" / "companyfacts_CIK0000000042.json",
              R"({"facts": {"us-gaap": {"Assets": {"units": {"USD": [
                   {"end": "2023-12-31", "val": 5, "accn": "0000000042-24-000001"}]}}}}})");
  }

  const fs::path& root() const { return scratch_.path(); }
  // Counts newline characters, so a table holding only its header gives 1 and each row adds one.
  size_t lines(std::string_view table) const {
    std::string text = ReadFile(root() / "processed" / (std::string(table) + ".csv"));
    return static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
  }

  ScratchDir scratch_;
};

TEST_F(StepsRunTest, EveryStepReadsItsFilings) {
  auto run = run_all(root(), {}, true, "2024-05-01T12:34:56Z");
  ASSERT_TRUE(run.has_value()) << message(run.error());
  const RunTelemetry& t = *run;
  EXPECT_EQ(t.form4.files_read, 1u);
  EXPECT_EQ(t.form4.rows_written, 23u);
  EXPECT_EQ(t.form4.parse_errors, 1u);  // the 13F table is no ownership document
  EXPECT_EQ(t.form3.files_read, 1u);
  EXPECT_EQ(t.form144.files_read, 1u);
  EXPECT_EQ(t.form144.rows_written, 3u);
  EXPECT_EQ(t.formd.files_read, 1u);
  EXPECT_EQ(t.form3.duration_ms + t.form144.duration_ms + t.formd.duration_ms, 0u);
  EXPECT_EQ(t.form13f.files_read, 1u);
  EXPECT_EQ(t.form13f.rows_written, 169u);
  EXPECT_EQ(t.schedule13.files_read, 1u);
  EXPECT_EQ(t.schedule13.rows_written, 11u);
  EXPECT_EQ(t.def14a.files_read, 1u);
  // 22 holdings, 16 roles, 15 compensation rows, 4 proposals, the pay ratio
  // and the audit fees.
  EXPECT_EQ(t.def14a.rows_written, 59u);
  EXPECT_EQ(t.eightk.files_read, 1u);
  EXPECT_EQ(t.eightk.rows_written, 2u);
  // Both Exhibit 21 documents, the one of the 8-K filing included.
  EXPECT_EQ(t.ten_k.files_read, 2u);
  EXPECT_EQ(t.ten_k.rows_written, 38u);
  EXPECT_EQ(t.prospectus.files_read, 1u);
  EXPECT_EQ(t.s1.files_read, 0u);
  EXPECT_EQ(t.xbrl.files_read, 1u);
  EXPECT_EQ(t.xbrl.rows_written, 1u);
  EXPECT_EQ(t.securities, 168u);
  EXPECT_EQ(t.managers, 4u);  // the 13F manager and three 13G entities
  // Each count is the step's rows_written plus one header line: 169 + 1, 38 + 1 and 1 + 1.
  EXPECT_EQ(lines("institutional_holding"), 170u);
  EXPECT_EQ(lines("subsidiary"), 39u);
  EXPECT_EQ(lines("metric_fact"), 2u);
  EXPECT_EQ(lines("auditor"), 1u);
}

TEST_F(StepsRunTest, FormAndCikFiltersReachTheSteps) {
  // The CIK filter admits 42, under which the index lists every filing, so the form filter alone
  // decides which steps find anything. The Form 4 and 13F-HR steps read one file each, and the SC
  // 13G and 10-K steps read none.
  ExtractFilter filter;
  filter.form_types = util::TextSet{"4", "13F-HR"};
  filter.ciks = std::set<uint64_t>{42, 54321, 1640147};
  auto run = run_all(root(), filter, true, "2024-05-01T12:34:56Z");
  ASSERT_TRUE(run.has_value()) << message(run.error());
  EXPECT_EQ(run->form4.files_read, 1u);
  EXPECT_EQ(run->form3.files_read, 0u);  // not in the index
  EXPECT_EQ(run->form13f.files_read, 1u);
  EXPECT_EQ(run->schedule13.files_read, 0u);
  EXPECT_EQ(run->ten_k.files_read, 0u);
  // The company facts of cik 42 are still read, and that cik passes the filter.
  EXPECT_EQ(run->xbrl.files_read, 1u);
}

}  // namespace
}  // namespace sec::extract
