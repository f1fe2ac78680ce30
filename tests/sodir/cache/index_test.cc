/*
 * Tests SodirIndex, the JSON file sodir_index.json kept in a cache directory, and DatasetEntry,
 * one record in its datasets map. load gives a default index when no regular file is at that path,
 * and otherwise decodes the file with errors that carry line and column. save writes two-space
 * indented text with dataset names sorted and members in a fixed order. A failed save must leave
 * the old file as it was, with no temporary files. GoldenIndex and GoldenText are the same index
 * as a value and as the exact bytes save must produce.
 */
#include "sodir/cache/index.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "support/file_size_limit.h"
#include "support/scratch_dir.h"

namespace sodir::cache {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::StartsWith;
using testing_support::ReadFile;
using testing_support::ScratchDir;
using testing_support::TempFilesIn;
using testing_support::WithFileSizeLimit;
using testing_support::WriteFile;

constexpr char kEndpoint[] = "https://factmaps.sodir.no/api/rest/services/DataService";
constexpr char kBase[] =
    "https://factmaps.sodir.no/api/rest/services/DataService/Data/FeatureServer";

// An index with one fetched and one user-supplied dataset, and its file.
SodirIndex GoldenIndex() {
  SodirIndex index = SodirIndex::make_default();
  // Fractional seconds of any length are kept verbatim, as GoldenText shows.
  index.last_full_check_iso = "2024-05-01T12:00:00.5+00:00";
  // Arguments are kind, layer id, base URL, name, row count, duration and timestamp. The name
  // yields csv_path csv/wellbore.csv, and the timestamp fills both fetched_at_iso and
  // count_checked_at_iso.
  index.datasets["wellbore"] = DatasetEntry::fetched("layer", 5000, kBase, "wellbore", 2500, 3.0,
                                                     "2024-05-01T12:00:00.123+00:00");
  // A user-supplied entry is written with kind user_supplied and without layer_id, base_url or
  // fetch_duration_secs.
  index.datasets["my_table"] =
      DatasetEntry::user_supplied("my_table", 3, "2024-05-01T12:00:01+00:00");
  return index;
}

std::string GoldenText() {
  return std::string(R"({
  "schema_version": 1,
  "endpoint": ")") +
         kEndpoint + R"(",
  "last_full_check_iso": "2024-05-01T12:00:00.5+00:00",
  "datasets": {
    "my_table": {
      "kind": "user_supplied",
      "csv_path": "csv/my_table.csv",
      "row_count": 3,
      "fetched_at_iso": "2024-05-01T12:00:01+00:00",
      "count_checked_at_iso": "2024-05-01T12:00:01+00:00"
    },
    "wellbore": {
      "kind": "layer",
      "layer_id": 5000,
      "base_url": ")" +
         kBase + R"(",
      "csv_path": "csv/wellbore.csv",
      "row_count": 2500,
      "fetched_at_iso": "2024-05-01T12:00:00.123+00:00",
      "count_checked_at_iso": "2024-05-01T12:00:00.123+00:00",
      "fetch_duration_secs": 3.0
    }
  }
})";
}

// Writes text as the index file and loads it back, for the decode tests.
SodirResult<SodirIndex> LoadText(const ScratchDir& dir, std::string_view text) {
  WriteFile(dir.path() / "sodir_index.json", text);
  return SodirIndex::load(dir.path());
}

