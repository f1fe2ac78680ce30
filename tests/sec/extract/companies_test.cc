/*
 * Tests build_companies_and_filing_index, which reads company submission documents from
 * raw/submissions/submissions.zip, or from a company's own file beside it, and writes one company
 * row per company and one filing-index row per recent filing. The fixture's run() opens the
 * company table, runs the step and commits both tables only on success, so a failing step leaves
 * the files that were there before. The tests cover the zip layer (stored and deflated entries,
 * checksums, truncation, Zip64, size bounds), the choice of companies with or without a CIK
 * filter, the form and year filters, SIC bookkeeping, and the same output for any worker count.
 */
#include "sec/extract/companies.h"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <oneapi/tbb/global_control.h>

#include <algorithm>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "sec/dispatch.h"
#include "sec/extract/tables.h"
#include "support/fixtures.h"
#include "support/scratch_dir.h"
#include "support/zip_builder.h"

namespace sec::extract {
namespace {

namespace fs = std::filesystem;
using testing_support::DeflatedZeros;
using testing_support::RawZip;
using testing_support::ReadFile;
using testing_support::ReadFixture;
using testing_support::ScratchDir;
using testing_support::StoredMember;
using testing_support::WriteFile;
using testing_support::WriteZip;
using testing_support::ZipMember;

constexpr char kIndexHeader[] =
    "accession_number,cik,form_type,filed_date,report_date,primary_document\n";
constexpr char kCompanyHeader[] =
    "cik,name,sic,sic_description,state_of_incorporation,fiscal_year_end,tickers,exchanges,"
    "entity_type,former_names\n";

struct Filing {
  std::string accession;
  std::string form;
  std::string date;
};

// A submissions document of company `cik` with the given recent filings.
std::string document(std::string cik, std::string name, const std::vector<Filing>& filings = {},
                     nlohmann::json extra = nlohmann::json::object()) {
  // The five column arrays start empty and grow together, one value per filing; reportDate is left
  // blank and primaryDocument is the accession plus ".htm".
  nlohmann::json recent = {{"accessionNumber", nlohmann::json::array()},
                           {"form", nlohmann::json::array()},
                           {"filingDate", nlohmann::json::array()},
                           {"reportDate", nlohmann::json::array()},
                           {"primaryDocument", nlohmann::json::array()}};
  for (const Filing& filing : filings) {
    recent["accessionNumber"].push_back(filing.accession);
    recent["form"].push_back(filing.form);
    recent["filingDate"].push_back(filing.date);
    recent["reportDate"].push_back("");
    recent["primaryDocument"].push_back(filing.accession + ".htm");
  }
  nlohmann::json doc = {{"cik", cik}, {"name", name}, {"filings", {{"recent", recent}}}};
  // update replaces top-level keys, so `extra` can add fields such as sic or tickers, or replace
  // "filings" outright, as the ragged-column test does.
  doc.update(extra);
  return doc.dump();
}

std::string entry_name(uint64_t cik) {
  char name[32];
  // Pads to ten digits, the archive's entry naming: cik 42 gives "CIK0000000042.json".
  std::snprintf(name, sizeof name, "CIK%010llu.json", static_cast<unsigned long long>(cik));
  return name;
}

class CompanyStepTest : public testing::Test {
 protected:
  fs::path workdir() const { return scratch_.path(); }
  fs::path archive() const { return workdir() / "raw" / "submissions" / "submissions.zip"; }
  fs::path processed(const std::string& name) const {
    return workdir() / "processed" / (name + ".csv");
  }
  void write_archive(const std::vector<ZipMember>& members) { WriteZip(archive(), members); }
  void write_own_file(uint64_t cik, const std::string& bytes) {
    WriteFile(workdir() / "raw" / "submissions" / entry_name(cik), bytes);
  }

  // Runs the step and puts its files in place; the error, if any, is kept.
  SecResult<CompanyIndexSummary> run(const ExtractFilter& filter = {}) {
    // The company table is created and given its header here, but the filing index comes from the
    // step; both are committed only when the step succeeds, so on an error the earlier files stay
    // in place.
    fs::create_directories(workdir() / "processed");
    auto company = CsvWriter::create(processed("company"));
    EXPECT_TRUE(company.has_value());
    EXPECT_TRUE(write_plain_header(*company, table_layout(Table::kCompany).columns));
    TextSet keys;
    // A fresh key set on each call, so one run's companies never count as already seen in the
    // next.
    auto index = build_companies_and_filing_index(workdir(), filter, *company, keys);
    if (!index) return std::unexpected(index.error());
    EXPECT_TRUE(index->filing_index.commit());
    EXPECT_TRUE(company->commit());
    return std::move(index->summary);
  }

