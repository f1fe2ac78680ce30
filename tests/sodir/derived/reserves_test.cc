/*
 * Checks the reserves tables. Each row gets existsFrom from its estimate date and existsTo from
 * the next later date of its group. Where the table has a version column, rows of one date are
 * ranked by version. Output keeps the input row order and adds the window columns, reusing one
 * already in the header. parse_reserves_row, ReservesKey ordering and format_dates, which produce
 * those windows, are also tested on their own.
 */
#include "sodir/derived/reserves.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/scratch_dir.h"

namespace sodir::derived {
namespace {

namespace fs = std::filesystem;
using testing_support::ReadFile;
using testing_support::ScratchDir;
using testing_support::WriteFile;

using Counts = std::map<std::string, uint64_t, std::less<>>;

class ReservesTest : public ::testing::Test {
 protected:
  // Runs the derived table `name` over `table`.csv holding `content`; the
  // file written.
  std::string Build(std::string_view name, std::string_view table, std::string_view content,
                    const Counts& counts) {
    WriteFile(dir_.path() / (std::string(table) + ".csv"), content);
    std::vector<std::string_view> names = {name};
    auto counters = run_registry(dir_.path(), names);
    EXPECT_TRUE(counters) << message(counters.error());
    if (!counters) return "";
    EXPECT_EQ(counters->counts, counts);
    return ReadFile(dir_.path() / (std::string(name) + ".csv"));
  }