TEST(SodirIndexTest, NoFileGivesTheDefaultIndex) {
  ScratchDir dir;
  auto index = SodirIndex::load(dir.path());
  ASSERT_TRUE(index.has_value());
  EXPECT_EQ(index->schema_version, 1u);
  EXPECT_EQ(index->endpoint, kEndpoint);
  EXPECT_EQ(index->last_full_check_iso, std::nullopt);
  EXPECT_TRUE(index->datasets.empty());
  // Saving the default shows that an unset last_full_check_iso is written as null and an empty
  // datasets map as {}.
  ASSERT_TRUE(SodirIndex::save(dir.path(), *index).has_value());
  EXPECT_EQ(ReadFile(dir.path() / "sodir_index.json"),
            std::string("{\n  \"schema_version\": 1,\n  \"endpoint\": \"") + kEndpoint +
                "\",\n  \"last_full_check_iso\": null,\n  \"datasets\": {}\n}");

  // A directory in place of the file also yields the default index, with its endpoint built from
  // the given root plus /api/rest/services/DataService.
  fs::remove(dir.path() / "sodir_index.json");
  fs::create_directory(dir.path() / "sodir_index.json");
  auto from_directory = SodirIndex::load(dir.path(), "http://127.0.0.1:9");
  ASSERT_TRUE(from_directory.has_value());
  EXPECT_EQ(from_directory->endpoint, "http://127.0.0.1:9/api/rest/services/DataService");
}

TEST(SodirIndexTest, GoldenFileAndRoundTrip) {
  ScratchDir dir;
  ASSERT_TRUE(SodirIndex::save(dir.path(), GoldenIndex()).has_value());
  std::string text = ReadFile(dir.path() / "sodir_index.json");
  EXPECT_EQ(text, GoldenText());
  // After a successful save no temporary file is left beside the index.
  EXPECT_TRUE(TempFilesIn(dir.path()).empty());

  auto loaded = SodirIndex::load(dir.path());
  ASSERT_TRUE(loaded.has_value()) << message(loaded.error());
  // Loading and saving again reproduces the same bytes, so this index survives a round trip
  // unchanged.
  EXPECT_EQ(*loaded, GoldenIndex());
  ASSERT_TRUE(SodirIndex::save(dir.path(), *loaded).has_value());
  EXPECT_EQ(ReadFile(dir.path() / "sodir_index.json"), text);
}

TEST(SodirIndexTest, ReadsAnyMemberOrderUnknownKeysNullsAndArrays) {
  ScratchDir dir;
  // Members may come in any order, unknown keys such as future and note are skipped, and null
  // counts as absent. An entry may be an array of its fields in written order. Unlike a top-level
  // member, a repeated dataset name is accepted, and the second b replaces the first.
  auto index = LoadText(dir, R"( {"future": [1, {"x": 2}], "datasets": {
      "b": {"row_count": 4, "csv_path": "csv/b.csv", "kind": "layer", "layer_id": null,
            "base_url": null, "fetch_duration_secs": null, "fetched_at_iso": "t1",
            "count_checked_at_iso": "t2", "note": "x"},
      "a": ["table", 7, "u", "csv/a.csv", 1, "t3", "t4", 0.5],
      "b": {"kind": "table", "csv_path": "csv/b.csv", "row_count": 18446744073709551615,
            "fetched_at_iso": "t5", "count_checked_at_iso": "t6"}},
    "endpoint": "e", "schema_version": 7}
)");
  ASSERT_TRUE(index.has_value()) << message(index.error());
  EXPECT_EQ(index->schema_version, 7u);
  EXPECT_EQ(index->endpoint, "e");
  EXPECT_EQ(index->last_full_check_iso, std::nullopt);
  ASSERT_EQ(index->datasets.size(), 2u);
  const DatasetEntry& a = index->datasets.at("a");
  EXPECT_EQ(a.kind, "table");
  EXPECT_EQ(a.layer_id, 7u);
  EXPECT_EQ(a.base_url, "u");
  EXPECT_EQ(a.fetch_duration_secs, 0.5);
  const DatasetEntry& b = index->datasets.at("b");
  // row_count takes the full unsigned 64-bit range.
  EXPECT_EQ(b.row_count, std::numeric_limits<uint64_t>::max());
  EXPECT_EQ(b.fetched_at_iso, "t5");
  EXPECT_EQ(b.layer_id, std::nullopt);
  EXPECT_EQ(b.fetch_duration_secs, std::nullopt);

  ASSERT_TRUE(SodirIndex::save(dir.path(), *index).has_value());
  std::string text = ReadFile(dir.path() / "sodir_index.json");
  // Unknown keys are not kept, so saving drops them.
  EXPECT_THAT(text, Not(HasSubstr("future")));
  // The surviving b is the later table entry, written with kind first and csv_path next.
  EXPECT_THAT(text, HasSubstr("\"b\": {\n      \"kind\": \"table\",\n      \"csv_path\""));

  // A top-level array fills schema_version, endpoint, last_full_check_iso and datasets by
  // position.
  auto array_index = LoadText(dir, R"([1, "e", "2024-01-01T00:00:00+00:00", {}])");
  ASSERT_TRUE(array_index.has_value()) << message(array_index.error());
  EXPECT_EQ(array_index->last_full_check_iso, "2024-01-01T00:00:00+00:00");
}

