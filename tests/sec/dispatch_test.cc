/*
 * Tests prepare_dispatch_plan, which reads processed/filing_index.csv under a work directory and
 * groups its rows into FetchBucket lists by form type. It keeps rows whose CIK parses, whose filed
 * year is within the filter's inclusive range, and whose CIK is in the optional company list. A
 * missing index gives an empty plan, and a header that lacks a required column or repeats one
 * drops every row. Columns are found by name in any order, and an index that exists but cannot be
 * opened fails with an Io error.
 */
#include "sec/dispatch.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "support/scratch_dir.h"

namespace sec::dispatch {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Pair;

constexpr char kHeader[] =
    "accession_number,cik,form_type,filed_date,report_date,primary_document\n";

class DispatchPlanTest : public ::testing::Test {
 protected:
  // Overwrites the index that Plan reads, so a loop of cases can reuse one directory.
  void WriteIndex(std::string_view content) {
    testing_support::WriteFile(dir_.path() / "processed" / "filing_index.csv", content);
  }

  // A failed plan is reported and replaced by an empty one, so callers can compare the result
  // directly.
  DispatchPlan Plan(DispatchFilter filter) {
    SecResult<DispatchPlan> plan = prepare_dispatch_plan(dir_.path(), filter);
    EXPECT_TRUE(plan.has_value()) << message(plan.error());
    return plan.value_or(DispatchPlan());
  }

  // No company list, and an inclusive range of filed years.
  static DispatchFilter Years(uint16_t lo, uint16_t hi) { return {std::nullopt, lo, hi}; }

