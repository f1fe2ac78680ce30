/*
 * Tests the builder of _derived_field through run_registry on a scratch cache. The fixture writes
 * one field.csv with awkward discovery years, padded ids and a repeated id; each test adds the
 * optional inputs it needs (reserves, production profiles, licensee and operator history) and
 * reads the written table back column by column. The expectations show how one reserves row is
 * chosen per field, how monthly production is summed and rounded, which date sets existsFrom, and
 * that the first failing read ends the run.
 */
#include "sodir/derived/field.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include "support/scratch_dir.h"

namespace sodir::derived {
namespace {

namespace fs = std::filesystem;
using testing_support::ScratchDir;
using testing_support::WriteFile;

using Counts = std::map<std::string, uint64_t, std::less<>>;
using Cells = std::vector<std::string>;

// Columns the builder adds after field.csv's own, in this order; fldRemainingOE and existsTo
// already exist in the fixture, so they stay in place rather than being appended.
const char* const kAddedColumns[] = {
    "fldRecoverableOil",      "fldRecoverableGas", "fldRecoverableNGL", "fldRecoverableCondensate",
    "fldRecoverableOE",       "fldRemainingOil",   "fldRemainingGas",   "fldRemainingNGL",
    "fldRemainingCondensate", "fldRemainingOE",    "fldInplaceOil",     "fldInplaceAssLiquid",
    "fldInplaceAssGas",       "fldInplaceFreeGas", "fldReservesDate",   "fldReservesVersion",
    "fldProducedOE",          "existsFrom",        "existsTo"};

class FieldTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Id 1 appears twice (ALPHA and ALPHA AGAIN), so both rows receive id 1's values; ZETA's id is
    // padded with spaces. The old values in fldRemainingOE and existsTo are replaced.
    WriteFile(path("field.csv"),
              "fldName,fldNpdidField,fldDiscoveryYear,fldMainArea,fldRemainingOE,existsTo\n"
              "ALPHA,1,1974.7,North sea,old,old\n"
              "BETA,2,1958,x,old,\n"
              "GAMMA,3,12000,x,,\n"
              "DELTA,4,262143,x,,\n"
              "EPSILON,5,nan,x,,\n"
              "ZETA, 6 ,1970,x,,\n"
              "ETA,7,,x,,\n"
              "ALPHA AGAIN,1,1974,x,,\n");
  }

  fs::path path(const char* name) const { return dir_.path() / name; }

  // Runs the field builder; the table it wrote.
  SodirTable Build(const Counts& counts) {
    std::vector<std::string_view> names = {"_derived_field"};
    auto counters = run_registry(dir_.path(), names);
    // A failed run or an unreadable output is recorded as a test failure and returns an empty
    // table, so the calling test keeps going.
    EXPECT_TRUE(counters) << message(counters.error());
    if (!counters) return {};
    EXPECT_EQ(counters->counts, counts);
    auto table = SodirTable::read(path("_derived_field.csv"));
    EXPECT_TRUE(table);
    return table ? *table : SodirTable{};
  }

  // Reads one column from every row; an absent header fails the test and fills the result with "?"
  // so the comparison fails too.
  static Cells ColumnOf(const SodirTable& table, std::string_view name) {
    std::optional<size_t> column = table.column_index(name);
    EXPECT_TRUE(column) << name;
    Cells cells;
    for (const CsvRow& row : table.rows) cells.push_back(column ? row[*column] : "?");
    return cells;
  }

  ScratchDir dir_;
};