TEST(SodirIndexTest, DecodeErrorsNameWhatAndWhere) {
  ScratchDir dir;
  std::string entry = R"({"kind": "layer", "csv_path": "c", "fetched_at_iso": "t",
 "count_checked_at_iso": "t"})";
  struct Case {
    std::string text;
    std::string message;
  } cases[] = {
      {R"({"schema_version": 1, "endpoint": "e", "datasets": {"x": )" + entry + "}}",
       "missing field `row_count` at line 2 column 29"},
      {R"({"schema_version": 1, "datasets": {}})", "missing field `endpoint` at line 1 column 37"},
      {R"({"schema_version": 1, "endpoint": "e", "endpoint": "f", "datasets": {}})",
       "duplicate field `endpoint` at line 1 column 49"},
      {R"({"schema_version": -1, "endpoint": "e", "datasets": {}})",
       "invalid value: integer `-1`, expected u32 at line 1 column 21"},
      {R"({"schema_version": 4294967296, "endpoint": "e", "datasets": {}})",
       "invalid value: integer `4294967296`, expected u32 at line 1 column 29"},
      {R"({"schema_version": 1, "endpoint": 5, "datasets": {}})",
       "invalid type: integer `5`, expected a string at line 1 column 35"},
      {R"({"schema_version": 1, "endpoint": "e", "datasets": {}} x)",
       "trailing characters at line 1 column 56"},
      {"{\"schema_version\": 1,\n \"endpoint\": \"e\",\n \"datas",
       "EOF while parsing a string at line 3 column 7"},
      {"", "EOF while parsing a value at line 1 column 0"},
      {"\xEF\xBB\xBF{}", "expected value at line 1 column 1"},
  };
  for (const Case& c : cases) {
    auto index = LoadText(dir, c.text);
    ASSERT_FALSE(index.has_value()) << c.text;
    EXPECT_EQ(index.error().kind, SodirErrorKind::Decode) << c.text;
    // Every case is of kind Decode, with the file name placed before the decoder's message.
    EXPECT_EQ(message(index.error()), "decode error: sodir_index.json: " + c.message);
  }
}

TEST(SodirIndexTest, UnreadableOrNotUtf8IsAnIoError) {
  ScratchDir dir;
  // A byte that is not valid UTF-8 is reported as an io error without a position, not as a decode
  // error.
  auto index = LoadText(dir, "{\"endpoint\": \"\xFF\"}");
  ASSERT_FALSE(index.has_value());
  EXPECT_EQ(message(index.error()), "io error: stream did not contain valid UTF-8");
}

