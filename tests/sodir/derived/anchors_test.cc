/*
 * Tests the derived-table builders run by run_registry, and the helper earliest_start_by_id. Each
 * test writes source CSV files into a scratch directory, runs the named _derived_ builders, and
 * compares the written _derived_*.csv text, or single columns read back through SodirTable. The
 * builders copy the source rows, upper-case area names and add existsFrom and existsTo date
 * columns. The returned counters record events such as emptied licence windows. DiscoveryTest
 * shares four input files across its cases, so removing or corrupting one shows what it
 * contributes.
 */
#include "sodir/derived/anchors.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/fixtures.h"
#include "support/scratch_dir.h"

namespace sodir::derived {
namespace {

namespace fs = std::filesystem;
using testing_support::ReadFile;
using testing_support::ReadFixture;
using testing_support::ScratchDir;
using testing_support::WriteFile;

using Counts = std::map<std::string, uint64_t, std::less<>>;

// The cells of column `name` of the CSV file at `path`, in row order.
std::vector<std::string> ColumnOf(const fs::path& path, std::string_view name) {
  // A read failure or an absent column is recorded as a test failure; an absent column still gives
  // one empty cell per row.
  auto table = SodirTable::read(path);
  EXPECT_TRUE(table) << message(table.error());
  std::vector<std::string> cells;
  if (!table) return cells;
  std::optional<size_t> column = table->column_index(name);
  EXPECT_TRUE(column) << name;
  for (const CsvRow& row : table->rows) cells.push_back(column ? row[*column] : "");
  return cells;
}

// Dates become text, so a whole StartMap can be compared with a literal map.
std::map<std::string, std::string> Describe(const StartMap& starts) {
  std::map<std::string, std::string> described;
  for (const auto& [id, date] : starts) described[id] = date.to_string();
  return described;
}

TEST(LicenceTest, WindowsFromGrantToTheDayAfterValidity) {
  ScratchDir dir;
  // Rows cover an end before the grant (B, C), an end before 1960 (D), an end at 9999-12-31 (E), a
  // missing grant (F), numeric forms (G, H), NULL (I) and a grant before 1960 (J).
  WriteFile(dir.path() / "licence.csv",
            "prlName,prlMainArea,prlDateGranted,prlDateValidTo\n"
            "A,straße,2000-03-01,2010-02-28\n"
            "B,Nordsjøen,2000-03-01,2000-02-29\n"
            "C,,2000-03-01,1999-06-30\n"
            "D,,2000-03-01,1959-12-31\n"
            "E,,2000-03-01,9999-12-31\n"
            "F,,,2010-12-31\n"
            "G,,2000-03-01,20101231\n"
            "H,,2000-03-01,1293753600000\n"
            "I,,2000-03-01,NULL\n"
            "J,,1959-12-31,1999-06-30\n");
  std::vector<std::string_view> names = {"_derived_licence"};
  auto counters = run_registry(dir.path(), names);
  ASSERT_TRUE(counters) << message(counters.error());
  EXPECT_EQ(counters->counts, (Counts{{"licence_windows_emptied", 1}}));
  // existsTo is the day after prlDateValidTo (2010-02-28 gives 2010-03-01). When that falls before
  // existsFrom it is raised to existsFrom and counted, as for C only, since B's day after already
  // equals its grant. Dates before 1960 give empty cells, 9999-12-31 rolls to +10000-01-01, and ß
  // upper-cases to SS.
  EXPECT_EQ(ReadFile(dir.path() / "_derived_licence.csv"),
            "prlName,prlMainArea,prlDateGranted,prlDateValidTo,existsFrom,existsTo\n"
            "A,STRASSE,2000-03-01,2010-02-28,2000-03-01,2010-03-01\n"
            "B,NORDSJØEN,2000-03-01,2000-02-29,2000-03-01,2000-03-01\n"
            "C,,2000-03-01,1999-06-30,2000-03-01,2000-03-01\n"
            "D,,2000-03-01,1959-12-31,2000-03-01,\n"
            "E,,2000-03-01,9999-12-31,2000-03-01,+10000-01-01\n"
            "F,,,2010-12-31,,2011-01-01\n"
            "G,,2000-03-01,20101231,2000-03-01,2011-01-01\n"
            "H,,2000-03-01,1293753600000,2000-03-01,2011-01-01\n"
            "I,,2000-03-01,NULL,2000-03-01,\n"
            "J,,1959-12-31,1999-06-30,,1999-07-01\n");

  // An existing existsTo column keeps its place with the cell cleared, and existsFrom is appended;
  // the counter is still reported, as zero.
  WriteFile(dir.path() / "licence.csv", "prlName,existsTo\nA,old\n");
  counters = run_registry(dir.path(), names);
  ASSERT_TRUE(counters);
  EXPECT_EQ(counters->counts, (Counts{{"licence_windows_emptied", 0}}));
  EXPECT_EQ(ReadFile(dir.path() / "_derived_licence.csv"), "prlName,existsTo,existsFrom\nA,,\n");
}

TEST(SurveyTest, ExistsFromTheEarlierOfStartAndPlan) {
  ScratchDir dir;
  // S2's plan date is before 1960, so only its start counts. S3's unparseable start gives an empty
  // existsFrom. Surveys leave existsTo empty and report no counters.
  WriteFile(dir.path() / "seismic_acquisition.csv",
            "seaName,seaDateStarting,seaPlanFromDate\n"
            "S1,2005-06-01,2005-05-15\n"
            "S2,2005-06-01,1955-01-01\n"
            "S3,x,\n"
            "S4,,20050515\n");
  std::vector<std::string_view> names = {"_derived_seismic_acquisition"};
  auto counters = run_registry(dir.path(), names);
  ASSERT_TRUE(counters) << message(counters.error());
  EXPECT_TRUE(counters->counts.empty());
  EXPECT_EQ(ReadFile(dir.path() / "_derived_seismic_acquisition.csv"),
            "seaName,seaDateStarting,seaPlanFromDate,existsFrom,existsTo\n"
            "S1,2005-06-01,2005-05-15,2005-05-15,\n"
            "S2,2005-06-01,1955-01-01,2005-06-01,\n"
            "S3,x,,,\n"
            "S4,,20050515,2005-05-15,\n");
}

TEST(SurveyTest, RealSurveysNotStartedTakeTheirPlanDate) {
  ScratchDir dir;
  WriteFile(dir.path() / "seismic_acquisition.csv",
            ReadFixture("sodir/factpages-2013/seismic_acquisition.csv"));
  std::vector<std::string_view> names = {"_derived_seismic_acquisition"};
  ASSERT_TRUE(run_registry(dir.path(), names));
  fs::path output = dir.path() / "_derived_seismic_acquisition.csv";
  std::vector<std::string> starting = ColumnOf(output, "seaDateStarting");
  std::vector<std::string> planned = ColumnOf(output, "seaPlanFromDate");
  std::vector<std::string> exists_from = ColumnOf(output, "existsFrom");
  ASSERT_EQ(exists_from.size(), 77u);
  size_t not_started = 0;
  for (size_t i = 0; i < exists_from.size(); ++i) {
    // Rows starting at 9999-12-31 take the plan date; the others take the earlier of the two, and
    // std::min on ISO strings picks it because they sort by date.
    if (starting[i] == "9999-12-31") {
      ++not_started;
      EXPECT_EQ(exists_from[i], planned[i]);
    } else {
      EXPECT_EQ(exists_from[i], std::min(starting[i], planned[i]));
    }
  }
  EXPECT_EQ(not_started, 49u);
  EXPECT_EQ(exists_from[0], "2013-08-28");
  for (const std::string& cell : ColumnOf(output, "existsTo")) EXPECT_EQ(cell, "");
}

TEST(CopiedTablesTest, TasksAndBlocksAsLoaded) {
  ScratchDir dir;
  // The short second block row gets empty cells. Area and name columns are upper-cased, while
  // header and cell spaces in licence_task are kept.
  WriteFile(dir.path() / "block.csv", "blcName,blcMainArea,nmaName\n1/2,straße,ø\n3/4\n");
  WriteFile(dir.path() / "licence_task.csv", "prlName,prlMainArea, tsk\nPL1,æ, x \n");
  std::vector<std::string_view> names = {"_derived_block", "_derived_licence_task"};
  auto counters = run_registry(dir.path(), names);
  ASSERT_TRUE(counters) << message(counters.error());
  EXPECT_TRUE(counters->counts.empty());
  EXPECT_EQ(ReadFile(dir.path() / "_derived_block.csv"),
            "blcName,blcMainArea,nmaName\n1/2,STRASSE,Ø\n3/4,,\n");
  EXPECT_EQ(ReadFile(dir.path() / "_derived_licence_task.csv"),
            "prlName,prlMainArea, tsk\nPL1,Æ, x \n");
}

TEST(EarliestStartTest, AcceptedPeriodsAndKeys) {
  ScratchDir dir;
  WriteFile(dir.path() / "hst.csv",
            "name,from,to,id\n"
            "floor,1959-12-31,,a\n"
            "empty period,2001-05-10,2001-05-09,b\n"
            "inverted,2001-05-10,2001-05-08,c\n"
            "inverted,2001-05-10,1950-01-01,c\n"
            "open,2001-05-10,,d\n"
            "open,2001-05-10,NULL,e\n"
            "later,2003-01-01,2004-01-01, 123 \n"
            "earlier,1999-07-01,2000-01-01,123\n"
            "case,2000-01-01,,ABC\n"
            "case,2000-02-02,,abc\n"
            "no id,1990-01-01,,\n"
            "space id,1990-01-01,,\u3000\n");
  // A period is kept when its end is missing, NULL, or no earlier than the day before its start
  // (b), and dropped when it ends sooner (c). Starts before 1960 are dropped. Ids are trimmed of
  // ASCII and Unicode space but compared case-sensitively, and blank ids are skipped; " 123 "
  // merges with 123.
  auto starts = earliest_start_by_id(dir.path(), "hst", "id", "from", "to");
  ASSERT_TRUE(starts) << message(starts.error());
  EXPECT_EQ(Describe(*starts), (std::map<std::string, std::string>{{"123", "1999-07-01"},
                                                                   {"ABC", "2000-01-01"},
                                                                   {"abc", "2000-02-02"},
                                                                   {"b", "2001-05-10"},
                                                                   {"d", "2001-05-10"},
                                                                   {"e", "2001-05-10"}}));
  // A missing id column or a missing source file gives an empty map, not an error.
  auto no_id = earliest_start_by_id(dir.path(), "hst", "missing", "from", "to");
  ASSERT_TRUE(no_id);
  EXPECT_TRUE(no_id->empty());
  auto absent = earliest_start_by_id(dir.path(), "absent", "id", "from", "to");
  ASSERT_TRUE(absent);
  EXPECT_TRUE(absent->empty());
  // A quoted cell holding a byte that is not valid UTF-8 fails the read, and the error text begins
  // with "row" and the file path.
  WriteFile(dir.path() / "hst.csv", "id,from\n1,2000-01-01\n\"2\xC0\",2000-01-01\n");
  auto unreadable = earliest_start_by_id(dir.path(), "hst", "id", "from", "to");
  ASSERT_FALSE(unreadable);
  EXPECT_TRUE(unreadable.error().text.starts_with("row " + (dir.path() / "hst.csv").string()));
}

TEST(EarliestStartTest, RealFieldStatusHistory) {
  ScratchDir dir;
  WriteFile(dir.path() / "field_activity_status_hst.csv",
            ReadFixture("sodir/factpages-2013/field_activity_status_hst.csv"));
  auto starts = earliest_start_by_id(dir.path(), "field_activity_status_hst", "fldNpdidField",
                                     "fldStatusFromDate", "fldStatusToDate");
  ASSERT_TRUE(starts) << message(starts.error());
  EXPECT_EQ(starts->size(), 101u);
  EXPECT_EQ(starts->at("43506").to_string(), "1971-06-15");  // EKOFISK
  EXPECT_EQ(starts->at("43437").to_string(), "1975-04-25");  // ALBUSKJELL
}

class DiscoveryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Ten discoveries. Some share or lack a wellbore id, some lack a year, and they are joined to
    // completion dates, operator starts and field inclusion starts.
    WriteFile(dir_.path() / "discovery.csv",
              "dscName,dscNpdidDiscovery,dscDiscoveryYear,wlbNpdidWellbore,nmaName,existsTo\n"
              "same year,1,1995,11,straße,old\n"
              "next year,2,1995,12,,\n"
              "year before,3,1995,13,,\n"
              "operator earlier,4,1995,11,,\n"
              "inclusion earlier,5,1995,,,\n"
              "no year,6,,11,,\n"
              "no year with history,7,,,,\n"
              "1959,8,1959,14,,\n"
              "last completion wins,9,1995.0,15,,\n"
              "empty wellbore id,10,2001,,,\n");
    WriteFile(dir_.path() / "wellbore.csv",
              "wlbNpdidWellbore,wlbCompletionDate\n"
              "11,1995-08-14\n12,1996-02-01\n13,1994-11-30\n14,1960-05-01\n"
              "15,1995-08-14\n15,1995-09-01\n15,1958-01-01\n,2001-03-03\n");
    WriteFile(dir_.path() / "discovery_operator_hst.csv",
              "dscNpdidDiscovery,dscOperatorFrom,dscOperatorTo\n"
              "4,1995-03-01,\n7,2001-01-01,2002-01-01\n");
    WriteFile(dir_.path() / "field_discoveries_incl_hst.csv",
              "dscNpdidDiscovery,fldDiscoveryInclFromDate,fldDiscoveryInclToDate\n"
              "5,1990-06-01,\n7,1999-05-01,\n");
  }

