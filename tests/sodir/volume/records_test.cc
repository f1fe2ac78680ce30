/*
 * Tests the code that builds volume table rows: sha256_hex, JSON string arrays, recoverable_cell,
 * reserve_volume_row and no_volume_row. The helpers subject and entry give every test the same
 * chronology date, basis, values and source record, so each test varies only ids, dates, flags and
 * labels. cell reads a cell by name, because a name's position in kVolumeColumns is its index in
 * the row.
 */
#include "sodir/volume/records.h"

#include <gtest/gtest.h>

#include <string>

#include "sodir/volume/digest.h"
#include "sodir/volume/json.h"

namespace sodir::volume {
namespace {

// The cell of `row` in the named column.
const std::string& cell(const VolumeRow& row, std::string_view column) {
  // A linear search; row.at throws instead of reading past a row shorter than the column list.
  for (size_t i = 0; i < kVolumeColumns.size(); ++i) {
    if (kVolumeColumns[i] == column) return row.at(i);
  }
  // An unknown name fails the test without stopping it and returns a static empty string, because
  // a reference to a local would dangle.
  ADD_FAILURE() << "no column " << column;
  static const std::string kNone;
  return kNone;
}

// The members in order are id, source discovery, optional field, chronology date and basis; the
// trailing nullopt leaves the last member unset until a test assigns it.
VolumeSubject subject(std::string id, std::string source, std::optional<std::string> field) {
  return VolumeSubject{std::move(id), std::move(source), std::move(field),
                       "1979-01-01",  "discovery_year",  std::nullopt};
}

ReserveEntry entry(std::string date) {
  ReserveEntry e;
  // There is one value per formatting case, shown in the expected row as "12.5", "3", "", "0.1"
  // and "-0".
  e.recoverable = {12.5, 3.0, std::nullopt, 0.1, -0.0};
  e.estimate_date = std::move(date);
  e.source_record_json = R"([{"a":"1"}])";
  e.source_record_identity = sha256_hex(e.source_record_json);
  e.resource_class = R"(["19A"])";
  e.source_duplicate_count = 2;
  return e;
}

TEST(VolumeDigestTest, Sha256OfStandardVectors) {
  EXPECT_EQ(sha256_hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(sha256_hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
}

TEST(VolumeJsonTest, StringsAreEscapedOnlyWhereRequired) {
  // The NUL bytes need the length constructor, because a plain literal would end at the first zero
  // byte.
  std::vector<std::string> items = {
      "plain", "a\"b\\c", "\b\t\n\f\r", std::string("\x00\x01\x1f", 3), "\x7f/ø€", ""};
  EXPECT_EQ(json_string_array(items), R"(["plain","a\"b\\c","\b\t\n\f\r","\u0000\u0001\u001f",")"
                                      "\x7f/ø€"
                                      R"(",""])");
  EXPECT_EQ(json_string_array({}), "[]");
}

TEST(VolumeRecordsTest, DiscoveryReserveRow) {
  VolumeSubject s = subject("20", "20", std::nullopt);
  s.raw_redirect_id = "20";
  VolumeRow row =
      reserve_volume_row(s, entry("2020-01-01"), false, "discovery_reserves", "discovery",
                         "latest_structured_discovery_reserves", "1979-01-01");
  ASSERT_EQ(row.size(), kBuiltCellCount);
  // The key "discovery:20:2020-01-01|20", digest from Python's hashlib.
  EXPECT_EQ(cell(row, "volume_id"),
            "discovery_reserves-"
            "79dc24a960441dbae8dec2ca934def43ba25989010198931bde5fe9f14452a3e");
  // The volume id is copied because it is checked above. Every other cell is pinned, including
  // generated false from the fourth argument and the key built from coverage, discovery id and
  // date.
  VolumeRow expected = {row[0],
                        "20",
                        "20",
                        "",
                        "false",
                        "true",
                        "discovery_reserves",
                        "discovery",
                        "latest_structured_discovery_reserves",
                        "2020-01-01",
                        R"(["19A"])",
                        "12.5",
                        "3",
                        "",
                        "0.1",
                        "-0",
                        "20",
                        sha256_hex(R"([{"a":"1"}])"),
                        R"([{"a":"1"}])",
                        "",
                        "",
                        "2",
                        "false",
                        "",
                        "",
                        "",
                        "",
                        "",
                        "",
                        "individual",
                        "discovery:20:2020-01-01",
                        R"(["20"])",
                        "1",
                        "1979-01-01",
                        "discovery_year"};
  EXPECT_EQ(row, expected);
}

// With field coverage the key takes the field id in place of the discovery id.
TEST(VolumeRecordsTest, FieldFallbackRowIdentity) {
  VolumeRow row = reserve_volume_row(subject("31", "30", "F"), entry("2019-12-31"), true,
                                     "field_reserves_fallback", "field",
                                     "earliest_field_discovery_by_discovery_year", "1979-01-01");
  EXPECT_EQ(cell(row, "volume_id"),
            "field_reserves_fallback-"
            "5e03ebf011a6bd6554cf5e36d56408c0f4ed23389183f60a4a1bc9a3316ff7ad");
  EXPECT_EQ(cell(row, "aggregation_key"), "field:F:2019-12-31");
  EXPECT_EQ(cell(row, "generated"), "true");
  EXPECT_EQ(cell(row, "fldNpdidField"), "F");
  EXPECT_EQ(cell(row, "source_discovery_id"), "30");

  // A missing field id leaves an empty middle segment in the key and an empty field cell.
  VolumeRow without_field =
      reserve_volume_row(subject("31", "30", std::nullopt), entry("2019-12-31"), true,
                         "field_reserves_fallback", "field", "b", "");
  EXPECT_EQ(cell(without_field, "aggregation_key"), "field::2019-12-31");
  EXPECT_EQ(cell(without_field, "volume_id"),
            "field_reserves_fallback-"
            "0c6e67338c18fefce31112c7f1363e09df6d3eb91e5e7c0f8ac2fdf9e14c93ce");
  EXPECT_EQ(cell(without_field, "fldNpdidField"), "");
}

// Only the subject id differs here (31 against 32), so the volume id depends on more than the
// aggregation key.
TEST(VolumeRecordsTest, OneIdentityForTwoDiscoveriesGivesTwoVolumeIds) {
  VolumeRow a = reserve_volume_row(subject("31", "30", "F"), entry("2019-12-31"), true,
                                   "field_reserves_fallback", "field", "b", "");
  VolumeRow b = reserve_volume_row(subject("32", "30", "F"), entry("2019-12-31"), true,
                                   "field_reserves_fallback", "field", "b", "");
  EXPECT_EQ(cell(a, "aggregation_key"), cell(b, "aggregation_key"));
  EXPECT_NE(cell(a, "volume_id"), cell(b, "volume_id"));
}

TEST(VolumeRecordsTest, NoVolumeRow) {
  VolumeSubject s = subject("12", "12", "F");
  s.raw_redirect_id = "99";
  VolumeRow row = no_volume_row(s, "later_field_discovery");
  ASSERT_EQ(row.size(), kBuiltCellCount);
  EXPECT_EQ(row[0], "no-volume-6b51d431df5d7f141cbececcf79edf3dd861c3b4069f0b11661a3eefacbba918");
  EXPECT_EQ(cell(row, "generated"), "false");
  EXPECT_EQ(cell(row, "usable"), "false");
  EXPECT_EQ(cell(row, "method"), "no_volume");
  EXPECT_EQ(cell(row, "coverage"), "none");
  EXPECT_EQ(cell(row, "basis"), "no_volume_assigned");
  // Cells 9 to 15 hold the estimate date, the resource class and the five recoverable values.
  for (size_t i = 9; i < 16; ++i) EXPECT_EQ(row[i], "") << kVolumeColumns[i];
  EXPECT_EQ(cell(row, "raw_redirect_id"), "99");
  EXPECT_EQ(cell(row, "source_record_identity"), "");
  EXPECT_EQ(cell(row, "source_record_json"), "");
  EXPECT_EQ(cell(row, "source_duplicate_count"), "0");
  EXPECT_EQ(cell(row, "unresolved_reason"), "later_field_discovery");
  EXPECT_EQ(cell(row, "aggregation_key"), "discovery:12");
  EXPECT_EQ(cell(row, "chronology_date"), "1979-01-01");

  VolumeSubject undated = subject("7", "7", std::nullopt);
  // An absent chronology date becomes an empty cell, and the basis passes through unchanged.
  undated.chronology_date.reset();
  undated.chronology_basis = "discovery_id";
  VolumeRow plain = no_volume_row(undated, "no_structured_volume");
  EXPECT_EQ(cell(plain, "chronology_date"), "");
  EXPECT_EQ(cell(plain, "chronology_basis"), "discovery_id");
  EXPECT_EQ(cell(plain, "raw_redirect_id"), "");
}

TEST(VolumeRecordsTest, CoveredIdsEscapeTheDiscoveryId) {
  VolumeRow row = no_volume_row(subject("a\"b", "a\"b", std::nullopt), "no_structured_volume");
  EXPECT_EQ(cell(row, "covered_discovery_ids"), R"(["a\"b"])");
  EXPECT_EQ(cell(row, "volume_id"),
            "no-volume-39a012772dd5c3accbc56923093422896d41ac882e3cd66914bc584c7aac966f");
}

TEST(VolumeRecordsTest, RecoverableCellFormat) {
  // Whole numbers drop ".0", 1e21 is written out in digits, negative zero keeps its sign, and an
  // absent value gives an empty cell.
  EXPECT_EQ(recoverable_cell(12.5), "12.5");
  EXPECT_EQ(recoverable_cell(3.0), "3");
  EXPECT_EQ(recoverable_cell(0.1), "0.1");
  EXPECT_EQ(recoverable_cell(1e21), "1000000000000000000000");
  EXPECT_EQ(recoverable_cell(-0.0), "-0");
  EXPECT_EQ(recoverable_cell(std::nullopt), "");
}

}  // namespace
}  // namespace sodir::volume