TEST(SodirIndexTest, WritesTextsNumbersAndNamesAsSpecified) {
  ScratchDir dir;
  SodirIndex index = SodirIndex::make_default();
  index.endpoint = "q\"b\\s\b\f\n\r\t\x01\x1F \xC3\xB8/";
  // Durations print in shortest form, with 1e-7 in exponent form and NaN as null. Names sort by
  // byte value, so upper-case Alpha comes before nan, tiny and zeta.
  for (auto [name, secs] : std::initializer_list<std::pair<const char*, double>>{
           {"zeta", 0.5}, {"Alpha", 12.34}, {"tiny", 1e-7}, {"nan", std::nan("")}}) {
    DatasetEntry entry = DatasetEntry::user_supplied(name, 0, "t");
    entry.fetch_duration_secs = secs;
    index.datasets[name] = entry;
  }
  ASSERT_TRUE(SodirIndex::save(dir.path(), index).has_value());
  std::string text = ReadFile(dir.path() / "sodir_index.json");
  EXPECT_THAT(text, HasSubstr(R"("endpoint": "q\"b\\s\b\f\n\r\t\u0001\u001f )"
                              "\xC3\xB8/\""));
  EXPECT_THAT(text, HasSubstr("\"fetch_duration_secs\": 0.5\n"));
  EXPECT_THAT(text, HasSubstr("\"fetch_duration_secs\": 12.34\n"));
  EXPECT_THAT(text, HasSubstr("\"fetch_duration_secs\": 1e-7\n"));
  EXPECT_THAT(text, HasSubstr("\"fetch_duration_secs\": null\n"));
  EXPECT_LT(text.find("\"Alpha\""), text.find("\"nan\""));
  EXPECT_LT(text.find("\"nan\""), text.find("\"tiny\""));
  EXPECT_LT(text.find("\"tiny\""), text.find("\"zeta\""));
}

TEST(SodirIndexTest, FailedSaveKeepsTheOldIndex) {
  ScratchDir dir;
  ASSERT_TRUE(SodirIndex::save(dir.path(), GoldenIndex()).has_value());
  // With writes capped at 16 bytes the save fails partway; afterwards the old file must still hold
  // the golden text and no temporary file may remain.
  WithFileSizeLimit(16, [&] {
    auto saved = SodirIndex::save(dir.path(), SodirIndex::make_default());
    ASSERT_FALSE(saved.has_value());
    EXPECT_EQ(saved.error().kind, SodirErrorKind::Io);
    // The Io error text names the operation, the target path and the system's error string.
    EXPECT_EQ(saved.error().text,
              "write " + (dir.path() / "sodir_index.json").string() + ": File too large");
  });
  EXPECT_EQ(ReadFile(dir.path() / "sodir_index.json"), GoldenText());
  EXPECT_TRUE(TempFilesIn(dir.path()).empty());

  SodirIndex bad = SodirIndex::make_default();
  // An endpoint that is not valid UTF-8 cannot be serialized: save reports a Decode error and the
  // existing file keeps the golden text.
  bad.endpoint = "\xFF";
  auto saved = SodirIndex::save(dir.path(), bad);
  ASSERT_FALSE(saved.has_value());
  EXPECT_EQ(saved.error().kind, SodirErrorKind::Decode);
  EXPECT_THAT(message(saved.error()), StartsWith("decode error: serialize index: "));
  EXPECT_EQ(ReadFile(dir.path() / "sodir_index.json"), GoldenText());
}

TEST(DatasetEntryTest, FetchedDurationIsRoundedToHundredths) {
  struct Case {
    double secs;
    double kept;
  } cases[] = {{1.234, 1.23}, {0.125, 0.13}, {2.0, 2.0}, {0.004, 0.0}, {59.999, 60.0}};
  for (const Case& c : cases) {
    DatasetEntry entry = DatasetEntry::fetched("table", 1, "b", "n", 0, c.secs, "t");
    EXPECT_EQ(entry.fetch_duration_secs, c.kept) << c.secs;
    EXPECT_EQ(entry.csv_path, "csv/n.csv");
    EXPECT_EQ(entry.count_checked_at_iso, "t");
  }
}

}  // namespace
}  // namespace sodir::cache