  std::vector<std::string> ExistsFrom() {
    std::vector<std::string_view> names = {"_derived_discovery"};
    auto counters = run_registry(dir_.path(), names);
    // Runs the builder, expects no counters, and requires every existsTo cell, including the
    // original "old", to be emptied.
    EXPECT_TRUE(counters && counters->counts.empty());
    fs::path output = dir_.path() / "_derived_discovery.csv";
    for (const std::string& cell : ColumnOf(output, "existsTo")) EXPECT_EQ(cell, "");
    return ColumnOf(output, "existsFrom");
  }

  ScratchDir dir_;
};

TEST_F(DiscoveryTest, EarliestOfYearCompletionOperatorAndInclusion) {
  // The start is January 1 of the discovery year, replaced by the wellbore's completion date when
  // that date lies in the same year (the last such row wins, as for 9). It then becomes the
  // earliest of that, the operator start and the inclusion start. Years before 1960 give nothing,
  // and the empty wellbore id of row 10 matches the wellbore row with an empty id.
  EXPECT_EQ(ExistsFrom(), (std::vector<std::string>{"1995-08-14", "1995-01-01", "1995-01-01",
                                                    "1995-03-01", "1990-06-01", "", "1999-05-01",
                                                    "", "1995-09-01", "2001-03-03"}));
  EXPECT_EQ(ColumnOf(dir_.path() / "_derived_discovery.csv", "nmaName")[0], "STRASSE");
}

