/*
 * Checks how the derived pass reads its cached source tables. load_table needs the file to exist
 * and pads short rows to the header width. For the licence table it also upper-cases the
 * prlMainArea column, while load_table_optional and load_wellbore_csv keep the text as read. The
 * optional loaders treat a missing path or a non-regular file as an empty result, not an error.
 * for_each_row streams the same records as a whole load and stops at the same error.
 */
#include "sodir/derived/load.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/scratch_dir.h"

namespace sodir::derived {
namespace {

namespace fs = std::filesystem;
using testing_support::ScratchDir;
using testing_support::WriteFile;

// The PL002 row is one field short. PRLMAINAREA differs from prlMainArea only in letter case, so
// it is not converted. "straße" grows to "STRASSE" when upper-cased.
constexpr std::string_view kLicence =
    "prlName,prlMainArea,PRLMAINAREA\n"
    "PL001,straße nord,straße\n"
    "PL002,Nordsjøen\n";

TEST(LoadTableTest, UpperCasesNameColumnsOfRequiredTablesOnly) {
  ScratchDir dir;
  WriteFile(dir.path() / "licence.csv", kLicence);
  WriteFile(dir.path() / "wellbore.csv", "wlbName,nmaName\n1/2-3,straße\n");

  auto loaded = load_table(dir.path(), "licence");
  ASSERT_TRUE(loaded) << message(loaded.error());
  EXPECT_EQ(loaded->rows,
            (std::vector<CsvRow>{{"PL001", "STRASSE NORD", "straße"}, {"PL002", "NORDSJØEN", ""}}));

  auto optional = load_table_optional(dir.path(), "licence");
  ASSERT_TRUE(optional && *optional);
  EXPECT_EQ((*optional)->rows[0][1], "straße nord");

  auto wellbore = load_wellbore_csv(dir.path());
  ASSERT_TRUE(wellbore);
  EXPECT_EQ(wellbore->rows[0][1], "straße");
}

TEST(LoadTableTest, OptionalTablesAreAbsentWithoutARegularFile) {
  ScratchDir dir;
  // A directory under the table's file name counts as absent, the same as a name with no file at
  // all.
  fs::create_directory(dir.path() / "profiles.csv");
  for (std::string_view name : {"profiles", "absent"}) {
    auto table = load_table_optional(dir.path(), name);
    ASSERT_TRUE(table) << message(table.error());
    EXPECT_FALSE(*table);
    auto reader = open_table_optional(dir.path(), name);
    ASSERT_TRUE(reader) << message(reader.error());
    EXPECT_FALSE(*reader);
  }
  fs::path absent = dir.path() / "absent.csv";
  auto required = load_table(dir.path(), "absent");
  ASSERT_FALSE(required);
  // message() puts the "csv error: " prefix in front of the bare text that load_wellbore_csv and
  // open_table report.
  EXPECT_EQ(message(required.error()),
            "csv error: open " + absent.string() + ": No such file or directory");
  auto wellbore = load_wellbore_csv(dir.path());
  ASSERT_FALSE(wellbore);
  EXPECT_EQ(wellbore.error().text,
            "open " + (dir.path() / "wellbore.csv").string() + ": No such file or directory");
  EXPECT_EQ(open_table(dir.path(), "absent").error().text, required.error().text);
}

TEST(LoadTableTest, RowByRowGivesTheRowsAndErrorsOfTheWholeRead) {
  ScratchDir dir;
  // One row is short and one is long. The reader hands fields over as written, while the whole
  // load pads the short row to two fields and keeps the long one as it is.
  WriteFile(dir.path() / "t.csv", "a,b\n1\n\"x,y\",2,3\n");
  auto whole = load_table_optional(dir.path(), "t");
  auto reader = open_table_optional(dir.path(), "t");
  ASSERT_TRUE(whole && *whole && reader && *reader);
  EXPECT_EQ((**reader).headers(), (**whole).headers);
  std::vector<CsvRow> rows;
  auto done = for_each_row(**reader, [&](const std::vector<std::string_view>& fields) {
    rows.emplace_back(fields.begin(), fields.end());
  });
  ASSERT_TRUE(done);
  EXPECT_EQ(rows, (std::vector<CsvRow>{{"1"}, {"x,y", "2", "3"}}));
  EXPECT_EQ((**whole).rows, (std::vector<CsvRow>{{"1", ""}, {"x,y", "2", "3"}}));

  // The second data row is rejected as invalid UTF-8, so the callback sees only "ok" and never
  // reaches the row after it.
  WriteFile(dir.path() / "t.csv", "a\nok\nbad\xFF\nnever\n");
  auto failed = load_table_optional(dir.path(), "t");
  ASSERT_FALSE(failed);
  auto bad_reader = open_table_optional(dir.path(), "t");
  ASSERT_TRUE(bad_reader && *bad_reader);
  size_t seen = 0;
  auto scanned = for_each_row(**bad_reader, [&](const auto&) { ++seen; });
  ASSERT_FALSE(scanned);
  EXPECT_EQ(scanned.error().text, failed.error().text);
  EXPECT_EQ(seen, 1u);
}

}  // namespace
}  // namespace sodir::derived