  ScratchDir dir_;
};

// Field F's rows are grouped after trimming, so " F " joins them. On 2010-01-01 only r5, whose
// 1e30 ranks above every other version there, runs on to the next date, 2012-06-30. The other six
// close on their own date and are counted. r7 without a date gets no window, r8 without a version
// is F's latest date and stays open, and G forms its own group.
TEST_F(ReservesTest, VersionsOrderSnapshotsOfOneDate) {
  EXPECT_EQ(Build("_derived_field_reserves", "field_reserves",
                  "fldNpdidField,fldDateOffResEstDisplay,fldVersion,row\n"
                  "F,2010-01-01,2,r0\n"
                  "F,2010-01-01,1,r1\n"
                  "F,2010-01-01,2.0,r2\n"
                  "F,2010-01-01,a,r3\n"
                  "F,2010-01-01,NaN,r4\n"
                  "F,2010-01-01,1e30,r5\n"
                  "F,2012-06-30,1,r6\n"
                  "F,,1,r7\n"
                  "F,2015-03-01,,r8\n"
                  " F ,2010-01-01, 2 ,r9\n"
                  "G,1955-06-30,1,r10\n",
                  {{"field_reserves_superseded_same_day", 6}}),
            "fldNpdidField,fldDateOffResEstDisplay,fldVersion,row,existsFrom,existsTo\n"
            "F,2010-01-01,2,r0,2010-01-01,2010-01-01\n"
            "F,2010-01-01,1,r1,2010-01-01,2010-01-01\n"
            "F,2010-01-01,2.0,r2,2010-01-01,2010-01-01\n"
            "F,2010-01-01,a,r3,2010-01-01,2010-01-01\n"
            "F,2010-01-01,NaN,r4,2010-01-01,2010-01-01\n"
            "F,2010-01-01,1e30,r5,2010-01-01,2012-06-30\n"
            "F,2012-06-30,1,r6,2012-06-30,2015-03-01\n"
            "F,,1,r7,,\n"
            "F,2015-03-01,,r8,2015-03-01,\n"
            " F ,2010-01-01, 2 ,r9,2010-01-01,2010-01-01\n"
            "G,1955-06-30,1,r10,1955-06-30,\n");
}

// Without a version column, every row of a date runs to the group's next date and nothing is
// superseded. The existsTo column already in the header is overwritten in place, and only
// existsFrom is appended.
TEST_F(ReservesTest, WithoutAVersionColumnRowsOfOneDateShareTheirWindow) {
  EXPECT_EQ(Build("_derived_field_reserves_company", "field_reserves_company",
                  "fldNpdidField,cmpLongName,cmpDateOffResEstDisplay,existsTo\n"
                  "1,A,2010-01-01,old\n"
                  "1,B,2010-01-01,old\n"
                  "1,A,2012-06-30,old\n"
                  "2,A,2010-01-01,old\n",
                  {{"field_reserves_company_superseded_same_day", 0}}),
            "fldNpdidField,cmpLongName,cmpDateOffResEstDisplay,existsTo,existsFrom\n"
            "1,A,2010-01-01,2012-06-30,2010-01-01\n"
            "1,B,2010-01-01,2012-06-30,2010-01-01\n"
            "1,A,2012-06-30,,2012-06-30\n"
            "2,A,2010-01-01,,2010-01-01\n");
  // The discovery table has no version column even when the file has one.
  EXPECT_EQ(Build("_derived_discovery_reserves", "discovery_reserves",
                  "dscNpdidDiscovery,dscDateOffResEstDisplay,fldVersion\n"
                  "7,2010-01-01,1\n7,2010-01-01,2\n",
                  {{"discovery_reserves_superseded_same_day", 0}}),
            "dscNpdidDiscovery,dscDateOffResEstDisplay,fldVersion,existsFrom,existsTo\n"
            "7,2010-01-01,1,2010-01-01,\n7,2010-01-01,2,2010-01-01,\n");
}

// Without a date column, no row gets a window. Without an id column, all rows form one group:
// version 1 of 2010-01-01 runs to 2012-01-01, and version 0 is superseded the same day.
TEST_F(ReservesTest, MissingColumns) {
  EXPECT_EQ(
      Build("_derived_field_reserves", "field_reserves", "fldNpdidField,fldVersion\n1,1\n2,2\n",
            {{"field_reserves_superseded_same_day", 0}}),
      "fldNpdidField,fldVersion,existsFrom,existsTo\n1,1,,\n2,2,,\n");
  EXPECT_EQ(Build("_derived_field_reserves", "field_reserves",
                  "fldDateOffResEstDisplay,fldVersion\n2012-01-01,1\n2010-01-01,1\n"
                  "2010-01-01,0\n",
                  {{"field_reserves_superseded_same_day", 1}}),
            "fldDateOffResEstDisplay,fldVersion,existsFrom,existsTo\n"
            "2012-01-01,1,2012-01-01,\n2010-01-01,1,2010-01-01,2012-01-01\n"
            "2010-01-01,0,2010-01-01,2010-01-01\n");
}

// The arguments are the date column, the version column and the row. Cells are trimmed; version
// holds 2 for "2.9", while version_text keeps the text.
TEST(ParseReservesRowTest, KeysAndTheirOrder) {
  std::vector<std::string> row = {" 2010-01-01 ", " 2.9 ", "x"};
  auto key = parse_reserves_row(0, 1, row);
  ASSERT_TRUE(key);
  EXPECT_EQ(key->date.to_string(), "2010-01-01");
  EXPECT_EQ(key->version, 2);
  EXPECT_EQ(key->version_text, "2.9");
  // No date column, or a date column past the row's end, gives no key.
  EXPECT_FALSE(parse_reserves_row(std::nullopt, 1, row));
  EXPECT_FALSE(parse_reserves_row(2, 1, row));
  // Without a version column, the key has no version and empty version text.
  auto unversioned = parse_reserves_row(0, std::nullopt, row);
  ASSERT_TRUE(unversioned);
  EXPECT_EQ(unversioned->version, std::nullopt);
  EXPECT_EQ(unversioned->version_text, "");

  util::Date day = *util::Date::from_ymd(2010, 1, 1);
  // Keys order by date, then by version with none below 0, then by version text, so "2" comes
  // before "2.0".
  EXPECT_LT((ReservesKey{day, std::nullopt, "z"}), (ReservesKey{day, 0, ""}));
  EXPECT_LT((ReservesKey{day, 2, "2"}), (ReservesKey{day, 2, "2.0"}));
  EXPECT_LT((ReservesKey{day, 9, ""}), (ReservesKey{*day.plus_days(1), 0, ""}));
  // A missing date formats as an empty string.
  EXPECT_EQ(format_dates({day, std::nullopt}), (std::vector<std::string>{"2010-01-01", ""}));
}

}  // namespace
}  // namespace sodir::derived