TEST_F(FieldTest, SnapshotsProductionAndAnchors) {
  // For id 1 the latest date wins, then the highest version: 2 and 2.0 tie and the earlier row,
  // a2, is kept, and the unreadable date is ignored. Id 2 takes version 2.9 over 2.1, id 3 prefers
  // version 0 to blank versions, id 4 without a date gets nothing, and id 5's padded cells are
  // trimmed.
  WriteFile(path("field_reserves.csv"),
            "fldNpdidField,fldDateOffResEstDisplay,fldVersion,fldRecoverableOil,fldRemainingOE\n"
            "1,2021-12-31,1,a1,r1\n"
            "1,2020-12-31,1,a0,r0\n"
            "1,2021-12-31,2,a2, r2 \n"
            "1,2021-12-31,2.0,a3,r3\n"
            "1,not a date,9,a4,r4\n"
            "2,2015-01-01,2.9,b29,\n"
            "2,2015-01-01,2.1,b21,\n"
            "3,1955-06-30,,c-empty,\n"
            "3,1955-06-30,0,c0,\n"
            "3,1955-06-30,,c-later,\n"
            "4,,9,d,\n"
            "5, 1293753600000 , 1 , e ,\n");
  // Only rows whose trimmed period, kind and id read month, FIELD and a field id are summed; year,
  // Month, DISCOVERY, lowercase field, an empty amount and a comma decimal are skipped, so id 6
  // gets nothing, and id 4's negative total leaves its cell empty.
  WriteFile(path("profiles.csv"),
            "prfPeriod,prfInformationCarrierKind,prfNpdidInformationCarrier,prfPrdOeNetMillSm3\n"
            "month,FIELD,1,0.1\n"
            "month,FIELD,1,0.2\n"
            "month,FIELD,2,12.3456789\n"
            "month,FIELD,3,3.0000004\n"
            "month,FIELD,4,-5\n"
            "month,FIELD,5,0.0000004\n"
            "year,FIELD,6,100\n"
            "Month,FIELD,6,100\n"
            "month,DISCOVERY,6,100\n"
            "month,field,6,100\n"
            "month,FIELD,6,\n"
            "month,FIELD,6,\"1,5\"\n"
            " month , FIELD , 7 , 1500 \n");
  // With this history, id 6's existsFrom is the operator start 1984-01-01 instead of its 1970
  // discovery year; id 2's 1957 start and 1958 year both fall before 1960, so it stays empty.
  WriteFile(path("field_licensee_hst.csv"),
            "fldNpdidField,fldLicenseeFrom,fldLicenseeTo\n6,1985-06-01,\n");
  WriteFile(path("field_operator_hst.csv"),
            "fldNpdidField,fldOperatorFrom,fldOperatorTo\n6,1984-01-01,1990-01-01\n"
            "2,1957-01-01,\n");
  SodirTable table = Build({{"field_produced_oe", 6}, {"field_reserves_snapshots", 5}});
  std::vector<std::string> headers = {"fldName",     "fldNpdidField",  "fldDiscoveryYear",
                                      "fldMainArea", "fldRemainingOE", "existsTo"};
  for (const char* column : kAddedColumns) {
    if (std::ranges::find(headers, column) == headers.end()) headers.push_back(column);
  }
  EXPECT_EQ(table.headers, headers);
  // Main area text is upper-cased.
  EXPECT_EQ(ColumnOf(table, "fldMainArea"),
            (Cells{"NORTH SEA", "X", "X", "X", "X", "X", "X", "X"}));
  EXPECT_EQ(ColumnOf(table, "fldRecoverableOil"),
            (Cells{"a2", "b29", "c0", "", "e", "", "", "a2"}));
  EXPECT_EQ(ColumnOf(table, "fldRemainingOE"), (Cells{"r2", "", "", "", "", "", "", "r2"}));
  EXPECT_EQ(ColumnOf(table, "fldRecoverableGas"), Cells(8));
  EXPECT_EQ(ColumnOf(table, "fldReservesDate"), (Cells{"2021-12-31", "2015-01-01", "1955-06-30", "",
                                                       "2010-12-31", "", "", "2021-12-31"}));
  EXPECT_EQ(ColumnOf(table, "fldReservesVersion"), (Cells{"2", "2.9", "0", "", "1", "", "", "2"}));
  EXPECT_EQ(ColumnOf(table, "fldProducedOE"),
            (Cells{"0.3", "12.345679", "3", "", "0", "", "1500", "0.3"}));
  // GAMMA's year 12000 gets a plus sign; BETA (1958), DELTA (262143), EPSILON (nan) and ETA
  // (blank) get nothing.
  EXPECT_EQ(ColumnOf(table, "existsFrom"),
            (Cells{"1974-01-01", "", "+12000-01-01", "", "", "1984-01-01", "", "1974-01-01"}));
  EXPECT_EQ(ColumnOf(table, "existsTo"), Cells(8));
}