  testing_support::ScratchDir dir_;
};

TEST_F(DispatchPlanTest, MissingIndexOrFolderGivesEmptyPlan) {
  EXPECT_THAT(Plan(Years(1993, 2030)), IsEmpty());
  // A directory in place of the index file is treated like a missing file, not as an error.
  std::filesystem::create_directories(dir_.path() / "processed" / "filing_index.csv");
  EXPECT_THAT(Plan(Years(1993, 2030)), IsEmpty());
}

TEST_F(DispatchPlanTest, RowKeptInItsBucket) {
  // The zero-padded CIK parses to 1234, and the empty report_date does not stop the row from being
  // kept.
  WriteIndex(std::string(kHeader) + "0000001234-23-000001,0000001234,4,2023-05-01,,doc4.xml\n");
  EXPECT_THAT(Plan(Years(2023, 2023)),
              ElementsAre(Pair(FetchBucket::Form4,
                               ElementsAre(DispatchEntry{1234, "0000001234-23-000001",
                                                         "doc4.xml"}))));
}

// Each row below fails exactly one test; the first row passes every test.
TEST_F(DispatchPlanTest, EveryDropRule) {
  struct Case {
    const char* row;
    bool kept;
  } cases[] = {
      {"A-1,1234,4,2023-05-01,,d.xml", true},
      {"A-1,+1234,4,2023-05-01,,d.xml", true},
      {"A-1,1234,4,+202,,d.xml", false},  // year 202
      {"A-1, 1234,4,2023-05-01,,d.xml", false},
      {"A-1,1234 ,4,2023-05-01,,d.xml", false},
      {"A-1,-1234,4,2023-05-01,,d.xml", false},
      {"A-1,+,4,2023-05-01,,d.xml", false},
      {"A-1,,4,2023-05-01,,d.xml", false},
      {"A-1,123456789012345678901,4,2023-05-01,,d.xml", false},
      {"A-1,18446744073709551616,4,2023-05-01,,d.xml", false},
      {"A-1,12a4,4,2023-05-01,,d.xml", false},
      {"A-1,1234,4,202,,d.xml", false},
      {"A-1,1234,4,23-05-01,,d.xml", false},
      {"A-1,1234,4,2022-12-31,,d.xml", false},
      {"A-1,1234,4,2024-01-01,,d.xml", false},
      {"A-1,1234,4,20\xC3\xA9-01-01,,d.xml", false},
      {",1234,4,2023-05-01,,d.xml", false},
      {"A-1,1234,10-Q,2023-05-01,,d.xml", false},
      {"A-1,1234,4 ,2023-05-01,,d.xml", false},
      {"A-1,1234,4,2023-05-01,,d.xml,extra", false},
      {"A-1,1234,4,2023-05-01,,", true},
      {"A-1,1234,4,2023-05-01", false},
      {"A-1,1234,4,2023-05-01,,d\xFF.xml", false},
      {"A-1,1234,4,2023-05-01,\xC3(,d.xml", false},
      {"A-1,1234,4,2023-05-01,\xED\xA0\x80,d.xml", false},
      {"A-1,1234,4,2023-05-01,,d\"x.xml", false},
      {"\"A-1\",\"1234\",\"4\",\"2023-05-01\",\"\",\"d.xml\"", true},
  };
  for (const Case& c : cases) {
    // Among the dropped rows: a CIK with spaces, a minus sign, no digits or too many digits; a
    // date without a four-digit year inside 2023; an empty accession; a form with no bucket or a
    // trailing space; and a wrong column count. A stray quote also drops the row. An empty
    // primary_document value is allowed, and fully quoted fields parse like bare ones.
    WriteIndex(std::string(kHeader) + c.row + "\nA-2,99,8-K,2023-01-01,,tail.htm\n");
    DispatchPlan plan = Plan(Years(2023, 2023));
    // The row after the one under test is always read.
    ASSERT_TRUE(plan.contains(FetchBucket::Form8k)) << c.row;
    EXPECT_EQ(plan.contains(FetchBucket::Form4), c.kept) << c.row;
  }
}

TEST_F(DispatchPlanTest, CompanyFilter) {
  WriteIndex(std::string(kHeader) + "A-1,0000001234,4,2023-05-01,,d.xml\n");
  struct Case {
    std::optional<std::vector<uint64_t>> companies;
    bool kept;
  } cases[] = {
      {std::nullopt, true},
      {std::vector<uint64_t>{}, true},
      {std::vector<uint64_t>{1234}, true},
      {std::vector<uint64_t>{5678, 1234}, true},
      {std::vector<uint64_t>{5678}, false},
  };
  for (const Case& c : cases) {
    // An absent list and an empty list both mean every company; otherwise the row's CIK must
    // appear in the list.
    EXPECT_EQ(Plan({c.companies, 2023, 2023}).size(), c.kept ? 1u : 0u);
  }
}

TEST_F(DispatchPlanTest, BucketsKeepFileOrderAndDuplicates) {
  WriteIndex(std::string(kHeader) +
             "A-1,1,4,2023-01-01,,a.xml\n"
             "A-2,2,8-K,2023-01-01,,b.htm\n"
             "A-3,3,4,2024-01-01,2023-12-31,c.xml\n"
             "A-3,3,4,2024-01-01,2023-12-31,c.xml\n"
             "A-4,4,SCHEDULE 13D/A,2024-02-02,,d.htm\n");
  // Buckets come out in key order, and within a bucket rows keep file order, so the repeated A-3
  // row appears twice.
  DispatchPlan plan = Plan(Years(2023, 2024));
  EXPECT_THAT(plan, ElementsAre(Pair(FetchBucket::Form4,
                                     ElementsAre(DispatchEntry{1, "A-1", "a.xml"},
                                                 DispatchEntry{3, "A-3", "c.xml"},
                                                 DispatchEntry{3, "A-3", "c.xml"})),
                                Pair(FetchBucket::Form8k,
                                     ElementsAre(DispatchEntry{2, "A-2", "b.htm"})),
                                Pair(FetchBucket::Sc13d,
                                     ElementsAre(DispatchEntry{4, "A-4", "d.htm"}))));
}

TEST_F(DispatchPlanTest, ColumnsFoundByNameInAnyOrder) {
  WriteIndex(
      "extra,form_type,filed_date,accession_number,cik\r\n"
      "x,4,2023-05-01,A-1,77\r\n");
  // With no primary_document column the entry's document is empty. The extra column is ignored,
  // and CRLF line ends are accepted.
  EXPECT_THAT(Plan(Years(2023, 2023)),
              ElementsAre(Pair(FetchBucket::Form4, ElementsAre(DispatchEntry{77, "A-1", ""}))));
}

TEST_F(DispatchPlanTest, HeaderWithoutRequiredColumnOrWithDuplicateDropsEveryRow) {
  const char* headers[] = {
      "accession_number,form_type,filed_date,primary_document\n",
      "accession_number,cik,form_type,primary_document\n",
      "accession_number,cik,filed_date,primary_document\n",
      "cik,form_type,filed_date,primary_document\n",
      "accession_number,cik,form_type,filed_date,cik\n",
      "accession_number,cik,form_type,filed_date,primary_document,primary_document\n",
      "",
  };
  for (const char* header : headers) {
    WriteIndex(std::string(header) + "A-1,1234,4,2023-05-01,d.xml\n");
    // The row would be kept for this wide year range under a valid header, so an empty plan shows
    // the header alone caused the drop. An empty file has no header at all.
    EXPECT_THAT(Plan(Years(1993, 2030)), IsEmpty()) << header;
  }
}

// Runs in a child process so that, under root, it can give up the rights
// that would let it open any file.
TEST_F(DispatchPlanTest, UnopenableIndexFailsWithIo) {
  WriteIndex(kHeader);
  std::filesystem::path path = dir_.path() / "processed" / "filing_index.csv";
  // Mode 0 on the index makes it unreadable to a non-root user, while 0755 on the folder still
  // lets the child reach it. The open therefore fails with a permission error rather than
  // file-not-found.
  ASSERT_EQ(chmod(path.c_str(), 0), 0);
  ASSERT_EQ(chmod(dir_.path().c_str(), 0755), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Root ignores file modes, so a root child switches to another user id first. Exit codes 2, 3
    // and 4 tell apart a failed switch, an unexpected success and a wrong error.
    if (geteuid() == 0 && setuid(65534) != 0) _exit(2);
    SecResult<DispatchPlan> plan = prepare_dispatch_plan(dir_.path(), Years(1993, 2030));
    if (plan.has_value()) _exit(3);
    bool expected = plan.error().kind == SecErrorKind::Io &&
                    message(plan.error()) ==
                        "io error: failed to open filing_index.csv: Permission denied";
    _exit(expected ? 0 : 4);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // The child reports only through its exit status because gtest expectations made in a forked
  // child do not reach the parent.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace sec::dispatch
