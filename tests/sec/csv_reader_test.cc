/*
 * Tests CsvReader by writing content to a scratch file and reading it back with next(), which
 * reports Record, Malformed, End or ReadError and fills a vector of string_views. Cases cover LF
 * and CRLF endings, blank lines, and quoted fields holding separators, doubled quotes and line
 * breaks. They also cover malformed records that are skipped without stopping the read, fields
 * longer than the read buffer, and the error returned when the file cannot be opened.
 */
#include "sec/csv_reader.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/scratch_dir.h"

namespace sec {
namespace {

using Record = std::vector<std::string>;
using ::testing::ElementsAre;

// Reads every record of `content`, noting a malformed record as {"<malformed>"}.
std::vector<Record> ReadAll(std::string_view content) {
  testing_support::ScratchDir dir;
  std::filesystem::path path = dir.path() / "t.csv";
  testing_support::WriteFile(path, content);
  auto reader = CsvReader::open(path);
  EXPECT_TRUE(reader.has_value());
  std::vector<Record> records;
  std::vector<std::string_view> fields;
  // Each record's views are copied into owned strings at once, before the next call refills the
  // fields.
  for (;;) {
    CsvReader::Status status = reader->next(fields);
    if (status == CsvReader::Status::End) break;
    EXPECT_NE(status, CsvReader::Status::ReadError);
    if (status == CsvReader::Status::ReadError) break;
    records.push_back(status == CsvReader::Status::Record ? Record(fields.begin(), fields.end())
                                                          : Record{"<malformed>"});
  }
  return records;
}

TEST(CsvReaderTest, Records) {
  struct Case {
    std::string content;
    std::vector<Record> records;
  } cases[] = {
      {"", {}},
      {"a,b\n1,2\n", {{"a", "b"}, {"1", "2"}}},
      {"a,b\r\n1,2\r\n", {{"a", "b"}, {"1", "2"}}},
      {"a,b\n1,2", {{"a", "b"}, {"1", "2"}}},
      {"a,,\n", {{"a", "", ""}}},
      {"\n\r\na\n\n\nb\n", {{"a"}, {"b"}}},
      {"\"x,y\",\"say \"\"hi\"\"\"\n", {{"x,y", "say \"hi\""}}},
      {"\"two\nlines\",\"cr\r\nlf\"\r\n", {{"two\nlines", "cr\r\nlf"}}},
      {"\"\",z\n", {{"", "z"}}},
      {"a\rb,c\n", {{"a\rb", "c"}}},
      {"\rx\n", {{"\rx"}}},
      {"\"q\"\r\n", {{"q"}}},
      {"\"q\"", {{"q"}}},
  };
  // Blank lines, whether LF or CRLF, produce no record, and a final record needs no terminator. A
  // lone CR inside an unquoted field is data, not a line end.
  for (const Case& c : cases) EXPECT_EQ(ReadAll(c.content), c.records) << c.content;
}

// A quote inside an unquoted field, text after a closing quote, or an unclosed quote each gives
// one malformed record. In the unclosed case, the rest of the file goes into that one record.
TEST(CsvReaderTest, MalformedRecordIsSkippedAndReadingGoesOn) {
  struct Case {
    std::string content;
    std::vector<Record> records;
  } cases[] = {
      {"ab\"c,d\nok\n", {{"<malformed>"}, {"ok"}}},
      {"\"ab\"c,d\nok\n", {{"<malformed>"}, {"ok"}}},
      {"\"ab\"\rc\nok\n", {{"<malformed>"}, {"ok"}}},
      {"ok\n\"never closed\nx,y\n", {{"ok"}, {"<malformed>"}}},
  };
  for (const Case& c : cases) EXPECT_EQ(ReadAll(c.content), c.records) << c.content;
}

TEST(CsvReaderTest, FieldsLongerThanTheBufferAndTerminatorsAcrossItsEdge) {
  std::string long_field(20000, 'x');
  std::string quoted_field(9000, 'q');
  // Place a CRLF so that its CR ends one 8 KiB read and its LF starts the next.
  std::string pad(8190, 'p');
  std::string content = long_field + ",\"" + quoted_field + "\"\n";
  // 8190 p's plus the comma make 8191 bytes, so the CR is byte 8192, the last of the first read,
  // and the LF begins the second read. The record must still end there, with an empty second
  // field.
  std::string edge = pad + ",\r\nnext\n";
  EXPECT_THAT(ReadAll(content), ElementsAre(Record{long_field, quoted_field}));
  EXPECT_THAT(ReadAll(edge), ElementsAre(Record{pad, ""}, Record{"next"}));
}

TEST(CsvReaderTest, OpenFailureCarriesTheSystemError) {
  testing_support::ScratchDir dir;
  auto reader = CsvReader::open(dir.path() / "missing.csv");
  ASSERT_FALSE(reader.has_value());
  // The error compares equal to errc::no_such_file_or_directory, so open passes the system error
  // code through.
  EXPECT_EQ(reader.error(), std::errc::no_such_file_or_directory);
}

}  // namespace
}  // namespace sec
