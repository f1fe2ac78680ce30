/*
 * Tests RecordReader, which streams a CSV file through a buffer of chosen starting size. Headers
 * come first, then next() fills one record of field views at a time and returns false at the end.
 * The tests check that any buffer size yields the same records and that invalid UTF-8 is judged
 * per field. They also cover open and read errors, and how SodirTable::read pads short rows while
 * read_records keeps them as read.
 */
#include "sodir/record_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sodir/table.h"
#include "support/scratch_dir.h"

namespace sodir {
namespace {

namespace fs = std::filesystem;
using testing_support::ScratchDir;
using testing_support::WriteFile;

using Records = std::vector<std::vector<std::string>>;

// Every record of the file, the header first, read through a buffer that
// starts at `buffer_size` bytes; or the error's message.
std::string ReadAll(const fs::path& path, size_t buffer_size, Records& records) {
  records.clear();
  auto reader = RecordReader::open(path, buffer_size);
  if (!reader) return message(reader.error());
  // The header record is available right after open, before any call to next.
  records.emplace_back(reader->headers());
  std::vector<std::string_view> fields;
  for (;;) {
    // The result is an error, false at end of file, or true with fields filled.
    auto more = reader->next(fields);
    if (!more) return message(more.error());
    if (!*more) return "";
    // The views are turned into owned strings at once, before the next call refills fields.
    records.emplace_back(fields.begin(), fields.end());
  }
}

// Texts whose records end, quote or break lines at every kind of place a
// buffer boundary may fall.
const char* const kTexts[] = {
    "",
    "\n\r\n\r",
    "\xEF\xBB\xBF",
    "\xEF\xBB\xBF"
    "name,x\nv,w\n",
    "a,b\r\n1,2\r\n",
    "a,b\r1,2\r",
    "a,b\n1,2",
    "a,a,\n",
    "a\n\n\r\n1\n\n2\n",
    "a,b,c\n1,2\n1,2,3,4\n",
    "a\n\"say \"\"hi\"\", ok\"\n",
    "a\n\"ab\"cd\n\"ab\"c\"d,e\nx\"y\"\n",
    "a\n\"two\nlines\",\"cr\r\nlf\"\n\"cr\rx\"\r\n",
    "a\n\"\"\n\"\"\"\"\n\"\"\"\n",
    "a\n\"open to the end\n",
    "a,b\n  x , y \n\xC3\xA6\xC3\xB8,\"\xE2\x82\xAC\"\n",
    "h\n\"a\"\"\"\"b\",\"\"\"\"\n",
};

TEST(RecordReaderTest, AnyBufferSizeGivesTheSameRecords) {
  ScratchDir dir;
  fs::path path = dir.path() / "t.csv";
  for (const char* text : kTexts) {
    WriteFile(path, text);
    Records whole;
    // A 1 MiB buffer holds any of these texts whole, so its records serve as the reference. Sizes
    // 1 to 9 put boundaries inside the BOM, CRLF pairs, doubled quotes and multibyte characters.
    ASSERT_EQ(ReadAll(path, 1 << 20, whole), "") << text;
    for (size_t size = 1; size <= 9; ++size) {
      Records pieces;
      EXPECT_EQ(ReadAll(path, size, pieces), "") << text;
      EXPECT_EQ(pieces, whole) << text << " buffer " << size;
    }
  }
  WriteFile(path, "a\n\"ab\"cd\n\"x\"\"y\",z\r\n\"lf\ninside\"\n");
  Records records;
  ASSERT_EQ(ReadAll(path, 3, records), "");
  // Text after a closing quote is appended, so "ab"cd gives abcd. A doubled quote inside quotes
  // gives one quote, and a line feed inside quotes stays in the field.
  EXPECT_EQ(records, (Records{{"a"}, {"abcd"}, {"x\"y", "z"}, {"lf\ninside"}}));
}

TEST(RecordReaderTest, InvalidUtf8IsReportedAtTheSameRecordAnyBufferSize) {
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
      {"a\r\n\"1\r\n2\r3\",\"\xC3\"\"\xA9\"\n",
       "row {}: CSV parse error: record 1 (line 2, field: 1, byte: 3): invalid utf-8: "
       "invalid UTF-8 in field 1 near byte index 0"},
  };
  for (const Case& c : cases) {
    WriteFile(path, c.content);
    std::string expected = "csv error: " + c.text;
    // Each message includes the file path where the template has {}.
    expected.replace(expected.find("{}"), 2, path.string());
    for (size_t size : {1, 2, 5, 4096}) {
      Records records;
      EXPECT_EQ(ReadAll(path, size, records), expected) << c.content << " buffer " << size;
    }
  }
  // A quote splits an invalid-looking sequence into bytes that join into a
  // valid field: the field decides, not the raw record.
  WriteFile(path, "a\n\"\xC3\"\xA9\n");
  Records records;
  ASSERT_EQ(ReadAll(path, 2, records), "");
  EXPECT_EQ(records, (Records{{"a"}, {"\xC3\xA9"}}));
}

TEST(RecordReaderTest, ReadFailuresAndMissingFiles) {
  ScratchDir dir;
  Records records;
  // Opening a directory succeeds, but reading its header fails with the system's message. A
  // missing file fails earlier, at open.
  EXPECT_EQ(ReadAll(dir.path(), 16, records),
            "csv error: headers " + dir.path().string() + ": Is a directory");
  fs::path absent = dir.path() / "absent.csv";
  EXPECT_EQ(ReadAll(absent, 16, records),
            "csv error: open " + absent.string() + ": No such file or directory");
}

TEST(RecordReaderTest, TableReadPadsWhatTheReaderGives) {
  ScratchDir dir;
  fs::path path = dir.path() / "t.csv";
  WriteFile(path, "a,b,c\n1\n1,2,3,4\n");
  auto table = SodirTable::read(path);
  ASSERT_TRUE(table) << message(table.error());
  // read pads the short row to the three headers with empty strings and leaves the long row as it
  // is.
  EXPECT_EQ(table->rows, (std::vector<CsvRow>{{"1", "", ""}, {"1", "2", "3", "4"}}));
  auto records = SodirTable::read_records(path);
  ASSERT_TRUE(records);
  EXPECT_EQ(records->rows, (std::vector<CsvRow>{{"1"}, {"1", "2", "3", "4"}}));
}

}  // namespace
}  // namespace sodir
