/*
 * Tests SodirTable's column helpers. column_index returns the first header that matches exactly,
 * including the empty header, and is sensitive to case and spaces. set_column overwrites the first
 * column with that name or appends a new header. It pairs values with rows only up to the shorter
 * list, so extra values are dropped and extra rows are left without the new cell.
 */
#include <gtest/gtest.h>

#include "sodir/table.h"

namespace sodir {
namespace {

TEST(ColumnIndexTest, FindsTheFirstExactHeader) {
  SodirTable table{{"a", "b", "a", ""}, {}};
  EXPECT_EQ(table.column_index("a"), 0u);
  EXPECT_EQ(table.column_index("b"), 1u);
  EXPECT_EQ(table.column_index(""), 3u);
  EXPECT_FALSE(table.column_index("A"));
  EXPECT_FALSE(table.column_index("a "));
}

TEST(SetColumnTest, ReplacesTheFirstColumnInPlaceOrAppends) {
  SodirTable table{{"k", "v", "v"}, {{"1", "x", "y"}, {"2", "", "z"}}};
  table.set_column("v", {"p", "q"});
  EXPECT_EQ(table.headers, (std::vector<std::string>{"k", "v", "v"}));
  // Only the first "v" column is replaced; the second keeps y and z.
  EXPECT_EQ(table.rows, (std::vector<CsvRow>{{"1", "p", "y"}, {"2", "q", "z"}}));
  table.set_column("new", {"n1", "n2"});
  EXPECT_EQ(table.headers, (std::vector<std::string>{"k", "v", "v", "new"}));
  EXPECT_EQ(table.rows, (std::vector<CsvRow>{{"1", "p", "y", "n1"}, {"2", "q", "z", "n2"}}));
}

TEST(SetColumnTest, PairingStopsAtTheShorterList) {
  SodirTable table{{"k"}, {{"1"}, {"2"}}};
  table.set_column("k", {"a", "b", "c"});
  EXPECT_EQ(table.rows, (std::vector<CsvRow>{{"a"}, {"b"}}));
  table.set_column("extra", {"e"});
  // Only the first row gets "e", so the table becomes ragged.
  EXPECT_EQ(table.rows, (std::vector<CsvRow>{{"a", "e"}, {"b"}}));
  EXPECT_FALSE(table.write("/nonexistent-dir/never.csv"));
  SodirTable empty;
  // A table with no rows gains just the header, and the value has no row to go into.
  empty.set_column("only", {"x"});
  EXPECT_EQ(empty.headers, std::vector<std::string>{"only"});
  EXPECT_TRUE(empty.rows.empty());
}

}  // namespace
}  // namespace sodir
