/*
 * Tests how SodirTable reads and writes its CSV dialect, using real files in a scratch directory.
 * ReadText and WrittenText wrap the trip to disk, so each case compares only headers and rows, or
 * the exact bytes written. The cases pin down line endings, quoting, ragged rows, and error texts
 * that carry record, line, field and byte positions. They also check that a failed write keeps the
 * earlier file and leaves no temporary files. The last two tests cover write_rows_csv, including a
 * link placed at its temporary name.
 */
#include "sodir/table.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/file_size_limit.h"
#include "support/fixtures.h"
#include "support/scratch_dir.h"

namespace sodir {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using testing_support::ReadFile;
using testing_support::ScratchDir;
using testing_support::TempFilesIn;
using testing_support::WithFileSizeLimit;
using testing_support::WriteFile;

// Writes the content to a fresh file and reads it back. On a read error the message is attached to
// the failed expectation, and an empty table is returned, so the calling case still compares and
// fails on content instead of dereferencing an empty result.
SodirTable ReadText(const std::string& content) {
  ScratchDir dir;
  fs::path path = dir.path() / "t.csv";
  WriteFile(path, content);
  auto table = SodirTable::read(path);
  EXPECT_TRUE(table.has_value()) << (table ? "" : message(table.error()));
  return table ? *table : SodirTable{};
}

// Writes the table and returns the file's bytes. If the write fails, the expectation records the
// error text and ReadFile still reads whatever is at the path.
std::string WrittenText(const SodirTable& table) {
  ScratchDir dir;
  fs::path path = dir.path() / "t.csv";
  auto written = table.write(path);
  EXPECT_TRUE(written.has_value()) << (written ? "" : message(written.error()));
  return ReadFile(path);
}

// The expected rows show several rules. Blank lines of any ending are skipped, and LF, CRLF and a
// lone CR all end a record. A missing final newline is accepted, and three leading bytes before
// "name" are dropped. Duplicate and empty headers are kept as they are. Short rows are padded with
// empty cells to the header width, while long rows keep their surplus cells. Text after a closing
// quote is appended literally, quotes inside an unquoted cell are literal, an unclosed quote runs
// to the end of the input, and spaces are never trimmed.
TEST(SodirTableTest, ReadsTheDialect) {
  struct Case {
    std::string content;
    std::vector<std::string> headers;
    std::vector<CsvRow> rows;
  } cases[] = {
      {"", {}, {}},
      {"\n\r\n\r", {}, {}},
      {"\xEF\xBB\xBF", {}, {}},
      {"a,b\n1,2\n", {"a", "b"}, {{"1", "2"}}},
      {"a,b\r\n1,2\r\n", {"a", "b"}, {{"1", "2"}}},
      {"a,b\r1,2\r", {"a", "b"}, {{"1", "2"}}},
      {"a,b\n1,2", {"a", "b"}, {{"1", "2"}}},
      {"\xEF\xBB\xBFname,x\nv,w\n", {"name", "x"}, {{"v", "w"}}},
      {"a,a,\n", {"a", "a", ""}, {}},
      {"a\n\n\r\n1\n\n2\n", {"a"}, {{"1"}, {"2"}}},
      {"a,b,c\n1,2\n", {"a", "b", "c"}, {{"1", "2", ""}}},
      {"a,b,c\n1,2,3,4\n", {"a", "b", "c"}, {{"1", "2", "3", "4"}}},
      {"a,b\n1,\n", {"a", "b"}, {{"1", ""}}},
      {"a\n\"say \"\"hi\"\", ok\"\n", {"a"}, {{"say \"hi\", ok"}}},
      {"a\n\"ab\"cd\n", {"a"}, {{"abcd"}}},
      {"a\n\"ab\"c\"d,e\n", {"a"}, {{"abc\"d", "e"}}},
      {"a\nx\"y\"\n", {"a"}, {{"x\"y\""}}},
      {"a\n\"two\nlines\",\"cr\r\nlf\"\n", {"a"}, {{"two\nlines", "cr\r\nlf"}}},
      {"a\n\"\"\n", {"a"}, {{""}}},
      {"a\n\"open to the end\n", {"a"}, {{"open to the end\n"}}},
      {"a,b\n  x , y \n", {"a", "b"}, {{"  x ", " y "}}},
  };
  // The raw content is streamed into each failure so the failing case can be told apart.
  for (const Case& c : cases) {
    SodirTable table = ReadText(c.content);
    EXPECT_EQ(table.headers, c.headers) << c.content;
    EXPECT_EQ(table.rows, c.rows) << c.content;
  }
}

// An empty table writes one quoted empty field. A one-cell row whose cell is empty is written as
// "" so that it does not read back as a blank line, which the reader skips. With two or more
// cells, empty cells stay bare. Quotes, commas, LF and CR force quoting, with inner quotes
// doubled, while spaces and number-like text are written unchanged.
TEST(SodirTableTest, WritesTheDialect) {
  struct Case {
    SodirTable table;
    std::string bytes;
  } cases[] = {
      {{{}, {}}, "\"\"\n"},
      {{{"a"}, {{""}, {"x"}}}, "a\n\"\"\nx\n"},
      {{{"a", "b"}, {{"", ""}}}, "a,b\n,\n"},
      {{{"a", "b"}, {{"say \"hi\", ok", "2"}}}, "a,b\n\"say \"\"hi\"\", ok\",2\n"},
      {{{"a"}, {{"two\nlines"}, {"cr\rhere"}}}, "a\n\"two\nlines\"\n\"cr\rhere\"\n"},
      {{{"a", "b"}, {{" x ", "1.50"}}}, "a,b\n x ,1.50\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(WrittenText(c.table), c.bytes) << c.bytes;
}

TEST(SodirTableTest, RoundTripsCellsAndBytes) {
  std::string bytes = "id,text\n1,\"say \"\"hi\"\", ok\"\n2,\"line\nbreak\"\n3,\"\"\n";
  SodirTable table = ReadText(bytes);
  EXPECT_EQ(table.rows[0][1], "say \"hi\", ok");
  EXPECT_EQ(table.rows[1][1], "line\nbreak");
  // The rewrite matches the input except for the last row. There the quoted empty cell comes back
  // bare, because the row has two cells and so cannot look like a blank line.
  EXPECT_EQ(WrittenText(table), "id,text\n1,\"say \"\"hi\"\", ok\"\n2,\"line\nbreak\"\n3,\n");

  // CR-only input reads to the same rows as CRLF, and the writer always ends records with LF.
  SodirTable crlf = ReadText("a,b\r\n1,2\r\n");
  SodirTable cr = ReadText("a,b\r1,2\r");
  EXPECT_EQ(crlf.rows, cr.rows);
  EXPECT_EQ(WrittenText(cr), "a,b\n1,2\n");

  // This works only because of the "" quoting of a lone empty cell. Without it the row would be
  // written as an empty line and lost on reading.
  SodirTable lone_empty = ReadText(WrittenText({{"only"}, {{""}}}));
  EXPECT_EQ(lone_empty.rows, std::vector<CsvRow>{{""}});
}

// Every one of the fixture's 250 rows has the header width, and writing the parsed table
// reproduces the fixture byte for byte. So the writer's choice of where to quote matches that
// file.
TEST(SodirTableTest, ReadsARealFactPagesTable) {
  ScratchDir dir;
  fs::path path = dir.path() / "petreg_licence_message.csv";
  WriteFile(path, testing_support::ReadFixture("sodir/petreg_licence_message.csv"));
  auto table = SodirTable::read(path);
  ASSERT_TRUE(table.has_value()) << message(table.error());
  EXPECT_EQ(table->rows.size(), 250u);
  for (const CsvRow& row : table->rows) EXPECT_EQ(row.size(), table->headers.size());
  EXPECT_EQ(table->headers.front(), "prlName");
  fs::path copy = dir.path() / "copy.csv";
  ASSERT_TRUE(table->write(copy).has_value());
  EXPECT_EQ(ReadFile(copy), ReadFile(path));
}

TEST(SodirTableTest, InvalidUtf8NamesRecordLineFieldAndByte) {
  ScratchDir dir;
  fs::path path = dir.path() / "bad.csv";
  struct Case {
    std::string content;
    std::string text;
  } cases[] = {
      {"a,b\xFF\n",
       "headers {}: CSV parse error: record 0 (line 1, field: 1, byte: 0): invalid utf-8: "
       "invalid UTF-8 in field 1 near byte index 1"},
      {"\xEF\xBB\xBF"
       "a,b\n1,2\n\n\"x\ny\",ab\xC3\n",
       "row {}: CSV parse error: record 2 (line 4, field: 1, byte: 12): invalid utf-8: "
       "invalid UTF-8 in field 1 near byte index 2"},
      {"a\r1\r\xE2\x82z\r",
       "row {}: CSV parse error: record 2 (line 3, field: 0, byte: 4): invalid utf-8: "
       "invalid UTF-8 in field 0 near byte index 0"},
  };
  // Each case overwrites the same file. The {} placeholder becomes the path, so the texts show a
  // "headers <path>" prefix for a bad header and a "row <path>" prefix for a bad record.
  for (const Case& c : cases) {
    WriteFile(path, c.content);
    auto table = SodirTable::read(path);
    ASSERT_FALSE(table.has_value()) << c.content;
    EXPECT_EQ(table.error().kind, SodirErrorKind::Csv);
    std::string expected = c.text;
    expected.replace(expected.find("{}"), 2, path.string());
    EXPECT_EQ(table.error().text, expected);
  }
}

// Opening a missing file is classed as Csv, not Io. message() prefixes "csv error: " to a text
// made of the open call, the path and the system's error string.
TEST(SodirTableTest, MissingFileIsACsvError) {
  ScratchDir dir;
  fs::path path = dir.path() / "absent.csv";
  auto table = SodirTable::read(path);
  ASSERT_FALSE(table.has_value());
  EXPECT_EQ(table.error().kind, SodirErrorKind::Csv);
  EXPECT_EQ(message(table.error()),
            "csv error: open " + path.string() + ": No such file or directory");
}

// The table reads without error because the reader keeps the surplus fourth cell. The writer,
// however, rejects a record wider than the header, names the final path in the error, keeps the
// old content and leaves no temporary file in the directory.
TEST(SodirTableTest, WidthMismatchKeepsTheOldFile) {
  ScratchDir dir;
  fs::path path = dir.path() / "t.csv";
  WriteFile(path, "old\n");
  SodirTable table = ReadText("a,b,c\n1,2,3,4\n");
  auto written = table.write(path);
  ASSERT_FALSE(written.has_value());
  EXPECT_EQ(written.error().kind, SodirErrorKind::Csv);
  EXPECT_EQ(written.error().text,
            "row " + path.string() +
                ": CSV error: found record with 4 fields, but the previous record has 3 fields");
  EXPECT_EQ(ReadFile(path), "old\n");
  EXPECT_TRUE(TempFilesIn(dir.path()).empty());
}

// The parent directory does not exist, so the output cannot be created. Only the prefix is
// checked, since the system's error string follows it.
TEST(SodirTableTest, UncreatableFileIsAnOpenError) {
  ScratchDir dir;
  fs::path path = dir.path() / "missing" / "t.csv";
  auto written = SodirTable{{"a"}, {}}.write(path);
  ASSERT_FALSE(written.has_value());
  EXPECT_EQ(written.error().kind, SodirErrorKind::Csv);
  EXPECT_THAT(written.error().text, HasSubstr("open " + path.string() + ": "));
}

// The header plus 100 rows of 11 bytes each come to 1102 bytes, far past the 64-byte limit. The
// test expects the failure as kind Io with a "write <path>" prefix, in contrast with the Csv "row"
// error of the next test.
TEST(SodirTableTest, FailedFlushIsAnIoErrorAndKeepsTheOldFile) {
  ScratchDir dir;
  fs::path path = dir.path() / "t.csv";
  WriteFile(path, "old\n");
  SodirTable table{{"a"}, std::vector<CsvRow>(100, CsvRow{"0123456789"})};
  WithFileSizeLimit(64, [&] {
    auto written = table.write(path);
    ASSERT_FALSE(written.has_value());
    EXPECT_EQ(written.error().kind, SodirErrorKind::Io);
    EXPECT_EQ(written.error().text, "write " + path.string() + ": File too large");
  });
  EXPECT_EQ(ReadFile(path), "old\n");
  EXPECT_TRUE(TempFilesIn(dir.path()).empty());
}

// 300000 rows of 11 bytes make about 3.3 MB, against a 4096-byte limit. The expected error here is
// Csv with a "row <path>" prefix, and again the old file survives with no temporary file left
// behind.
TEST(SodirTableTest, FailedRowWriteIsACsvError) {
  ScratchDir dir;
  fs::path path = dir.path() / "t.csv";
  WriteFile(path, "old\n");
  SodirTable table{{"a"}, std::vector<CsvRow>(300000, CsvRow{"0123456789"})};
  WithFileSizeLimit(4096, [&] {
    auto written = table.write(path);
    ASSERT_FALSE(written.has_value());
    EXPECT_EQ(written.error().kind, SodirErrorKind::Csv);
    EXPECT_EQ(written.error().text, "row " + path.string() + ": File too large");
  });
  EXPECT_EQ(ReadFile(path), "old\n");
  EXPECT_TRUE(TempFilesIn(dir.path()).empty());
}

// Only cells holding a comma, a quote or a line break are quoted. The leading space and the
// all-empty row are written bare, giving ",,\n". Reading the file back with SodirTable returns
// exactly the rows written, and no temporary file remains.
TEST(WriteRowsCsvTest, QuotesOnlyWhereNeededAndReadsBack) {
  ScratchDir scratch;
  auto path = scratch.path() / "_derived_field_play.csv";
  std::vector<std::string> columns = {"a", "b", "c"};
  std::vector<CsvRow> rows = {
      {"1", "x,y", R"(["Upper Jurassic","Lower Jurassic"])"},
      {" lead", "say \"hi\"", "line\nbreak"},
      {"", "", ""},
  };
  ASSERT_TRUE(write_rows_csv(path, columns, rows));
  EXPECT_EQ(ReadFile(path),
            "a,b,c\n"
            "1,\"x,y\",\"[\"\"Upper Jurassic\"\",\"\"Lower Jurassic\"\"]\"\n"
            " lead,\"say \"\"hi\"\"\",\"line\nbreak\"\n"
            ",,\n");
  EXPECT_TRUE(TempFilesIn(scratch.path()).empty());

  auto table = SodirTable::read(path);
  ASSERT_TRUE(table);
  EXPECT_EQ(table->headers, columns);
  ASSERT_EQ(table->rows.size(), 3u);
  for (size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(table->rows[i], rows[i]);
}

// A symlink already sits at the target name plus ".tmp". The write still produces the header-only
// target, and the linked file keeps its content, so the link is replaced rather than written
// through.
TEST(WriteRowsCsvTest, ALinkAtTheTemporaryNameIsNotFollowed) {
  ScratchDir scratch;
  auto target = scratch.path() / "out.csv";
  auto elsewhere = scratch.path() / "elsewhere.txt";
  WriteFile(elsewhere, "keep\n");
  std::filesystem::create_symlink(elsewhere, scratch.path() / "out.csv.tmp");
  std::vector<std::string> columns = {"a"};
  ASSERT_TRUE(write_rows_csv(target, columns, {}));
  EXPECT_EQ(ReadFile(target), "a\n");
  EXPECT_EQ(ReadFile(elsewhere), "keep\n");
}

}  // namespace
}  // namespace sodir