TEST_F(DiscoveryTest, WithoutOptionalInputsOnlyTheYearCounts) {
  fs::remove(dir_.path() / "wellbore.csv");
  fs::remove(dir_.path() / "discovery_operator_hst.csv");
  fs::remove(dir_.path() / "field_discoveries_incl_hst.csv");
  // Without the three optional files only January 1 of the year remains, so year-less rows and the
  // 1959 row stay empty.
  EXPECT_EQ(ExistsFrom(),
            (std::vector<std::string>{"1995-01-01", "1995-01-01", "1995-01-01", "1995-01-01",
                                      "1995-01-01", "", "", "", "1995-01-01", "2001-01-01"}));
}

TEST_F(DiscoveryTest, AnUnreadableWellboreFileFailsTheBuilder) {
  // An invalid byte in wellbore.csv fails the whole run with a row error naming that file, and no
  // output file is written.
  WriteFile(dir_.path() / "wellbore.csv", "wlbNpdidWellbore\n\xFF\n");
  std::vector<std::string_view> names = {"_derived_discovery"};
  auto counters = run_registry(dir_.path(), names);
  ASSERT_FALSE(counters);
  EXPECT_TRUE(
      counters.error().text.starts_with("row " + (dir_.path() / "wellbore.csv").string() + ": "));
  EXPECT_FALSE(fs::exists(dir_.path() / "_derived_discovery.csv"));
}

}  // namespace
}  // namespace sodir::derived