TEST_F(FieldTest, WithoutOptionalInputsTheColumnsAreThereEmpty) {
  // A directory where profiles.csv would be is handled like a missing file: the run succeeds with
  // zero production.
  fs::create_directory(path("profiles.csv"));
  SodirTable table = Build({{"field_produced_oe", 0}, {"field_reserves_snapshots", 0}});
  // fldRemainingOE and existsTo already exist, so the table has 6 + 19 - 2 = 23 headers.
  ASSERT_EQ(table.headers.size(), 6u + std::size(kAddedColumns) - 2);
  for (const char* column : kAddedColumns) {
    if (std::string_view(column) == "existsFrom") continue;
    Cells cells = ColumnOf(table, column);
    // Even without reserves, fldRemainingOE's old values are cleared to empty strings.
    if (std::string_view(column) == "fldRemainingOE") {
      EXPECT_EQ(cells, (Cells{"", "", "", "", "", "", "", ""})) << column;
    } else {
      EXPECT_EQ(cells, Cells(8)) << column;
    }
  }
  EXPECT_EQ(ColumnOf(table, "existsFrom"),
            (Cells{"1974-01-01", "", "+12000-01-01", "", "", "1970-01-01", "", "1974-01-01"}));
}

TEST_F(FieldTest, ProfilesWithoutAPeriodColumnSumNothing) {
  // A profiles file without prfPeriod contributes nothing rather than failing.
  WriteFile(path("profiles.csv"),
            "prfInformationCarrierKind,prfNpdidInformationCarrier,prfPrdOeNetMillSm3\n"
            "FIELD,1,5\n");
  SodirTable table = Build({{"field_produced_oe", 0}, {"field_reserves_snapshots", 0}});
  EXPECT_EQ(ColumnOf(table, "fldProducedOE"), Cells(8));
}

TEST_F(FieldTest, TheFirstFailingReadWins) {
  // Both files hold a bad cell; the owner history is read before the profiles, so its error is
  // returned, and removing it exposes the profiles error.
  WriteFile(path("field_owner_hst.csv"), "fldNpdidField\n\xFF\n");
  WriteFile(path("profiles.csv"), "prfPeriod\n\xFF\n");
  std::vector<std::string_view> names = {"_derived_field"};
  auto counters = run_registry(dir_.path(), names);
  ASSERT_FALSE(counters);
  EXPECT_TRUE(counters.error().text.starts_with("row " + path("field_owner_hst.csv").string()));
  fs::remove(path("field_owner_hst.csv"));
  counters = run_registry(dir_.path(), names);
  ASSERT_FALSE(counters);
  EXPECT_TRUE(counters.error().text.starts_with("row " + path("profiles.csv").string()));
}

TEST(ProducedTextTest, RoundsToSixDecimals) {
  // Sums are rounded to six decimals and printed without trailing zeros: 0.1 + 0.2 prints 0.3,
  // 0.0000005 rounds up to 0.000001, and infinity prints as inf.
  struct Case {
    double sum;
    std::string text;
  } cases[] = {{0.1 + 0.2, "0.3"},
               {12.3456789, "12.345679"},
               {1500, "1500"},
               {3.0000004, "3"},
               {0.0000004, "0"},
               {0.0000005, "0.000001"},
               {2.5e-7 + 2.5e-7, "0.000001"},
               {std::numeric_limits<double>::infinity(), "inf"}};
  for (const Case& c : cases) EXPECT_EQ(produced_text(c.sum), c.text) << c.sum;
}

}  // namespace
}  // namespace sodir::derived
