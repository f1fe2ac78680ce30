/*
 * Tests the row layer that the volume code reads CSV into. read_csv_rows turns records into Rows
 * keyed by header name. find_cell and used_cell look up single cells, row_json serializes a Row,
 * and ColumnRef finds one column across rows whose layouts differ. The pairs helper flattens a Row
 * through for_each so that a whole row can be compared at once.
 */
#include "sodir/volume/input.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "sodir/volume/json.h"
#include "support/scratch_dir.h"

namespace sodir::volume {
namespace {

using testing_support::ScratchDir;
using testing_support::WriteFile;

std::vector<std::pair<std::string, std::string>> pairs(const Row& row) {
  std::vector<std::pair<std::string, std::string>> out;
  row.for_each(
      [&](const std::string& name, const std::string& cell) { out.emplace_back(name, cell); });
  return out;
}

TEST(VolumeInputTest, RowsKeyedByHeader) {
  ScratchDir scratch;
  auto path = scratch.path() / "discovery.csv";
  WriteFile(path,
            "dscNpdidDiscovery,b,a,b\n"
            "1,x,y,z\n"
            "2,\" p \"\n"
            "3,q,r,s,surplus\n");
  // The file repeats column b, and its records are of full, short and surplus width.
  auto rows = read_csv_rows(path);
  ASSERT_TRUE(rows) << message(rows.error());
  ASSERT_EQ(rows->size(), 3u);
  using Pairs = std::vector<std::pair<std::string, std::string>>;
  // Names in byte order; the later of two columns named b wins.
  EXPECT_EQ(pairs((*rows)[0]), (Pairs{{"a", "y"}, {"b", "z"}, {"dscNpdidDiscovery", "1"}}));
  // A short record lacks the columns it has no cell for, and the earlier b
  // stands when the later has no cell.
  EXPECT_EQ(pairs((*rows)[1]), (Pairs{{"b", " p "}, {"dscNpdidDiscovery", "2"}}));
  // A column the record has no cell for is absent, not an empty string.
  EXPECT_EQ(find_cell((*rows)[1], "a"), nullptr);
  // Surplus cells are dropped.
  EXPECT_EQ(pairs((*rows)[2]), (Pairs{{"a", "r"}, {"b", "s"}, {"dscNpdidDiscovery", "3"}}));
  // The JSON object uses the same byte order of names and keeps the cell's spaces.
  EXPECT_EQ(row_json((*rows)[1]), R"({"b":" p ","dscNpdidDiscovery":"2"})");
}

// A missing file gives an "open" message, and a bad UTF-8 byte a "row" message. Both name the
// path.
TEST(VolumeInputTest, ReadErrorsNameTheFile) {
  ScratchDir scratch;
  auto missing = read_csv_rows(scratch.path() / "missing.csv");
  ASSERT_FALSE(missing);
  EXPECT_TRUE(message(missing.error())
                  .starts_with("csv error: open " + (scratch.path() / "missing.csv").string()));
  WriteFile(scratch.path() / "bad.csv", "a\n\xff\n");
  auto bad = read_csv_rows(scratch.path() / "bad.csv");
  ASSERT_FALSE(bad);
  EXPECT_TRUE(message(bad.error())
                  .starts_with("csv error: row " + (scratch.path() / "bad.csv").string() + ": "));
}

TEST(VolumeInputTest, UsedCellsAreNotBlankAndUntrimmed) {
  Row row = {{"a", " 5 "}, {"b", " \t"}, {"c", ""}, {"d", "\u3000"}};
  ASSERT_NE(used_cell(row, "a"), nullptr);
  EXPECT_EQ(*used_cell(row, "a"), " 5 ");
  for (const char* blank : {"b", "c", "d", "missing"}) EXPECT_EQ(used_cell(row, blank), nullptr);
}

TEST(VolumeInputTest, ColumnRefFollowsTheRowsLayout) {
  Row first = {{"id", "1"}, {"x", "a"}};
  Row second = {{"x", "b"}, {"y", "c"}, {"id", "2"}};
  Row without = {{"x", "d"}};
  ColumnRef id("id");
  ASSERT_NE(id.in(first), nullptr);
  EXPECT_EQ(*id.in(first), "1");
  EXPECT_EQ(*id.in(second), "2");
  EXPECT_EQ(id.in(without), nullptr);
  // Asking the first row again, after rows of other layouts, must still give its own cell.
  EXPECT_EQ(*id.in(first), "1");
  EXPECT_EQ(id.in(Row()), nullptr);
}

}  // namespace
}  // namespace sodir::volume
