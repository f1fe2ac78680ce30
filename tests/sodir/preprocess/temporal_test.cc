/*
 * Tests the temporal-copy step. temporal_source names the source only for tables listed in
 * TEMPORAL_SPECS. build_temporal_copies reads each requested source CSV in the directory. For each
 * one it writes a `_derived_temporal_<table>.csv` copy without the rows whose validity interval is
 * inverted. Every dropped row is logged to `_derived_temporal_rejects.csv` as table, 1-based data
 * row, reason, entity id, from, to and a JSON record. The tests cover real fixtures, edge dates,
 * JSON escaping, stale files, request order and read errors.
 */
#include "sodir/preprocess/temporal.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "sodir/table.h"
#include "support/fixtures.h"
#include "support/scratch_dir.h"
#include "support/sodir_table.h"

namespace sodir::preprocess {
namespace {

TEST(TemporalSourceTest, NamesExactlyTheTablesWithCopies) {
  EXPECT_EQ(temporal_source("_derived_temporal_tuf"), "tuf");
  EXPECT_EQ(temporal_source("_derived_temporal_field_licensee_hst"), "field_licensee_hst");
  EXPECT_EQ(temporal_source("_derived_temporal_seismic_acquisition_fishery"),
            "seismic_acquisition_fishery");
  // Only the exact lowercase prefix plus a listed table matches; an extension, a leading space, a
  // missing suffix or an unlisted table such as wellbore gives no source.
  for (const char* name : {"_derived_temporal_wellbore", "_derived_temporal_", "_derived_temporal",
                           "_derived_temporal_TUF", "_derived_temporal_tuf.csv", "tuf",
                           "_derived_tuf", " _derived_temporal_tuf"}) {
    EXPECT_FALSE(temporal_source(name)) << name;
  }
}

TEST(TemporalSpecsTest, TablesAreDistinct) {
  std::set<std::string_view> tables;
  // A repeated table would collapse in the set and make the sizes differ.
  for (const TemporalSpec& copy_rule : TEMPORAL_SPECS) tables.insert(copy_rule.table);
  EXPECT_EQ(tables.size(), TEMPORAL_SPECS.size());
  EXPECT_EQ(TEMPORAL_SPECS.front().table, "field_licensee_hst");
  EXPECT_EQ(TEMPORAL_SPECS.back().table, "seismic_acquisition_fishery");
}

namespace fs = std::filesystem;
using testing_support::ReadFile;
using testing_support::ReadSodirTable;
using testing_support::ScratchDir;
using testing_support::WriteFile;

// Column layout of the rejects file, which is also its whole content when nothing is dropped.
const char kRejectsHeader[] = "table,row,reason,entity,from,to,record\n";

// Records a failure with its message but still returns zero counts, so the calling test goes on
// and reports its other checks.
TemporalCounts Build(const fs::path& dir, std::vector<std::string_view> requested) {
  SodirResult<TemporalCounts> counts = build_temporal_copies(dir, requested);
  EXPECT_TRUE(counts) << (counts ? "" : message(counts.error()));
  return counts ? *counts : TemporalCounts{};
}

void CopyFixture(const fs::path& dir, const std::string& name) {
  fs::copy_file(testing_support::FixturePath("sodir/factpages-2013/" + name), dir / name);
}

// The fixture has one inverted row at index 27. Its row number in rejects is 28 because numbering
// starts at 1 with the first data row.
TEST(TemporalCopiesTest, RealFieldStatusHistoryDropsItsInvertedRow) {
  ScratchDir dir;
  CopyFixture(dir.path(), "field_activity_status_hst.csv");
  TemporalCounts counts = Build(dir.path(), {"field_activity_status_hst"});
  EXPECT_EQ(counts.tables, 1u);
  EXPECT_EQ(counts.rows_kept, 206u);
  EXPECT_EQ(counts.empty_kept, 0u);
  EXPECT_EQ(counts.inverted_dropped, 1u);
  SodirTable source = ReadSodirTable(dir.path() / "field_activity_status_hst.csv");
  SodirTable copy = ReadSodirTable(dir.path() / "_derived_temporal_field_activity_status_hst.csv");
  EXPECT_EQ(copy.headers, source.headers);
  // Erasing that row from the source must give exactly the copy, so the order and contents of all
  // other rows are unchanged.
  source.rows.erase(source.rows.begin() + 27);
  EXPECT_EQ(copy.rows, source.rows);
  // The record's JSON keys appear in sorted order and the entity is the field's id. The from date
  // 1972-03-01 lies after the to date 1971-06-15.
  EXPECT_EQ(ReadFile(dir.path() / "_derived_temporal_rejects.csv"),
            std::string(kRejectsHeader) +
                "field_activity_status_hst,28,inverted,43506,1972-03-01,1971-06-15,"
                "\"{\"\"dateSyncNPD\"\":\"\"2013-05-08\"\",\"\"fldName\"\":\"\"EKOFISK\"\","
                "\"\"fldNpdidField\"\":\"\"43506\"\",\"\"fldStatus\"\":\"\"PDO APPROVED\"\","
                "\"\"fldStatusDateUpdated\"\":\"\"9999-12-31\"\","
                "\"\"fldStatusFromDate\"\":\"\"1972-03-01\"\","
                "\"\"fldStatusToDate\"\":\"\"1971-06-15\"\"}\"\n");
}

// 650 source rows with 24 dropped: rows 317–324 (8) and 627–642 (16). They are listed in source
// order.
TEST(TemporalCopiesTest, RealPipelineOwnersDropTwentyFourRows) {
  ScratchDir dir;
  CopyFixture(dir.path(), "tuf_owner_hst.csv");
  TemporalCounts counts = Build(dir.path(), {"tuf_owner_hst"});
  EXPECT_EQ(counts.rows_kept, 650u - 24u);
  EXPECT_EQ(counts.empty_kept, 0u);
  EXPECT_EQ(counts.inverted_dropped, 24u);
  SodirTable rejects = ReadSodirTable(dir.path() / "_derived_temporal_rejects.csv");
  std::vector<std::string> rows;
  for (const CsvRow& row : rejects.rows) {
    EXPECT_EQ(row[0], "tuf_owner_hst");
    EXPECT_EQ(row[2], "inverted");
    rows.push_back(row[1]);
  }
  std::vector<std::string> expected;
  for (int row = 317; row <= 324; ++row) expected.push_back(std::to_string(row));
  for (int row = 627; row <= 642; ++row) expected.push_back(std::to_string(row));
  EXPECT_EQ(rows, expected);
  EXPECT_EQ(rejects.rows[0][3], "124262");
}

// With no validity columns nothing can be inverted. The copy matches the source byte for byte and
// rejects holds only its header.
TEST(TemporalCopiesTest, TableWithoutValidityColumnsIsCopiedWhole) {
  ScratchDir dir;
  CopyFixture(dir.path(), "business_arrangement_operator.csv");
  TemporalCounts counts = Build(dir.path(), {"business_arrangement_operator"});
  EXPECT_EQ(counts.tables, 1u);
  EXPECT_EQ(counts.rows_kept, 37u);
  EXPECT_EQ(counts.inverted_dropped, 0u);
  EXPECT_EQ(ReadFile(dir.path() / "_derived_temporal_business_arrangement_operator.csv"),
            ReadFile(dir.path() / "business_arrangement_operator.csv"));
  EXPECT_EQ(ReadFile(dir.path() / "_derived_temporal_rejects.csv"), kRejectsHeader);
}

// Row 1 ends the day before it starts, which is an empty interval: it is kept and counted in
// empty_kept. Row 2 ends two days before and is dropped. Blank, NULL and unparsable dates are
// kept, and equal dates are kept without counting as empty. Row 5's compact date and numeric to
// value are still read and found inverted. That gives 5 kept: rows 1, 3, 4, 6 and 7.
TEST(TemporalCopiesTest, IntervalsEndingTheDayBeforeTheyStartAreKept) {
  ScratchDir dir;
  WriteFile(dir.path() / "tuf.csv",
            "tufNpdidTuf,tufDateValidFrom,tufDateValidTo,nmaName\n"
            "1,2020-03-10,2020-03-09,straße\n"
            "2,2020-03-10,2020-03-08,x\n"
            "3,2020-03-10,,y\n"
            "4,2020-03-10,NULL,z\n"
            "5,20200310,1583625600000,w\n"
            "6,junk,2020-03-08,v\n"
            "7,2020-03-10,2020-03-10,u\n");
  TemporalCounts counts = Build(dir.path(), {"tuf"});
  EXPECT_EQ(counts.tables, 1u);
  EXPECT_EQ(counts.rows_kept, 5u);
  EXPECT_EQ(counts.empty_kept, 1u);
  EXPECT_EQ(counts.inverted_dropped, 2u);
  // The nmaName values are uppercased in the copy, with ß becoming SS, while "junk" in the date
  // column stays as written.
  EXPECT_EQ(ReadFile(dir.path() / "_derived_temporal_tuf.csv"),
            "tufNpdidTuf,tufDateValidFrom,tufDateValidTo,nmaName\n"
            "1,2020-03-10,2020-03-09,STRASSE\n"
            "3,2020-03-10,,Y\n"
            "4,2020-03-10,NULL,Z\n"
            "6,junk,2020-03-08,V\n"
            "7,2020-03-10,2020-03-10,U\n");
  SodirTable rejects = ReadSodirTable(dir.path() / "_derived_temporal_rejects.csv");
  ASSERT_EQ(rejects.rows.size(), 2u);
  // The reject record keeps the source text, lowercase "x", rather than the uppercased copy. The
  // entity comes from tufNpdidTuf.
  EXPECT_EQ(rejects.rows[0], (CsvRow{"tuf", "2", "inverted", "2", "2020-03-10", "2020-03-08",
                                     R"({"nmaName":"x","tufDateValidFrom":"2020-03-10",)"
                                     R"("tufDateValidTo":"2020-03-08","tufNpdidTuf":"2"})"}));
  EXPECT_EQ(rejects.rows[1][1], "5");
  EXPECT_EQ(rejects.rows[1][5], "1583625600000");
}

// wkt_geometry, SHAPE and _geometry are left out of the record. Of the two "b" columns the later
// value, 3, wins.
TEST(TemporalCopiesTest, RecordLeavesOutGeometryAndKeepsTheLaterOfTwoColumns) {
  ScratchDir dir;
  WriteFile(dir.path() / "afex_area.csv",
            "b,a,wkt_geometry,afxDateValidFrom,afxDateValidTo,SHAPE,_geometry,b\n"
            "2,,POINT (1 2),2020-01-02,2019-01-01,s,g,3\n");
  TemporalCounts counts = Build(dir.path(), {"afex_area"});
  EXPECT_EQ(counts.inverted_dropped, 1u);
  SodirTable rejects = ReadSodirTable(dir.path() / "_derived_temporal_rejects.csv");
  ASSERT_EQ(rejects.rows.size(), 1u);
  EXPECT_EQ(rejects.rows[0][3], "");  // no afxNpdidAfexArea column
  EXPECT_EQ(rejects.rows[0][6],
            R"({"a":"","afxDateValidFrom":"2020-01-02","afxDateValidTo":"2019-01-01","b":"3"})");

  // With a single "b" column its own value, 2, is used, which shows the 3 above came from the
  // later column.
  ScratchDir small;
  WriteFile(small.path() / "afex_area.csv",
            "b,a,wkt_geometry,afxDateValidFrom,afxDateValidTo\n"
            "2,,POINT (1 2),2020-01-02,2019-01-01\n");
  Build(small.path(), {"afex_area"});
  EXPECT_EQ(ReadSodirTable(small.path() / "_derived_temporal_rejects.csv").rows[0][6],
            R"({"a":"","afxDateValidFrom":"2020-01-02","afxDateValidTo":"2019-01-01","b":"2"})");
}

TEST(TemporalCopiesTest, RecordEscapesAsJsonRequires) {
  ScratchDir dir;
  WriteFile(dir.path() / "tuf.csv",
            "tufDateValidFrom,tufDateValidTo,t\n2020-01-02,2019-01-01,\"q\"\"\\\t\x01ø\"\n");
  Build(dir.path(), {"tuf"});
  EXPECT_EQ(ReadSodirTable(dir.path() / "_derived_temporal_rejects.csv").rows[0][6],
            "{\"t\":\"q\\\"\\\\\\t\\u0001ø\",\"tufDateValidFrom\":\"2020-01-02\","
            "\"tufDateValidTo\":\"2019-01-01\"}");
}

// A requested table without a source loses its stale copy. A directory at the copy path is left
// alone, an unrequested copy is untouched and an unknown name is ignored. Rejects is still
// rewritten, with just its header.
TEST(TemporalCopiesTest, MissingSourcesRemoveStaleCopies) {
  ScratchDir dir;
  WriteFile(dir.path() / "_derived_temporal_tuf.csv", "old\n");
  WriteFile(dir.path() / "_derived_temporal_afex_area.csv", "not requested\n");
  fs::create_directory(dir.path() / "_derived_temporal_tuf_owner_hst.csv");
  TemporalCounts counts = Build(dir.path(), {"tuf", "tuf_owner_hst", "unknown"});
  EXPECT_EQ(counts.tables, 0u);
  EXPECT_FALSE(fs::exists(dir.path() / "_derived_temporal_tuf.csv"));
  EXPECT_TRUE(fs::is_directory(dir.path() / "_derived_temporal_tuf_owner_hst.csv"));
  EXPECT_EQ(ReadFile(dir.path() / "_derived_temporal_afex_area.csv"), "not requested\n");
  EXPECT_EQ(ReadFile(dir.path() / "_derived_temporal_rejects.csv"), kRejectsHeader);
}

// The invalid byte in tuf.csv would fail any read, so zero counts and unchanged old files show
// that an empty request reads and writes nothing.
TEST(TemporalCopiesTest, NothingRequestedTouchesNothing) {
  ScratchDir dir;
  WriteFile(dir.path() / "tuf.csv", "\xff\n");
  WriteFile(dir.path() / "_derived_temporal_tuf.csv", "old\n");
  WriteFile(dir.path() / "_derived_temporal_rejects.csv", "old\n");
  TemporalCounts counts = Build(dir.path(), {});
  EXPECT_EQ(counts.tables + counts.rows_kept + counts.empty_kept + counts.inverted_dropped, 0u);
  EXPECT_EQ(ReadFile(dir.path() / "_derived_temporal_tuf.csv"), "old\n");
  EXPECT_EQ(ReadFile(dir.path() / "_derived_temporal_rejects.csv"), "old\n");
}

// tuf comes first in rejects although afex_area was requested first, so processing follows
// TEMPORAL_SPECS order. The repeated afex_area is handled only once, giving 2 tables.
TEST(TemporalCopiesTest, CopiesAreBuiltInTableOrderOnce) {
  ScratchDir dir;
  WriteFile(dir.path() / "tuf.csv", "tufDateValidFrom,tufDateValidTo\n2020-01-02,2019-01-01\n");
  WriteFile(dir.path() / "afex_area.csv",
            "afxDateValidFrom,afxDateValidTo\n2020-01-02,2019-01-01\n");
  TemporalCounts counts = Build(dir.path(), {"afex_area", "tuf", "afex_area"});
  EXPECT_EQ(counts.tables, 2u);
  EXPECT_EQ(counts.inverted_dropped, 2u);
  SodirTable rejects = ReadSodirTable(dir.path() / "_derived_temporal_rejects.csv");
  ASSERT_EQ(rejects.rows.size(), 2u);
  EXPECT_EQ(rejects.rows[0][0], "tuf");
  EXPECT_EQ(rejects.rows[1][0], "afex_area");
}

// The second table's invalid byte aborts the call after tuf's copy was already written. Rejects is
// not written, which shows it is produced only after every table succeeds.
TEST(TemporalCopiesTest, UnreadableSourceEndsTheCall) {
  ScratchDir dir;
  WriteFile(dir.path() / "tuf.csv", "tufDateValidFrom,tufDateValidTo\n2020-01-02,2019-01-01\n");
  WriteFile(dir.path() / "afex_area.csv", "afxDateValidFrom\n\xff\n");
  SodirResult<TemporalCounts> counts =
      build_temporal_copies(dir.path(), std::vector<std::string_view>{"tuf", "afex_area"});
  ASSERT_FALSE(counts);
  EXPECT_TRUE(message(counts.error()).starts_with("csv error: row ")) << message(counts.error());
  EXPECT_TRUE(fs::exists(dir.path() / "_derived_temporal_tuf.csv"));
  EXPECT_FALSE(fs::exists(dir.path() / "_derived_temporal_rejects.csv"));
}

}  // namespace
}  // namespace sodir::preprocess