  std::string index_rows() const {
    std::string content = ReadFile(processed("filing_index"));
    EXPECT_TRUE(content.starts_with(kIndexHeader));
    // Returns everything after the header line, which has just been checked.
    return content.substr(content.find('\n') + 1);
  }
  std::string company_rows() const {
    std::string content = ReadFile(processed("company"));
    EXPECT_TRUE(content.starts_with(kCompanyHeader));
    return content.substr(content.find('\n') + 1);
  }

  ScratchDir scratch_;
};

TEST_F(CompanyStepTest, AMissingArchiveEndsTheStepBeforeAnythingIsWritten) {
  // The stale index and the own file for cik 3 must both stay unused: the missing archive is an
  // error before anything else happens.
  WriteFile(processed("filing_index"), "old index\n");
  write_own_file(3, document("3", "Three"));
  auto result = run(ExtractFilter::from_lists(std::vector<uint64_t>{3}, {}, {}));
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(message(result.error()), "malformed entry: missing " + archive().string() +
                                         "; run fetch_submissions_bulk first");
  EXPECT_EQ(ReadFile(processed("filing_index")), "old index\n");
  // The step must fail before it opens the index's temporary file.
  EXPECT_FALSE(fs::exists(processed("filing_index").string() + ".tmp"));
}

TEST_F(CompanyStepTest, ReadsStoredAndDeflatedEntriesInArchiveOrder) {
  // The third field picks deflate (true) or stored (false); README.txt is not a CIK document and
  // is passed over without a parse error.
  write_archive({
      {"CIK0000000002.json", document("2", "Two", {{"0000000002-24-000001", "4", "2024-01-02"}}),
       false},
      {"README.txt", "not a document"},
      {"CIK0000000001.json", document("1", "One", {{"0000000001-24-000001", "8-K", "2024-02-03"}}),
       true},
  });
  auto summary = run();
  ASSERT_TRUE(summary.has_value()) << message(summary.error());
  EXPECT_EQ(summary->submission_parse_errors, 0);
  EXPECT_EQ(index_rows(),
            "0000000002-24-000001,2,4,2024-01-02,,0000000002-24-000001.htm\n"
            "0000000001-24-000001,1,8-K,2024-02-03,,0000000001-24-000001.htm\n");
  // Rows come in archive order, 2 before 1, and a document with only cik and name leaves the other
  // eight company columns empty.
  EXPECT_EQ(company_rows(), "2,Two,,,,,,,,\n1,One,,,,,,,,\n");
}

TEST_F(CompanyStepTest, WholeArchiveModeCountsOnlyDocumentsThatCannotBeRead) {
  // A paged file holds only filing arrays. It must not count as an error, and its filing must not
  // reach the index.
  std::string paged = R"({"accessionNumber":["0000000009-05-000001"],"form":["4"],)"
                      R"("filingDate":["2005-01-01"]})";
  write_archive({
      {"README.txt", "read me"},
      {"CIK0000000009-submissions-001.json", paged},
      {"CIK0000000008.json", "{\"cik\": \"8\", \"name\": "},
      {"CIK0000000009.json", document("9", "Nine")},
      {"notes/CIK0000000007.txt", "{}"},
  });
  auto summary = run();
  ASSERT_TRUE(summary.has_value()) << message(summary.error());
  // Of the five entries, only the cut-off JSON of cik 8 counts as an error; README.txt, the paged
  // file and the .txt under notes/ are passed over.
  EXPECT_EQ(summary->submission_parse_errors, 1);
  EXPECT_EQ(company_rows(), "9,Nine,,,,,,,,\n");
  EXPECT_EQ(index_rows(), "");
}

TEST_F(CompanyStepTest, ABadChecksumIsCountedAndTheArchiveStaysUsable) {
  write_archive({{"CIK0000000005.json", document("5", "Alpha Corp"), false},
                 {"CIK0000000006.json", document("6", "Beta Corp"), false}});
  std::string bytes = ReadFile(archive());
  size_t at = bytes.find("Alpha Corp");
  ASSERT_NE(at, std::string::npos);
  // Changing one byte of a stored entry keeps its size but breaks its CRC, so only Alpha Corp
  // fails and Beta Corp is still read.
  bytes[at] = 'O';  // same length, other checksum
  WriteFile(archive(), bytes);
  auto summary = run();
  ASSERT_TRUE(summary.has_value()) << message(summary.error());
  EXPECT_EQ(summary->submission_parse_errors, 1);
  EXPECT_EQ(company_rows(), "6,Beta Corp,,,,,,,,\n");
}

TEST_F(CompanyStepTest, ATruncatedArchiveIsAZipError) {
  write_archive({{"CIK0000000005.json", document("5", "Alpha")}});
  std::string bytes = ReadFile(archive());
  // Cutting the file in half removes the central directory at its end, so the archive cannot be
  // opened at all: a Zip error for the whole step, not a counted parse error.
  WriteFile(archive(), bytes.substr(0, bytes.size() / 2));
  auto result = run();
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().kind, SecErrorKind::Zip);
  EXPECT_TRUE(message(result.error()).starts_with("zip error: ")) << message(result.error());
}

TEST_F(CompanyStepTest, AnEmptyArchiveIsAZipErrorAndTheOldIndexStays) {
  WriteFile(processed("filing_index"), "old index\n");
  // Both a zero-byte file and a zip with no entries must be refused, with or without a CIK filter,
  // and the old index must survive each time.
  for (const std::string& bytes : {std::string(), RawZip({})}) {
    WriteFile(archive(), bytes);
    for (const ExtractFilter& filter :
         {ExtractFilter{}, ExtractFilter::from_lists(std::vector<uint64_t>{3}, {}, {})}) {
      auto result = run(filter);
      ASSERT_FALSE(result.has_value());
      EXPECT_EQ(result.error().kind, SecErrorKind::Zip) << message(result.error());
      EXPECT_EQ(ReadFile(processed("filing_index")), "old index\n");
    }
  }
}

// The whole archive read with one worker and with several gives the same
// files and counts: entries of all kinds over several windows, some of them
// large enough to fill a window alone.
TEST_F(CompanyStepTest, TheArchivePassGivesTheSameOnManyWorkersAsOnOne) {
  // Numbers traced for 1..1500: multiples of 101 (14) hold an integer name, multiples of 113 (13)
  // are paged files, multiples of 97 (15) repeat cik 1, multiples of 250 carry a 9 MiB field, and
  // multiples of 300 add a .txt under notes/. No two of 97, 101 and 113 share a multiple below
  // 1500.
  std::vector<ZipMember> members;
  for (uint64_t i = 1; i <= 1500; ++i) {
    std::vector<Filing> filings;
    for (uint64_t f = 0; f < i % 40; ++f) {
      filings.push_back({fmt::format("{:010}-2{}-{:06}", i, f % 10, f),
                         f % 3 == 0 ? "4" : "10-K", fmt::format("20{:02}-01-02", f % 25)});
    }
    nlohmann::json extra = {{"sic", std::to_string(100 + i % 37)},
                            {"sicDescription", fmt::format("Industry \"{}\", of {}", i % 37, i)},
                            {"tickers", {fmt::format("T{}", i)}}};
    if (i % 250 == 0) extra["description"] = std::string(9 << 20, 'x');
    // Every repeat of cik 1 must produce no second company row.
    uint64_t cik = i % 97 == 0 ? 1 : i;  // company 1 met again now and then
    std::string name = entry_name(i);
    if (i % 101 == 0) {
      // A name that is a number cannot be decoded, so each of these 14 entries is a counted parse
      // error.
      members.push_back({name, "{\"cik\": \"" + std::to_string(i) + "\", \"name\": 7}"});
    } else if (i % 113 == 0) {
      // The first 13 characters are "CIK" plus ten digits, so i = 113 gives
      // "CIK0000000113-submissions-001.json", a paged file that is passed over without an error.
      members.push_back({name.substr(0, 13) + "-submissions-001.json",
                         R"({"accessionNumber": ["0000000001-24-000009"], "form": ["4"]})"});
    } else {
      // Entries whose i is a multiple of 7 are stored and all others are deflated, so both kinds
      // occur in every window.
      members.push_back({name, document(std::to_string(cik), fmt::format("Company {}, Inc.", i),
                                        filings, extra),
                         i % 7 != 0});
    }
    if (i % 300 == 0) members.push_back({fmt::format("notes/{}.txt", i), "not a document"});
  }
  write_archive(members);

  struct Outcome {
    std::string index, companies;
    uint64_t parse_errors;
    std::vector<std::pair<std::string, std::string>> sic;
    std::vector<std::string> failed;
    bool operator==(const Outcome&) const = default;
  };
  auto outcome_with = [&](size_t workers) {
    tbb::global_control limit(tbb::global_control::max_allowed_parallelism, workers);
    auto summary = run();
    EXPECT_TRUE(summary.has_value());
    Outcome outcome{index_rows(), company_rows(), summary->submission_parse_errors,
                    {summary->sic_descriptions.begin(), summary->sic_descriptions.end()},
                    summary->failed_submissions};
    // Sorted, so the comparison cannot depend on the order in which the map hands out its pairs.
    std::sort(outcome.sic.begin(), outcome.sic.end());
    return outcome;
  };
  Outcome one = outcome_with(1);
  EXPECT_EQ(one.parse_errors, 14);
  // The named-failure list holds kNamedFailures entries, the first from entry 101, the first
  // failing one in archive order.
  ASSERT_EQ(one.failed.size(), kNamedFailures);
  EXPECT_EQ(one.failed[0],
            "CIK0000000101.json: decode error: submission JSON: invalid type: integer `7`, "
            "expected a string at line 1 column 24");
  // 1500 entries, less the 14 that fail, the 13 paged files and the 15 repeats of cik 1, gives
  // 1458 company rows.
  EXPECT_EQ(std::count(one.companies.begin(), one.companies.end(), '\n'), 1500 - 14 - 13 - 15);
  EXPECT_EQ(one.sic.size(), 37);
  // Each later run rewrites the same files, and index, company rows, counts, SIC pairs and named
  // failures must all match the one-worker run.
  for (size_t workers : {2, 8}) EXPECT_TRUE(outcome_with(workers) == one) << workers;
}

TEST_F(CompanyStepTest, EntriesPastTheirSizeAreParseErrorsAndTheRestIsRead) {
  // 1 GiB of zeros compresses to very little. Entry 2 declares its full size, above the
  // 268435456-byte (256 MiB) limit, so it is refused by its header. Entry 3 declares 1000 bytes,
  // so it is caught when inflation goes past that size.
  std::string bomb = DeflatedZeros(uint64_t{1} << 30);
  auto stored = [](uint64_t cik, std::string name) {
    return StoredMember(entry_name(cik), document(std::to_string(cik), std::move(name)));
  };
  WriteFile(archive(), RawZip({stored(1, "One"),
                               {entry_name(2), bomb, true, uint32_t{1} << 30, 0},
                               {entry_name(3), bomb, true, 1000, 0},
                               stored(4, "Four")}));
  auto summary = run();
  ASSERT_TRUE(summary.has_value()) << message(summary.error());
  EXPECT_EQ(summary->submission_parse_errors, 2);
  EXPECT_EQ(summary->failed_submissions,
            (std::vector<std::string>{
                "CIK0000000002.json: zip error: entry of 1073741824 bytes is past the limit of "
                "268435456 bytes",
                "CIK0000000003.json: zip error: entry goes on past its declared size of 1000 "
                "bytes"}));
  EXPECT_EQ(company_rows(), "1,One,,,,,,,,\n4,Four,,,,,,,,\n");

  // The per-company mode reads the same entries under the same bounds.
  auto filtered = run(ExtractFilter::from_lists(std::vector<uint64_t>{1, 2, 3, 4}, {}, {}));
  // Naming the four companies switches to per-company lookup, and it must reach the same two named
  // failures and the same rows.
  ASSERT_TRUE(filtered.has_value()) << message(filtered.error());
  EXPECT_EQ(filtered->failed_submissions, summary->failed_submissions);
  EXPECT_EQ(company_rows(), "1,One,,,,,,,,\n4,Four,,,,,,,,\n");
}

TEST_F(CompanyStepTest, FindsAnEntryNearTheEndOfAZip64Archive) {
  std::vector<ZipMember> members;
  // 65,600 entries are more than a classic end record can count (65,535), so the builder must
  // write Zip64 records, and the search checks for their "PK\x06\x06" signature.
  for (uint64_t cik = 1; cik <= 65'600; ++cik) members.push_back({entry_name(cik), "{}", false});
  members[65'590].bytes = document("65591", "Late Corp", {{"0000065591-24-000001", "4", "2024"}});
  write_archive(members);
  ASSERT_NE(ReadFile(archive()).find(std::string("PK\x06\x06", 4)), std::string::npos);

  // Cik 65591 is members[65'590]; cik 70000 has no entry and must add neither a row nor an error.
  auto summary = run(ExtractFilter::from_lists(std::vector<uint64_t>{65'591, 70'000}, {}, {}));
  ASSERT_TRUE(summary.has_value()) << message(summary.error());
  EXPECT_EQ(company_rows(), "65591,Late Corp,,,,,,,,\n");
  EXPECT_EQ(index_rows(), "0000065591-24-000001,65591,4,2024,,0000065591-24-000001.htm\n");
}

TEST_F(CompanyStepTest, TheCikFilterReadsItsCompaniesInAscendingOrder) {
  // The document of cik 3 writes its cik zero-padded, but the row must still read "3".
  write_archive({{"CIK0000000005.json", document("5", "Five")},
                 {"CIK0000000003.json", document("0000000003", "Three")},
                 {"CIK0000000004.json", document("4", "Four")}});
  // The filter gives 5 before 3, but the rows come out in ascending cik order.
  auto summary = run(ExtractFilter::from_lists(std::vector<uint64_t>{5, 3}, {}, {}));
  ASSERT_TRUE(summary.has_value());
  EXPECT_EQ(company_rows(), "3,Three,,,,,,,,\n5,Five,,,,,,,,\n");
}

TEST_F(CompanyStepTest, TheCikFilterActsOnTheCikInsideTheDocument) {
  // The entry's name says 3 while its document says 5: a filter on 3 alone must find nothing, and
  // a filter that includes 5 must write the row.
  write_archive({{"CIK0000000003.json", document("5", "Five Inside Three")}});
  auto three = run(ExtractFilter::from_lists(std::vector<uint64_t>{3}, {}, {}));
  ASSERT_TRUE(three.has_value());
  EXPECT_EQ(company_rows(), "");
  auto both = run(ExtractFilter::from_lists(std::vector<uint64_t>{3, 5}, {}, {}));
  ASSERT_TRUE(both.has_value());
  EXPECT_EQ(company_rows(), "5,Five Inside Three,,,,,,,,\n");
}

TEST_F(CompanyStepTest, WithoutAFilterTheCompaniesOnDiskAreRead) {
  write_archive({{"CIK0000000007.json", document("7", "Seven")},
                 {"CIK0000000009.json", document("9", "Nine")},
                 {"CIK0000000002.json", document("2", "Two")}});
  // Without a filter, only companies that have data under raw/ are read. filings/0000000007 and
  // companyfacts_CIK0000000007.json both mean cik 7. filings/notes is not a number, filings/9 is a
  // plain file, one companyfacts name has no digits and another is not .json, so companies 2 and 9
  // in the archive are left out.
  fs::path filings = workdir() / "raw" / "filings";
  fs::create_directories(filings / "0000000007");
  fs::create_directories(filings / "notes");
  WriteFile(filings / "9", "a plain file");
  fs::path financials = workdir() / "raw" / "financials";
  WriteFile(financials / "companyfacts_CIK0000000007.json", "{}");
  WriteFile(financials / "companyfacts_CIK.json", "{}");
  WriteFile(financials / "companyfacts_CIK2.txt", "{}");
  auto summary = run();
  ASSERT_TRUE(summary.has_value());
  EXPECT_EQ(company_rows(), "7,Seven,,,,,,,,\n");
}

TEST_F(CompanyStepTest, AnOwnDocumentIsPreferredToTheArchive) {
  write_archive({{"CIK0000000001.json", document("1", "Archived One")},
                 {"CIK0000000002.json", document("2", "Archived Two")},
                 {"CIK0000000003.json", document("3", "Archived Three")}});
  write_own_file(1, document("1", "Own One"));
  // A directory where the own file would be does not count: the archive copy of cik 2 is used.
  fs::create_directories(workdir() / "raw" / "submissions" / entry_name(2));  // not a file
  write_own_file(3, "{\"cik\": 3");                                           // unreadable
  // Cik 4 exists nowhere and adds no row. Cik 3's unreadable own file is the single parse error,
  // and its archive copy is not used in its place.
  auto summary = run(ExtractFilter::from_lists(std::vector<uint64_t>{1, 2, 3, 4}, {}, {}));
  ASSERT_TRUE(summary.has_value());
  EXPECT_EQ(summary->submission_parse_errors, 1);
  EXPECT_EQ(company_rows(), "1,Own One,,,,,,,,\n2,Archived Two,,,,,,,,\n");
}

// A regular file whose first byte cannot be read, whatever the test's rights:
// the memory of the reading process at address 0.
TEST_F(CompanyStepTest, AnOwnDocumentThatCannotBeReadIsCounted) {
  write_archive({{"CIK0000000001.json", document("1", "Archived One")}});
  fs::create_directories(workdir() / "raw" / "submissions");
  // Opening /proc/self/mem succeeds but reading from offset 0 fails, so the own file exists yet
  // cannot be read. It counts as one error, with no fallback to the archive.
  fs::create_symlink("/proc/self/mem", workdir() / "raw" / "submissions" / entry_name(1));
  auto summary = run(ExtractFilter::from_lists(std::vector<uint64_t>{1}, {}, {}));
  ASSERT_TRUE(summary.has_value());
  EXPECT_EQ(summary->submission_parse_errors, 1);
  EXPECT_EQ(company_rows(), "");
}

TEST_F(CompanyStepTest, FilingRowsFollowTheFormAndYearFilters) {
  // Column lengths differ (6, 5, 6, 1, 0). The row with an empty accession is dropped, and missing
  // form, report date and primary document values become empty fields.
  nlohmann::json ragged = {
      {"filings",
       {{"recent",
         {{"accessionNumber", {"a-1", "", "a-3", "a-4", "a-5", "a-6"}},
          {"form", {"10-K", "10-K", "10-K/A", "10-K", "10-K"}},
          {"filingDate", {"2020-01-01", "2020", "2021-12-31", "2019-12-31", "", "2021-06-01"}},
          {"reportDate", {"r1"}},
          {"primaryDocument", nlohmann::json::array()}}}}}};
  write_archive({{"CIK0000000001.json", document("1", "One", {}, ragged)}});

  auto all = run();
  ASSERT_TRUE(all.has_value());
  EXPECT_EQ(index_rows(),
            "a-1,1,10-K,2020-01-01,r1,\na-3,1,10-K/A,2021-12-31,,\na-4,1,10-K,2019-12-31,,\n"
            "a-5,1,10-K,,,\na-6,1,,2021-06-01,,\n");

  // Years 2020 to 2021 keep a-1, a-3 and a-6. a-4 is from 2019, and a-5, with no date, falls
  // outside every range.
  auto years = run(ExtractFilter::from_lists({}, {}, std::pair<uint16_t, uint16_t>{2020, 2021}));
  ASSERT_TRUE(years.has_value());
  EXPECT_EQ(index_rows(),
            "a-1,1,10-K,2020-01-01,r1,\na-3,1,10-K/A,2021-12-31,,\na-6,1,,2021-06-01,,\n");

  // The form filter matches exactly: 10-K/A (a-3) and the empty form (a-6) are left out.
  auto forms = run(ExtractFilter::from_lists({}, std::vector<std::string>{"10-K"}, {}));
  ASSERT_TRUE(forms.has_value());
  EXPECT_EQ(index_rows(), "a-1,1,10-K,2020-01-01,r1,\na-4,1,10-K,2019-12-31,,\na-5,1,10-K,,,\n");

  // A range whose start is after its end matches no filing.
  auto reversed = run(ExtractFilter::from_lists({}, {}, std::pair<uint16_t, uint16_t>{2021, 2020}));
  ASSERT_TRUE(reversed.has_value());
  EXPECT_EQ(index_rows(), "");
  EXPECT_EQ(company_rows(), "1,One,,,,,,,,\n");  // the company row stays
}

TEST_F(CompanyStepTest, CompanyRowsAndSicCodes) {
  // Cik 1's "Crude Petroleum" is seen first and kept, so cik 2's other text for 1311 only shows in
  // its own row. Cik 5 has an empty name and gets no company row, no filing row and no SIC code,
  // so only 1311, 100 and 20 are counted. Document 6 repeats cik 1: it gets no new company row,
  // but its filing x-6 is still indexed.
  nlohmann::json oil = {{"sic", "1311"},
                        {"sicDescription", "Crude Petroleum"},
                        {"tickers", {"A", "B"}},
                        {"exchanges", {"NYSE"}}};
  nlohmann::json oil_again = {{"sic", "1311"}, {"sicDescription", "Oil, Other Text"}};
  write_archive({
      {"CIK0000000001.json", document("1", "Oil, Inc.", {{"x-1", "4", "2024"}}, oil)},
      {"CIK0000000002.json", document("2", "Other Oil", {}, oil_again)},
      {"CIK0000000003.json", document("3", "Hundred", {}, {{"sic", "100"}})},
      {"CIK0000000004.json", document("4", "Twenty", {}, {{"sic", "20"}, {"sicDescription", "T"}})},
      {"CIK0000000005.json", document("5", "", {{"x-5", "4", "2024"}}, {{"sic", "99"}})},
      {"CIK0000000006.json", document("1", "Oil Again", {{"x-6", "4", "2024"}})},
  });
  auto summary = run();
  ASSERT_TRUE(summary.has_value());
  EXPECT_EQ(summary->distinct_sic_codes, 3);
  // Fields holding a comma are quoted, and the ticker list is joined with "; ".
  EXPECT_EQ(company_rows(),
            "1,\"Oil, Inc.\",1311,Crude Petroleum,,,A; B,NYSE,,\n"
            "2,Other Oil,1311,\"Oil, Other Text\",,,,,,\n"
            "3,Hundred,100,,,,,,,\n"
            "4,Twenty,20,T,,,,,,\n");
  EXPECT_EQ(index_rows(), "x-1,1,4,2024,,x-1.htm\nx-6,1,4,2024,,x-6.htm\n");

  auto sic = write_sic_csv(workdir(), summary->sic_descriptions);
  ASSERT_TRUE(sic.has_value());
  ASSERT_TRUE(sic->commit());
  // Codes are sorted as text ("100" < "1311" < "20"), and code 100 has no description, so its
  // field is empty.
  EXPECT_EQ(ReadFile(processed("sic")), "sic,description\n100,\n1311,Crude Petroleum\n20,T\n");
}

TEST_F(CompanyStepTest, AnEmptySicMapGivesTheHeaderAlone) {
  fs::create_directories(workdir() / "processed");
  // An empty map still gives a file holding just the header.
  auto sic = write_sic_csv(workdir(), {});
  ASSERT_TRUE(sic.has_value());
  ASSERT_TRUE(sic->commit());
  EXPECT_EQ(ReadFile(processed("sic")), "sic,description\n");
}

TEST_F(CompanyStepTest, TheRealTeslaDocument) {
  // A real submissions document: its company row fills every column, and its recent-filings arrays
  // give 1001 index rows, newest first.
  write_archive({{"CIK0001318605.json", ReadFixture("sec/submissions-CIK0001318605.json")}});
  auto summary = run();
  ASSERT_TRUE(summary.has_value()) << message(summary.error());
  EXPECT_EQ(company_rows(),
            "1318605,\"Tesla, Inc.\",3711,Motor Vehicles & Passenger Car Bodies,DE,1231,TSLA,"
            "Nasdaq,operating,\"TESLA MOTORS INC (from 2005-02-17T00:00:00.000Z, until "
            "2017-01-27T00:00:00.000Z)\"\n");
  std::string rows = index_rows();
  EXPECT_EQ(std::count(rows.begin(), rows.end(), '\n'), 1001);
  EXPECT_TRUE(rows.starts_with(
      "0001790565-22-000015,1318605,4,2022-11-30,2022-11-28,xslF345X03/edgardoc.xml\n"));

  // The acquisition side reads the index back.
  auto plan = dispatch::prepare_dispatch_plan(workdir(), {std::nullopt, 2022, 2022});
  // The dispatch side must parse this index: with the plan's arguments as given, the Form4 bucket
  // starts with the first index row.
  ASSERT_TRUE(plan.has_value());
  ASSERT_TRUE(plan->contains(FetchBucket::Form4));
  EXPECT_EQ(plan->at(FetchBucket::Form4).front(),
            (dispatch::DispatchEntry{1318605, "0001790565-22-000015", "xslF345X03/edgardoc.xml"}));
}

}  // namespace
}  // namespace sec::extract
