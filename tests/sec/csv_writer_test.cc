/*
 * Tests CsvWriter, which writes records to a temporary file beside the target and replaces the
 * target only on commit. The first record fixes the field count, and later records of another
 * length are refused without being written. Cells are quoted only when they contain a comma, a
 * quote, LF or CR, with inner quotes doubled, and each record ends in LF.
 */
#include "sec/csv_writer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/scratch_dir.h"

namespace sec {
namespace {

namespace fs = std::filesystem;
using testing_support::ReadFile;
using testing_support::ScratchDir;
using testing_support::TempFilesIn;
using testing_support::WriteFile;

struct CellCase {
  std::string cell;
  std::string written;
};

TEST(CsvWriterTest, QuotesOnlyCellsWithSeparatorsQuotesOrLineBreaks) {
  // A leading '=', surrounding spaces and bytes above ASCII are all written unquoted; only a
  // comma, a quote, LF and CR trigger quoting.
  const CellCase cases[] = {
      {"plain", "plain"},
      {"", ""},
      {"=1+2", "=1+2"},
      {" padded ", " padded "},
      {"Z\xC3\xBCrich", "Z\xC3\xBCrich"},
      {"a,b", "\"a,b\""},
      {"say \"hi\"", "\"say \"\"hi\"\"\""},
      {"two\nlines", "\"two\nlines\""},
      {"carriage\rreturn", "\"carriage\rreturn\""},
      {"\"", "\"\"\"\""},
  };
  ScratchDir scratch;
  fs::path target = scratch.path() / "t.csv";
  auto writer = CsvWriter::create(target);
  ASSERT_TRUE(writer.has_value());
  // This two-field header fixes every later record at two fields.
  ASSERT_TRUE(writer->write_record({"cell", "next"}).has_value());
  std::string expected = "cell,next\n";
  for (const CellCase& c : cases) {
    ASSERT_TRUE(writer->write_record({c.cell, "x"}).has_value()) << c.cell;
    expected += c.written + ",x\n";
  }
  ASSERT_TRUE(writer->commit().has_value());
  EXPECT_EQ(ReadFile(target), expected);
}

TEST(CsvWriterTest, EmptyCellsAreNothingBetweenCommas) {
  ScratchDir scratch;
  fs::path target = scratch.path() / "t.csv";
  auto writer = CsvWriter::create(target);
  ASSERT_TRUE(writer.has_value());
  ASSERT_TRUE(writer->write_record({"a", "b", "c"}).has_value());
  ASSERT_TRUE(writer->write_record({"", "", ""}).has_value());
  std::vector<std::string> owned = {"", "mid", ""};
  std::vector<std::string_view> head = {"only"};
  std::vector<std::string> tail = {"", "end"};
  ASSERT_TRUE(writer->write_record(owned).has_value());
  // The two-argument form writes head then tail as one record of 1 + 2 = 3 fields, matching the
  // header.
  ASSERT_TRUE(writer->write_record(head, tail).has_value());
  ASSERT_TRUE(writer->commit().has_value());
  EXPECT_EQ(ReadFile(target), "a,b,c\n,,\n,mid,\nonly,,end\n");
}

TEST(CsvWriterTest, ARecordOfAnotherLengthIsRefusedAndNotWritten) {
  ScratchDir scratch;
  fs::path target = scratch.path() / "t.csv";
  auto writer = CsvWriter::create(target);
  ASSERT_TRUE(writer.has_value());
  ASSERT_TRUE(writer->write_record({"a", "b"}).has_value());
  // A refused record writes nothing and leaves the writer usable: the correct-length record that
  // follows is still accepted.
  auto short_record = writer->write_record({"only"});
  ASSERT_FALSE(short_record.has_value());
  EXPECT_EQ(short_record.error(), "record of 1 fields where the header has 2");
  EXPECT_FALSE(writer->write_record({"1", "2", "3"}).has_value());
  // An empty record counts as 0 fields and is refused as well.
  EXPECT_FALSE(writer->write_record(std::vector<std::string>{}).has_value());
  ASSERT_TRUE(writer->write_record({"1", "2"}).has_value());
  ASSERT_TRUE(writer->commit().has_value());
  EXPECT_EQ(ReadFile(target), "a,b\n1,2\n");
}

TEST(CsvWriterTest, TheTargetChangesOnlyAtCommit) {
  ScratchDir scratch;
  fs::path target = scratch.path() / "t.csv";
  WriteFile(target, "old\n");
  {
    auto writer = CsvWriter::create(target);
    ASSERT_TRUE(writer.has_value());
    // The temporary lives in the target's own directory, named with the target's file name
    // followed by '.tmp.'.
    EXPECT_EQ(writer->temp().parent_path(), scratch.path());
    EXPECT_TRUE(writer->temp().filename().string().starts_with("t.csv.tmp.")) << writer->temp();
    ASSERT_TRUE(writer->write_record({"new"}).has_value());
    // flush pushes the bytes to the temporary file only; the target keeps its old content.
    ASSERT_TRUE(writer->flush().has_value());
    EXPECT_EQ(ReadFile(writer->temp()), "new\n");
    EXPECT_EQ(ReadFile(target), "old\n");
  }
  // Destroying the writer without commit keeps the old target and leaves no temporary file behind.
  EXPECT_EQ(ReadFile(target), "old\n");
  EXPECT_TRUE(TempFilesIn(scratch.path()).empty());
}

}  // namespace
}  // namespace sec
