/*
 * Tests the derivation of structural elements. build_structural_elements reads
 * structural_elements.csv from a directory. merge_structural_elements groups its rows by STRUCTID
 * and KODE, joins each group's wkt_geometry parts, and keeps or renumbers ids. Every output row
 * gains a trailing STRUCTID_SOURCE cell that holds the id as read. Counters record how many parts
 * were merged and how many ids were reassigned. run_registry writes the same table as
 * _derived_structural_elements.csv.
 */
#include "sodir/derived/structural.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sodir/geo/wkt_writer.h"
#include "support/scratch_dir.h"

namespace sodir::derived {
namespace {

using testing_support::ScratchDir;
using testing_support::WriteFile;

// Two half-degree squares that share the edge at longitude 2.5. Merged, they give a two-member
// MULTIPOLYGON whose coordinates are rewritten without the space after each comma.
constexpr const char* kWest = "POLYGON((2 60, 2.5 60, 2.5 60.5, 2 60.5, 2 60))";
constexpr const char* kEast = "POLYGON((2.5 60, 3 60, 3 60.5, 2.5 60.5, 2.5 60))";

// Builds a table in memory, so the merge tests need no file on disk.
SodirTable table_of(std::vector<std::string> headers, std::vector<CsvRow> rows) {
  SodirTable table;
  table.headers = std::move(headers);
  table.rows = std::move(rows);
  return table;
}

// Lists the ids in output order, which is the form WhoKeepsAnId compares against.
std::vector<std::string> ids_of(const std::vector<StructuralElement>& elements) {
  std::vector<std::string> ids;
  for (const StructuralElement& element : elements) ids.push_back(element.structid);
  return ids;
}

// Rows come out in the order each group first appears, and the two 12/A rows become one. The first
// 12/A row's LEVEL, 1, is kept. Among 7/A at level 2 and 7/B at level 1, only the lower level
// keeps 7. The 5 groups tie at level 1, so both lose the id. The ids 0 and empty are reassigned.
// The five reassigned groups are numbered in compare_structid order: 0/E -1, 5/C -2, 5/D -3, 7/A
// -4, then the empty id F -5.
TEST(BuildStructuralElementsTest, MergesPartsAndRenumbersInIdOrder) {
  ScratchDir dir;
  WriteFile(dir.path() / "structural_elements.csv",
            std::string("STRUCTID,KODE,LEVEL,NAME,wkt_geometry\n") + "12,A,1,Alpha,\"" + kWest +
                "\"\n" +
                "7,A,2,Seven A,\n"
                "5,C,1,Five C,\n"
                "12,A,9,Alpha again,\"" +
                kEast + "\"\n" +
                "7,B,1,Seven B,\n"
                "5,D,1,Five D,\n"
                "0,E,,Zero,\n"
                ",F,,None,\n");
  DerivedCounters counters;
  SodirResult<SodirTable> table = build_structural_elements(dir.path(), counters);
  ASSERT_TRUE(table) << message(table.error());
  // STRUCTID_SOURCE is appended after all the columns the file had.
  EXPECT_EQ(table->headers, (std::vector<std::string>{"STRUCTID", "KODE", "LEVEL", "NAME",
                                                      "wkt_geometry", "STRUCTID_SOURCE"}));
  std::vector<CsvRow> expected = {
      {"12", "A", "1", "Alpha",
       "MULTIPOLYGON(((2 60,2.5 60,2.5 60.5,2 60.5,2 60)),((2.5 60,3 60,3 60.5,2.5 60.5,2.5 60)))",
       "12"},
      {"-4", "A", "2", "Seven A", "", "7"},
      {"-2", "C", "1", "Five C", "", "5"},
      {"7", "B", "1", "Seven B", "", "7"},
      {"-3", "D", "1", "Five D", "", "5"},
      {"-1", "E", "", "Zero", "", "0"},
      {"-5", "F", "", "None", "", ""},
  };
  EXPECT_EQ(table->rows, expected);
  // Five ids were reassigned, and one merge happened, for the second 12/A row.
  EXPECT_EQ(counters.counts, (std::map<std::string, uint64_t, std::less<>>{
                                 {"structural_elements_ids_reassigned", 5},
                                 {"structural_elements_parts_merged", 1}}));
}

// The geometry cell is quoted in the written file because the MULTIPOLYGON text contains commas.
TEST(BuildStructuralElementsTest, WrittenByTheRegistry) {
  ScratchDir dir;
  WriteFile(dir.path() / "structural_elements.csv", std::string("STRUCTID,KODE,wkt_geometry\n") +
                                                        "12,A,\"" + kWest + "\"\n" + "12,A,\"" +
                                                        kEast + "\"\n");
  std::vector<std::string_view> requested = {"_derived_structural_elements"};
  SodirResult<DerivedCounters> counters = run_registry(dir.path(), requested);
  ASSERT_TRUE(counters) << message(counters.error());
  EXPECT_EQ(testing_support::ReadFile(dir.path() / "_derived_structural_elements.csv"),
            "STRUCTID,KODE,wkt_geometry,STRUCTID_SOURCE\n"
            "12,A,\"MULTIPOLYGON(((2 60,2.5 60,2.5 60.5,2 60.5,2 60)),"
            "((2.5 60,3 60,3 60.5,2.5 60.5,2.5 60)))\",12\n");
  // Both counters come back from the registry run.
  EXPECT_EQ(counters->counts.size(), 2u);
}

TEST(BuildStructuralElementsTest, EmptyTableAndReadErrors) {
  ScratchDir dir;
  // The file already has a STRUCTID_SOURCE column, yet another one is still appended.
  WriteFile(dir.path() / "structural_elements.csv", "STRUCTID,STRUCTID_SOURCE,wkt_geometry\n");
  DerivedCounters counters;
  SodirResult<SodirTable> table = build_structural_elements(dir.path(), counters);
  ASSERT_TRUE(table) << message(table.error());
  EXPECT_EQ(table->headers, (std::vector<std::string>{"STRUCTID", "STRUCTID_SOURCE", "wkt_geometry",
                                                      "STRUCTID_SOURCE"}));
  EXPECT_TRUE(table->rows.empty());
  // Both counters are created at zero even when there are no rows to count.
  EXPECT_EQ(counters.counts.at("structural_elements_parts_merged"), 0u);
  EXPECT_EQ(counters.counts.at("structural_elements_ids_reassigned"), 0u);

  ScratchDir empty;
  DerivedCounters untouched;
  // Without the input file, the build fails at open and leaves the counters without any entries.
  table = build_structural_elements(empty.path(), untouched);
  ASSERT_FALSE(table);
  EXPECT_TRUE(message(table.error()).starts_with("csv error: open ")) << message(table.error());
  EXPECT_TRUE(untouched.counts.empty());
}

// Each case makes one 12/A group. An empty part is dropped, and one polygon left alone stays a
// POLYGON. A point beside a polygon is dropped, but the result stays a MULTIPOLYGON. A single part
// keeps its text as read, though its one-member multipolygon is held as a POLYGON. Without
// polygons, the later of a point and a linestring is kept. When no part parses, the first cell is
// kept and no geometry is held. An open ring is closed and an empty polygon survives as EMPTY.
TEST(MergeStructuralElementsTest, OutlinesOfTheParts) {
  geo::ContextPool contexts;
  const geo::Context& context = contexts.local();
  struct Case {
    std::vector<std::string> parts;
    const char* cell;  // the element's wkt_geometry cell
    int type;          // of the held geometry; -1 for none
  } cases[] = {
      {{kWest, kEast, "POLYGON((4 60, 5 60, 5 61, 4 60))"},
       "MULTIPOLYGON(((2 60,2.5 60,2.5 60.5,2 60.5,2 60)),((2.5 60,3 60,3 60.5,2.5 60.5,2.5 60)),"
       "((4 60,5 60,5 61,4 60)))",
       GEOS_MULTIPOLYGON},
      {{kWest, ""}, "POLYGON((2 60,2.5 60,2.5 60.5,2 60.5,2 60))", GEOS_POLYGON},
      {{kWest, "POINT(2.2 60.2)"},
       "MULTIPOLYGON(((2 60,2.5 60,2.5 60.5,2 60.5,2 60)))",
       GEOS_MULTIPOLYGON},
      {{"MULTIPOLYGON (((2 60, 3 60, 3 61, 2 60)))"},
       "MULTIPOLYGON (((2 60, 3 60, 3 61, 2 60)))",
       GEOS_POLYGON},
      {{"MULTIPOLYGON (((2 60, 3 60, 3 61, 2 60)), ((4 60, 5 60, 5 61, 4 60)))", kWest},
       "MULTIPOLYGON(((2 60,3 60,3 61,2 60)),((4 60,5 60,5 61,4 60)),"
       "((2 60,2.5 60,2.5 60.5,2 60.5,2 60)))",
       GEOS_MULTIPOLYGON},
      {{"POINT (2 60)", "LINESTRING (2 60, 3 61)"}, "LINESTRING(2 60,3 61)", GEOS_LINESTRING},
      {{"LINESTRING (2 60, 3 61)", "POINT (2 60)"}, "POINT(2 60)", GEOS_POINT},
      {{"not wkt", "POINT(2 60) x"}, "not wkt", -1},
      {{"MULTIPOLYGON EMPTY", ""}, "MULTIPOLYGON EMPTY", -1},
      {{" POLYGON ((2 59, 3 59, 3 60)) ", "POLYGON EMPTY"},
       "MULTIPOLYGON(((2 59,3 59,3 60,2 59)),EMPTY)",
       GEOS_MULTIPOLYGON},
  };
  for (const Case& c : cases) {
    std::vector<CsvRow> rows;
    for (const std::string& part : c.parts) rows.push_back({"12", "A", part});
    SodirTable table = table_of({"STRUCTID", "KODE", "wkt_geometry"}, std::move(rows));
    DerivedCounters counters;
    std::vector<StructuralElement> elements = merge_structural_elements(contexts, table, counters);
    ASSERT_EQ(elements.size(), 1u);
    const StructuralElement& element = elements[0];
    // A lone group keeps 12, and 12 is also copied into STRUCTID_SOURCE.
    EXPECT_EQ(element.cells, (std::vector<std::string>{"12", "A", c.cell, "12"})) << c.parts[0];
    if (c.type < 0) {
      EXPECT_FALSE(element.geometry) << c.parts[0];
    } else {
      ASSERT_TRUE(element.geometry) << c.parts[0];
      EXPECT_EQ(GEOSGeomTypeId_r(context.handle(), element.geometry.get()), c.type) << c.parts[0];
    }
    // Every extra row counts as a merged part, even when its geometry is dropped or does not
    // parse.
    EXPECT_EQ(counters.counts.at("structural_elements_parts_merged"), c.parts.size() - 1);
  }
}

// The default output fills both cells and geometry. kCells leaves the geometry empty. kOutlines
// leaves the cells empty but keeps the same geometry and structid.
TEST(MergeStructuralElementsTest, OutputsAgree) {
  geo::ContextPool contexts;
  const geo::Context& context = contexts.local();
  SodirTable table = table_of({"STRUCTID", "KODE", "wkt_geometry"},
                              {{"12", "A", kWest},
                               {"12", "A", kEast},
                               {"7", "A", "MULTIPOLYGON (((2 60, 3 60, 3 61, 2 60)))"},
                               {"0", "B", "POINT (2 60)"},
                               {"5", "C", ""}});
  DerivedCounters counters;
  std::vector<StructuralElement> both = merge_structural_elements(contexts, table, counters);
  std::vector<StructuralElement> cells =
      merge_structural_elements(contexts, table, counters, MergeOutput::kCells);
  std::vector<StructuralElement> outlines =
      merge_structural_elements(contexts, table, counters, MergeOutput::kOutlines);
  ASSERT_EQ(cells.size(), both.size());
  ASSERT_EQ(outlines.size(), both.size());
  for (size_t i = 0; i < both.size(); ++i) {
    EXPECT_EQ(cells[i].cells, both[i].cells) << i;
    EXPECT_EQ(cells[i].structid, both[i].structid) << i;
    EXPECT_FALSE(cells[i].geometry) << i;
    EXPECT_TRUE(outlines[i].cells.empty()) << i;
    EXPECT_EQ(outlines[i].structid, both[i].structid) << i;
    EXPECT_EQ(geo::write_wkt(context, outlines[i].geometry.get()),
              geo::write_wkt(context, both[i].geometry.get()))
        << i;
  }
  // The counters are shared across the three calls, and each call merges the 12/A pair once, so
  // the total is 3.
  EXPECT_EQ(counters.counts.at("structural_elements_parts_merged"), 3u);
}

// Of the groups sharing an id, only the one with the single lowest LEVEL that parses keeps it. A
// tie, a blank or non-numeric level, or a level too large to parse gives up the id. Level -1 tied
// twice loses even against 0. A lone group keeps its id, but the id 0 or empty is renumbered while
// 00 is kept.
TEST(MergeStructuralElementsTest, WhoKeepsAnId) {
  geo::ContextPool contexts;
  struct Case {
    std::vector<CsvRow> rows;  // STRUCTID, KODE, LEVEL
    std::vector<std::string> ids;
  } cases[] = {
      {{{"7", "A", "1"}, {"7", "B", "1"}}, {"-1", "-2"}},
      {{{"7", "A", ""}, {"7", "B", "x"}}, {"-1", "-2"}},
      {{{"7", "A", "+3"}, {"7", "B", ""}}, {"7", "-1"}},
      {{{"7", "A", "-1"}, {"7", "B", "0"}, {"7", "C", "-1"}}, {"-1", "-2", "-3"}},
      {{{"7", "A", "9223372036854775808"}, {"7", "B", "5"}}, {"-1", "7"}},
      {{{"7", "A", "99"}}, {"7"}},
      {{{"0", "A", "1"}, {"00", "A", "1"}, {"", "A", "1"}}, {"-1", "00", "-2"}},
      // 007 and 7 are two STRUCTIDs but rank alike: KODE decides.
      {{{"007", "B", "1"}, {"007", "C", "1"}, {"7", "A", "1"}, {"7", "D", "1"}},
       {"-2", "-3", "-1", "-4"}},
      {{{"x", "B", "1"}, {"x", "A", "1"}, {"-9", "Z", "1"}, {"-9", "Y", "1"}},
       {"-4", "-3", "-2", "-1"}},
      // Surrounding spaces do not split a group; the first row's LEVEL counts.
      {{{"7", " A ", "2"}, {" 7", "A", "0"}, {"7", "B", "1"}}, {"-1", "7"}},
  };
  for (const Case& c : cases) {
    SodirTable table = table_of({"STRUCTID", "KODE", "LEVEL"}, c.rows);
    DerivedCounters counters;
    std::vector<StructuralElement> elements = merge_structural_elements(contexts, table, counters);
    // The first row's id and KODE label a failing case.
    EXPECT_EQ(ids_of(elements), c.ids) << c.rows[0][0] << c.rows[0][1];
  }
}

// With no STRUCTID column, every row has an empty id, so rows group by KODE alone. The two A rows
// merge, and both groups are renumbered.
TEST(MergeStructuralElementsTest, MissingColumnsAndWideRows) {
  geo::ContextPool contexts;
  DerivedCounters counters;
  SodirTable no_ids =
      table_of({"KODE", "wkt_geometry"}, {{"A", kWest}, {"B", kEast}, {"A", "POINT(2 60)"}});
  std::vector<StructuralElement> elements = merge_structural_elements(contexts, no_ids, counters);
  EXPECT_EQ(ids_of(elements), (std::vector<std::string>{"-1", "-2"}));
  // A single part keeps its geometry text verbatim, and STRUCTID_SOURCE is empty because no id was
  // read.
  EXPECT_EQ(elements[1].cells, (std::vector<std::string>{"B", kEast, ""}));
  EXPECT_EQ(counters.counts.at("structural_elements_ids_reassigned"), 2u);

  // Cells past the headers are not carried, so the row keeps the table's width.
  SodirTable wide = table_of({"STRUCTID", "KODE"}, {{"3", "A", "extra"}, {"4"}});
  // A short row is padded with empty cells up to the header count. A table without a wkt_geometry
  // column yields no geometry.
  elements = merge_structural_elements(contexts, wide, counters);
  ASSERT_EQ(elements.size(), 2u);
  EXPECT_EQ(elements[0].cells, (std::vector<std::string>{"3", "A", "3"}));
  EXPECT_EQ(elements[1].cells, (std::vector<std::string>{"4", "", "4"}));
  EXPECT_FALSE(elements[0].geometry);
  // Elements 3 and 4 are each alone and keep their ids, so the shared counters do not move from
  // the earlier call.
  EXPECT_EQ(counters.counts.at("structural_elements_ids_reassigned"), 2u);
  EXPECT_EQ(counters.counts.at("structural_elements_parts_merged"), 1u);
}

// Ids that parse as integers sort first, by value, so 007 and 7 rank alike and KODE decides
// between them. The empty id and x both rank after every number and alike, so KODE decides there
// as well.
TEST(CompareStructidTest, NumbersFirstThenKode) {
  EXPECT_TRUE(compare_structid({"9", "Z"}, {"10", "A"}));
  EXPECT_TRUE(compare_structid({"-3", "Z"}, {"0", "A"}));
  EXPECT_TRUE(compare_structid({"007", "A"}, {"7", "B"}));
  EXPECT_FALSE(compare_structid({"7", "B"}, {"007", "A"}));
  EXPECT_FALSE(compare_structid({"7", "A"}, {"007", "A"}));
  EXPECT_TRUE(compare_structid({"9223372036854775806", "Z"}, {"", "A"}));
  EXPECT_TRUE(compare_structid({"", "A"}, {"x", "B"}));
  EXPECT_FALSE(compare_structid({"x", "A"}, {"", "A"}));
}

// Each call returns the next selected group index and advances the cursor. With this index, groups
// 1, 2 and 4 come back: the empty id, 2/A and 0/A. The groups 1/A and 2/B are passed over.
TEST(NextReassignedElementTest, WalksTheGroupsInOrder) {
  std::vector<StructKey> groups = {{"1", "A"}, {"", "A"}, {"2", "A"}, {"2", "B"}, {"0", "A"}};
  StructIdIndex index = {
      {"1", {{"A", 1}}}, {"", {{"A", 1}}}, {"2", {{"A", 1}, {"B", 0}}}, {"0", {{"A", 1}}}};
  size_t cursor = 0;
  std::vector<size_t> selected;
  while (std::optional<size_t> group = next_reassigned_element(groups, index, cursor)) {
    selected.push_back(*group);
  }
  EXPECT_EQ(selected, (std::vector<size_t>{1, 2, 4}));
  // Once nothing is left, the cursor rests at the end of the groups.
  EXPECT_EQ(cursor, groups.size());
}

}  // namespace
}  // namespace sodir::derived
