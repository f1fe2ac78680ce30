/*
 * Exercises the enclosure builders end to end on a scratch cache directory: write_cache lays down
 * structural element, wellbore, discovery and play CSVs, run drives run_registry for the requested
 * derived tables, and the tests compare the written CSVs and counters exactly. The cases cover
 * elements split over several polygon rows with one id, rows whose geometry is empty, malformed or
 * deeply nested, output order across many rows, optional inputs that are missing or not files, and
 * read failures that stop a build. The last test calls merge_structural_elements and
 * element_geometries directly.
 */
#include "sodir/derived/enclosures.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "support/scratch_dir.h"
#include "support/threads.h"

namespace sodir::derived {
namespace {

namespace fs = std::filesystem;
using testing_support::ReadFile;
using testing_support::ScratchDir;
using testing_support::WriteFile;

using Counts = std::map<std::string, uint64_t, std::less<>>;

// Two halves of one square that meet along x = 2.5; the wide pair below overlaps instead, which
// decides whether a point on that line counts as enclosed.
constexpr const char* kWest = "POLYGON((2 60, 2.5 60, 2.5 60.5, 2 60.5, 2 60))";
constexpr const char* kEast = "POLYGON((2.5 60, 3 60, 3 60.5, 2.5 60.5, 2.5 60))";
// The same two parts overlapping between 2.4 and 2.6.
constexpr const char* kWestWide = "POLYGON((2 60, 2.6 60, 2.6 60.5, 2 60.5, 2 60))";
constexpr const char* kEastWide = "POLYGON((2.4 60, 3 60, 3 60.5, 2.4 60.5, 2.4 60))";

// Wraps WKT in double quotes so the commas inside a polygon stay in one CSV cell.
std::string quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

SodirResult<DerivedCounters> run(const fs::path& dir, std::vector<std::string_view> requested) {
  return run_registry(dir, requested);
}

void write_cache(const fs::path& dir, const char* west, const char* east) {
  // About a megabyte of unclosed GEOMETRYCOLLECTION prefixes, used as wellbore 102's geometry; no
  // expected row mentions 102, so such input is skipped rather than ending the build.
  std::string nested;
  while (nested.size() < (1 << 20)) nested += "GEOMETRYCOLLECTION(";
  // Element 12 comes in two rows with the same KODE and LEVEL, one polygon each, which the
  // counters report as one merge; 7 comes with two KODE values; 8 has no geometry and 9 an empty
  // one, so neither encloses anything.
  WriteFile(dir / "structural_elements.csv",
            "STRUCTID,KODE,LEVEL,wkt_geometry\n"
            "12,A,1," +
                quoted(west) + "\n" + "12,A,1," + quoted(east) + "\n" +
                "7,A,2,\"POLYGON((4 60, 5 60, 5 61, 4 61, 4 60))\"\n"
                "7,B,1,\"POLYGON((4 60, 4.5 60, 4.5 60.5, 4 60.5, 4 60))\"\n"
                "8,A,1,\n"
                "9,A,1,MULTIPOLYGON EMPTY\n");
  // Besides points inside elements, the file holds the nested collection (102), a point followed
  // by stray text (103) that never reaches the output, and a point padded with spaces (104) that
  // still matches.
  WriteFile(dir / "wellbore.csv",
            "wlbNpdidWellbore,wkt_geometry\n"
            "100,POINT (2.5 60.25)\n"
            "101,POINT (2.7 60.25)\n"
            "102," +
                nested + "\n" +
                "103,POINT(2 60) x\n"
                "104, POINT (4.2 60.2) \n"
                "105,POINT (4.7 60.7)\n");
  // Discovery 201 is listed twice with the same triangle, and the expected output keeps both
  // copies for each enclosing element: duplicates are not removed.
  WriteFile(dir / "discovery.csv",
            "dscNpdidDiscovery,wkt_geometry\n"
            "200,\"POLYGON((2.4 60.2, 2.6 60.2, 2.6 60.3, 2.4 60.3, 2.4 60.2))\"\n"
            "201,\"POLYGON((4.1 60.1, 4.2 60.1, 4.2 60.2, 4.1 60.1))\"\n"
            "201,\"POLYGON((4.1 60.1, 4.2 60.1, 4.2 60.2, 4.1 60.1))\"\n");
  // Play 9 covers every element, play 10 encloses only the element that keeps id 7, and play 11 is
  // a point and appears in no expected row.
  WriteFile(dir / "play.csv",
            "plyNPDID,wkt_geometry\n"
            "9,\"POLYGON((1 59, 6 59, 6 62, 1 62, 1 59))\"\n"
            "10,\"POLYGON((3.9 59.9, 4.6 59.9, 4.6 60.6, 3.9 60.6, 3.9 59.9))\"\n"
            "11,POINT (4 60)\n");
}

// The three derived tables the first test requests together.
const std::vector<std::string_view> kAllThree = {
    "_derived_structural_elements", "_derived_structural_encloses", "_derived_play_encloses"};

TEST(EnclosuresTest, PartsActAsTheAreaTheyCover) {
  // Both layouts must give the same rows apart from wellbore 100, so each pass builds its cache in
  // a fresh directory.
  for (auto [west, east] : {std::pair{kWest, kEast}, std::pair{kWestWide, kEastWide}}) {
    ScratchDir dir;
    write_cache(dir.path(), west, east);
    SodirResult<DerivedCounters> counters = run(dir.path(), kAllThree);
    ASSERT_TRUE(counters) << message(counters.error());
    // 7 B keeps 7; 7 A becomes -1. Wellbore 100 lies on the edge the parts of
    // 12 share (inside one part where they overlap).
    std::string on_edge = west == kWest ? "" : "12,Wellbore,100\n";
    EXPECT_EQ(ReadFile(dir.path() / "_derived_structural_encloses.csv"),
              "STRUCTID,target_type,target_id\n" + on_edge +
                  "12,Wellbore,101\n"
                  "-1,Wellbore,104\n"
                  "-1,Wellbore,105\n"
                  "7,Wellbore,104\n"
                  "12,Discovery,200\n"
                  "-1,Discovery,201\n"
                  "-1,Discovery,201\n"
                  "7,Discovery,201\n"
                  "7,Discovery,201\n")
        << west;
    EXPECT_EQ(ReadFile(dir.path() / "_derived_play_encloses.csv"),
              "plyNPDID,STRUCTID\n"
              "9,12\n"
              "9,-1\n"
              "9,7\n"
              "10,7\n");
    // The wellbore count differs only by wellbore 100: 4 with the touching halves, 5 with the
    // overlapping ones.
    EXPECT_EQ(counters->counts,
              (Counts{{"play_encloses_structural", 4},
                      {"structural_elements_ids_reassigned", 1},
                      {"structural_elements_parts_merged", 1},
                      {"structural_encloses_discovery", 5},
                      {"structural_encloses_wellbore", west == kWest ? 4u : 5u}}));
  }
}

// More rows than one parallel read batch, some unusable: pairs come by
// element, then by row, as the nested loops give them; no worker thread
// outlives the pass.
TEST(EnclosuresTest, ManyRowsKeepTheirOrder) {
  ScratchDir dir;
  std::string elements = "STRUCTID,KODE,LEVEL,wkt_geometry\n";
  // Twenty unit-wide squares side by side: element i spans x from i to i+1.
  for (int i = 1; i <= 20; ++i) {
    elements +=
        fmt::format("{0},A,1,\"POLYGON(({0} 60, {1} 60, {1} 61, {0} 61, {0} 60))\"\n", i, i + 1);
  }
  WriteFile(dir.path() / "structural_elements.csv", elements);
  std::string wellbores = "wlbNpdidWellbore,wkt_geometry\n";
  std::vector<std::vector<int>> inside(21);
  // Rows with k % 7 == 3 carry stray text and are dropped; the rest place a point at a tenth step
  // plus 0.05, never on an edge, so its element is the integer part of x (k = 37 gives x = 3.75,
  // element 3).
  for (int k = 0; k < 9000; ++k) {
    if (k % 7 == 3) {
      wellbores += fmt::format("{},POINT(1 2) x\n", k);
      continue;
    }
    double x = (k % 200) * 0.1 + 0.05;
    wellbores += fmt::format("{},POINT ({} 60.5)\n", k, x);
    if (x > 1 && x < 21) inside[static_cast<int>(x)].push_back(k);
  }
  WriteFile(dir.path() / "wellbore.csv", wellbores);
  // Expected rows are grouped by element in id order and, within an element, by wellbore row
  // order.
  std::string expected = "STRUCTID,target_type,target_id\n";
  for (int i = 1; i <= 20; ++i) {
    for (int k : inside[i]) expected += fmt::format("{},Wellbore,{}\n", i, k);
  }

  SodirResult<DerivedCounters> counters = run(dir.path(), {"_derived_structural_encloses"});
  ASSERT_TRUE(counters) << message(counters.error());
  EXPECT_EQ(ReadFile(dir.path() / "_derived_structural_encloses.csv"), expected);
  EXPECT_TRUE(testing_support::BecomesSingleThreaded());
}

TEST(EnclosuresTest, CountersFollowTheFilesRead) {
  ScratchDir dir;
  write_cache(dir.path(), kWest, kEast);
  // With wellbore.csv gone and no discovery geometry inside an element, only the discovery counter
  // appears, at zero; the missing file adds no counter.
  fs::remove(dir.path() / "wellbore.csv");
  WriteFile(dir.path() / "discovery.csv", "dscNpdidDiscovery,wkt_geometry\n1,\n2,POINT(9 9)\n");
  SodirResult<DerivedCounters> counters = run(dir.path(), {"_derived_structural_encloses"});
  ASSERT_TRUE(counters) << message(counters.error());
  EXPECT_EQ(counters->counts, (Counts{{"structural_encloses_discovery", 0}}));
  EXPECT_EQ(ReadFile(dir.path() / "_derived_structural_encloses.csv"),
            "STRUCTID,target_type,target_id\n");

  fs::remove(dir.path() / "discovery.csv");
  // A directory in place of wellbore.csv, with discovery.csv removed, leaves the counters empty
  // yet still writes the header-only table.
  fs::create_directory(dir.path() / "wellbore.csv");
  counters = run(dir.path(), {"_derived_structural_encloses"});
  ASSERT_TRUE(counters) << message(counters.error());
  EXPECT_TRUE(counters->counts.empty());
  EXPECT_EQ(ReadFile(dir.path() / "_derived_structural_encloses.csv"),
            "STRUCTID,target_type,target_id\n");

  // Without structural_elements.csv the play table is still written, header only, with a zero
  // count.
  fs::remove(dir.path() / "structural_elements.csv");
  counters = run(dir.path(), {"_derived_play_encloses"});
  ASSERT_TRUE(counters) << message(counters.error());
  EXPECT_EQ(counters->counts, (Counts{{"play_encloses_structural", 0}}));
  EXPECT_EQ(ReadFile(dir.path() / "_derived_play_encloses.csv"), "plyNPDID,STRUCTID\n");
}

TEST(EnclosuresTest, ReadErrorsEndTheBuild) {
  ScratchDir dir;
  write_cache(dir.path(), kWest, kEast);
  // A cell the CSV reader rejects stops build_structural_encloses with a row error instead of
  // skipping that row.
  WriteFile(dir.path() / "discovery.csv", "dscNpdidDiscovery,wkt_geometry\n1,\xff\n");
  DerivedCounters counters;
  SodirResult<SodirTable> table = build_structural_encloses(dir.path(), counters);
  ASSERT_FALSE(table);
  EXPECT_TRUE(message(table.error()).starts_with("csv error: row ")) << message(table.error());

  WriteFile(dir.path() / "structural_elements.csv", "STRUCTID,wkt_geometry\n\xfe,\n");
  table = build_play_encloses(dir.path(), counters);
  ASSERT_FALSE(table);
  EXPECT_TRUE(message(table.error()).starts_with("csv error: row ")) << message(table.error());
  // A missing play.csv is an open error for this builder, unlike the missing wellbore file above.
  fs::remove(dir.path() / "play.csv");
  table = build_play_encloses(dir.path(), counters);
  ASSERT_FALSE(table);
  EXPECT_TRUE(message(table.error()).starts_with("csv error: open ")) << message(table.error());
}

TEST(ElementGeometriesTest, ElementsWithoutOutlineAreDropped) {
  // Runs the two stages directly; the empty cell and the empty polygon are dropped, while the
  // point and the polygon are kept in input order.
  geo::ContextPool contexts;
  const geo::Context& context = contexts.local();
  SodirTable table;
  table.headers = {"STRUCTID", "wkt_geometry"};
  table.rows = {{"1", "POINT(2 60)"}, {"2", ""}, {"3", "POLYGON EMPTY"}, {"4", kWest}};
  DerivedCounters counters;
  std::vector<geo::GeometryRow> rows =
      element_geometries(context, merge_structural_elements(contexts, table, counters));
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].id(), "1");
  EXPECT_EQ(rows[1].id(), "4");
  // The bounding box comes from kWest, whose largest x is 2.5.
  EXPECT_EQ(rows[1].bbox().max_x, 2.5);
}

}  // namespace
}  // namespace sodir::derived
