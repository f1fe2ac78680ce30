/*
 * Tests write_volume_csv. It checks the header's first and last column names, the quoting of cells
 * holding quotes and commas, and the rejection of a row of another width, which leaves the earlier
 * file untouched. It also checks that an empty row list still yields a header line.
 */
#include "sodir/volume/file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "sodir/volume/records.h"
#include "support/scratch_dir.h"

namespace sodir::volume {
namespace {

using testing_support::ReadFile;
using testing_support::ScratchDir;

// A no-volume row for a subject whose ids contain a quote and a comma. It is sized to
// kVolumeColumnCount so that it matches the header width.
VolumeRow quoted_row() {
  VolumeSubject subject{"a\"b", "a\"b", "F,1", std::nullopt, "discovery_id", std::nullopt};
  VolumeRow row = no_volume_row(subject, "no_structured_volume");
  row.resize(kVolumeColumnCount);
  return row;
}

TEST(VolumeFileTest, WritesHeaderAndQuotedCells) {
  ScratchDir scratch;
  auto path = scratch.path() / "_derived_discovery_volume.csv";
  std::vector<VolumeRow> rows = {quoted_row()};
  auto written = write_volume_csv(path, rows);
  ASSERT_TRUE(written) << message(written.error());
  std::string text = ReadFile(path);
  std::string header = text.substr(0, text.find('\n'));
  EXPECT_TRUE(header.starts_with("volume_id,dscNpdidDiscovery,source_discovery_id,"));
  EXPECT_TRUE(header.ends_with(",latest_recoverable_condensate,latest_recoverable_oe"));
  std::string row = text.substr(header.size() + 1);
  // Quotes inside the ids are doubled, the comma in the field id forces quoting, and the two flags
  // are written as false.
  EXPECT_NE(row.find(",\"a\"\"b\",\"a\"\"b\",\"F,1\",false,false,no_volume,"), std::string::npos)
      << row;
  // The array cell is quoted and each of its quotes doubled, while the backslash inside it is
  // written unchanged.
  EXPECT_TRUE(row.ends_with(R"(,individual,"discovery:a""b","[""a\""b""]",1,,discovery_id,,,,,,,)"
                            "\n"))
      << row;
}

TEST(VolumeFileTest, ARowOfAnotherWidthFailsAndKeepsTheOldFile) {
  ScratchDir scratch;
  auto path = scratch.path() / "_derived_discovery_volume.csv";
  std::vector<VolumeRow> rows = {quoted_row()};
  ASSERT_TRUE(write_volume_csv(path, rows));
  std::string before = ReadFile(path);

  rows.push_back(quoted_row());
  rows.back().pop_back();  // 41 cells
  auto written = write_volume_csv(path, rows);
  ASSERT_FALSE(written);
  // The error names the path with ".tmp" appended, and the file from the first call stays byte for
  // byte.
  EXPECT_EQ(message(written.error()),
            "csv error: row " + (scratch.path() / "_derived_discovery_volume.csv.tmp").string() +
                ": CSV error: found record with 41 fields, but the previous record has 42 fields");
  EXPECT_EQ(ReadFile(path), before);
}

TEST(VolumeFileTest, NoRowsGiveTheHeaderOnly) {
  ScratchDir scratch;
  auto path = scratch.path() / "_derived_discovery_volume.csv";
  ASSERT_TRUE(write_volume_csv(path, {}));
  std::string text = ReadFile(path);
  // The only newline is the last byte, so the file is exactly one header line.
  EXPECT_EQ(text.find('\n'), text.size() - 1);
}

}  // namespace
}  // namespace sodir::volume
