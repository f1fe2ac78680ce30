/*
 * Tests the CSV helpers. read_csv_rows turns each data row into a map keyed by header.
 * write_rows_csv and write_link_csv write through a .tmp file beside the target.
 * header_starts_with tests a file's first line against a prefix. Failures carry kind Csv and a
 * message naming the stage (open, headers or row) and the path.
 */
#include "sodir/enhance/csv.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "sodir/table.h"
#include "support/scratch_dir.h"

namespace sodir::enhance {
namespace {

using testing_support::ReadFile;
using testing_support::ScratchDir;
using testing_support::TempFilesIn;
using testing_support::WriteFile;

// Returns null for an absent column, so a missing key can be told apart from an empty cell.
const std::string* cell(const CsvRow& row, std::string_view column) {
  auto it = row.find(column);
  return it == row.end() ? nullptr : &it->second;
}

TEST(ReadCsvRowsTest, RowsKeyedByHeader) {
  ScratchDir scratch;
  auto path = scratch.path() / "play.csv";
  // The byte-order mark is stripped from the first header, CRLF endings are accepted, and the
  // blank line yields no row. The header repeats plyAge.
  WriteFile(path,
            "\xEF\xBB\xBFplyNPDID,plyAge,plyName,plyAge\r\n"
            "260,JURASSIC,\"nru,jm-1\",LATE JURASSIC\r\n"
            "\n"
            "261, x ,\"say \"\"hi\"\"\"\n"
            "262,a,b,c,d,e\n");
  auto rows = read_csv_rows(path);
  ASSERT_TRUE(rows) << message(rows.error());
  ASSERT_EQ(rows->size(), 3u);
  const CsvRow& first = (*rows)[0];
  EXPECT_EQ(*cell(first, "plyNPDID"), "260");
  EXPECT_EQ(*cell(first, "plyName"), "nru,jm-1");
  EXPECT_EQ(*cell(first, "plyAge"), "LATE JURASSIC");  // the later column wins

  const CsvRow& short_row = (*rows)[1];
  EXPECT_EQ(*cell(short_row, "plyAge"), " x ");  // untrimmed; the later column has no cell
  EXPECT_EQ(*cell(short_row, "plyName"), "say \"hi\"");
  // Row 261 has three cells, so the second plyAge never gets a key.
  EXPECT_EQ(short_row.size(), 3u);

  const CsvRow& long_row = (*rows)[2];
  // Cells past the headers are dropped. The duplicate plyAge still collapses to one key, which
  // takes the fourth cell, c.
  EXPECT_EQ(long_row.size(), 3u);
  EXPECT_EQ(*cell(long_row, "plyAge"), "c");
}

TEST(ReadCsvRowsTest, EmptyAndHeaderOnlyFilesGiveNoRows) {
  ScratchDir scratch;
  WriteFile(scratch.path() / "empty.csv", "");
  WriteFile(scratch.path() / "header.csv", "a,b\n");
  for (const char* name : {"empty.csv", "header.csv"}) {
    auto rows = read_csv_rows(scratch.path() / name);
    ASSERT_TRUE(rows) << name;
    EXPECT_TRUE(rows->empty()) << name;
  }
}

TEST(ReadCsvRowsTest, Failures) {
  ScratchDir scratch;
  auto missing = scratch.path() / "missing.csv";
  auto rows = read_csv_rows(missing);
  ASSERT_FALSE(rows);
  EXPECT_EQ(rows.error().kind, SodirErrorKind::Csv);
  EXPECT_TRUE(message(rows.error()).starts_with("csv error: open " + missing.string() + ": "))
      << message(rows.error());

  auto bad_header = scratch.path() / "bad_header.csv";
  // An invalid UTF-8 byte is reported at the stage where it is read: headers here, a data row
  // below.
  WriteFile(bad_header, "a,\xff\n1,2\n");
  rows = read_csv_rows(bad_header);
  ASSERT_FALSE(rows);
  EXPECT_TRUE(message(rows.error()).starts_with("csv error: headers " + bad_header.string()));

  auto bad_row = scratch.path() / "bad_row.csv";
  WriteFile(bad_row, "a,b\n1,2\n3,\xc3\n");
  rows = read_csv_rows(bad_row);
  ASSERT_FALSE(rows);
  EXPECT_TRUE(message(rows.error()).starts_with("csv error: row " + bad_row.string()));
}

TEST(WriteRowsCsvTest, HeaderAloneAndOneColumn) {
  ScratchDir scratch;
  auto path = scratch.path() / "one.csv";
  std::vector<std::string> columns = {"only"};
  std::vector<CellRow> rows = {{""}};
  ASSERT_TRUE(write_rows_csv(path, columns, rows));
  // A lone empty cell is written as a quoted pair, so the row is not read back as a blank line.
  EXPECT_EQ(ReadFile(path), "only\n\"\"\n");

  auto links = scratch.path() / "_derived_discovery_play.csv";
  // Writing no rows still writes the 18-column link header.
  ASSERT_TRUE(write_link_csv(links, {}));
  EXPECT_EQ(ReadFile(links),
            "dscNpdidDiscovery,plyNPDID,wlbNpdidWellbore,source,match_method,distance_m,"
            "age_compatibility,matched_ages,matched_hc_slots,wellbore_ages,play_ages,"
            "distance_method,inferred,candidate_tie_count,ambiguous,evidence_scope,source_url,"
            "source_accessed_on\n");
}

TEST(WriteRowsCsvTest, FailuresKeepTheOldOutput) {
  ScratchDir scratch;
  auto target = scratch.path() / "_derived_discovery_play.csv";
  auto temp = scratch.path() / "_derived_discovery_play.csv.tmp";
  WriteFile(target, "old\n");

  // A two-cell row conflicts with the 18-field header. The error names the .tmp path, the target
  // keeps its old content, and no temporary file is left behind.
  std::vector<CellRow> narrow = {{"1", "2"}};
  auto written = write_link_csv(target, narrow);
  ASSERT_FALSE(written);
  EXPECT_EQ(message(written.error()),
            "csv error: row " + temp.string() +
                ": CSV error: found record with 2 fields, but the previous record has 18 fields");
  EXPECT_EQ(ReadFile(target), "old\n");
  EXPECT_TRUE(TempFilesIn(scratch.path()).empty());

  // When the directory is missing, opening the .tmp file fails and the system error text is passed
  // on.
  written = write_link_csv(scratch.path() / "missing" / "x.csv", {});
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error().kind, SodirErrorKind::Csv);
  EXPECT_EQ(message(written.error()),
            "csv error: open " + (scratch.path() / "missing" / "x.csv.tmp").string() +
                ": No such file or directory");
}

TEST(HeaderStartsWithTest, FirstLineOnly) {
  ScratchDir scratch;
  auto crlf = scratch.path() / "crlf.csv";
  WriteFile(crlf, "fldNpdidField,plyNPDID,match_method\r\n1,2,3\n");
  auto bare = scratch.path() / "bare.csv";
  WriteFile(bare, "fldNpdidField\r");
  auto invalid = scratch.path() / "invalid.csv";
  WriteFile(invalid, "fldNpdidField,plyNPDID\n\xff\n");
  auto empty = scratch.path() / "empty.csv";
  WriteFile(empty, "");
  struct Case {
    std::filesystem::path path;
    std::string prefix;
    bool expected;
  } cases[] = {
      {crlf, "fldNpdidField,plyNPDID,match_method", true},
      {crlf, "fldNpdidField,", true},
      {crlf, "", true},
      {crlf, "fldNpdidField,plyNPDID,match_method\r", false},
      {crlf, "fldNpdidField,plyNPDID,match_method,inferred,", false},
      {crlf, "FLDNPDIDFIELD", false},
      {bare, "fldNpdidField\r", true},
      {invalid, "fldNpdidField", false},
      {empty, "", false},
      {scratch.path() / "missing.csv", "", false},
      {scratch.path(), "", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(header_starts_with(c.path, c.prefix), c.expected) << c.path << " " << c.prefix;
  }
}

}  // namespace
}  // namespace sodir::enhance
