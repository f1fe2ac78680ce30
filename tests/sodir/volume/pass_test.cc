/*
 * Tests derive_discovery_volumes end to end. It reads discovery, reserves and wellbore CSV files
 * from a cache directory, writes one volume row per discovery to kOutput and returns counts by
 * method. write_cache lays out a cache covering each case, and read_volume_file parses the output
 * back into cells keyed by discovery id and column. volume_id rebuilds the expected id as the
 * method, a dash and the SHA-256 hex of a key. Further tests cover broken reporting chains,
 * discovery-only and header-only input, and that an unreadable discovery path or a failed read
 * leaves an older output in place.
 */
#include "sodir/volume/pass.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "sodir/table.h"
#include "sodir/volume/digest.h"
#include "sodir/volume/records.h"
#include "support/scratch_dir.h"

namespace sodir::volume {
namespace {

using testing_support::ReadFile;
using testing_support::ScratchDir;
using testing_support::TempFilesIn;
using testing_support::WriteFile;

constexpr const char* kOutput = "_derived_discovery_volume.csv";

// The volume file read back: discovery id to its cells by column name, and
// the discovery ids in file order.
struct VolumeFile {
  // Discovery ids as they appear in the file, used to check the pass's ordering.
  std::vector<std::string> order;
  // Keyed by cell 1, the dscNpdidDiscovery column. A repeated id would overwrite its earlier row
  // here but appear twice in order.
  std::map<std::string, std::map<std::string, std::string>> rows;

  // std::map::at throws for an unknown id or column, so a missing row fails the test rather than
  // reading as empty.
  const std::string& at(const std::string& id, const std::string& column) const {
    return rows.at(id).at(column);
  }
};

// Checks the header and every record's width while reading. On a read failure it returns an empty
// file, so later at() calls fail.
VolumeFile read_volume_file(const std::filesystem::path& path) {
  auto table = SodirTable::read(path);
  EXPECT_TRUE(table) << message(table.error());
  VolumeFile file;
  if (!table) return file;
  EXPECT_EQ(table->headers, std::vector<std::string>(kVolumeColumns.begin(), kVolumeColumns.end()));
  for (const CsvRow& cells : table->rows) {
    EXPECT_EQ(cells.size(), kVolumeColumnCount);
    auto& row = file.rows[cells.at(1)];
    // Both bounds apply, so a record of the wrong width, already flagged above, cannot index past
    // kVolumeColumns.
    for (size_t i = 0; i < cells.size() && i < kVolumeColumnCount; ++i) {
      row[std::string(kVolumeColumns[i])] = cells[i];
    }
    file.order.push_back(cells.at(1));
  }
  return file;
}

std::string volume_id(std::string_view method, std::string_view key) {
  return std::string(method) + "-" + sha256_hex(key);
}

// Only the columns the pass reads are present. An empty cell in the rows below means a blank
// value.
constexpr const char* kDiscoveryHeader =
    "dscNpdidDiscovery,dscName,dscNpdidResInclInDisc,fldNpdidField,dscDateFromInclInField,"
    "wlbNpdidWellbore,dscDiscoveryYear\n";
constexpr const char* kReservesHeader =
    "dscNpdidDiscovery,dscReservesRC,dscRecoverableOil,dscRecoverableGas,dscRecoverableNGL,"
    "dscRecoverableCondensate,dscRecoverableOe,dscDateOffResEstDisplay\n";
constexpr const char* kFieldHeader =
    "fldNpdidField,fldRecoverableOil,fldRecoverableGas,fldRecoverableNGL,"
    "fldRecoverableCondensate,fldRecoverableOE,fldDateOffResEstDisplay\n";

// The cases of the pass in one cache.
void write_cache(const std::filesystem::path& dir) {
  // Field F holds 11 and 12, dated by their own inclusion dates. 21 reports in 20, 31 in 30 and 41
  // in 40. 9 and 10 share field H and the year 1985. 50 and 51 share field L, and only 51 names a
  // designated wellbore.
  WriteFile(dir / "discovery.csv", std::string(kDiscoveryHeader) +
                                       "11,ELEVEN,11,F,1980-01-01,,\n"
                                       "12,TWELVE,12,F,1975-06-01,,\n"
                                       "20,TWENTY,,,,,1990\n"
                                       "21,TWENTY-ONE,20,,,,1991\n"
                                       "30,THIRTY,,,,,\n"
                                       "31,THIRTY-ONE,30,G,,,1970\n"
                                       "40,FORTY,,,,,\n"
                                       "41,FORTY-ONE,40,,,,\n"
                                       "10,TEN,,H,,,1985\n"
                                       "9,NINE,,H,,,1985\n"
                                       "50,FIFTY,,L,,,\n"
                                       "51,FIFTY-ONE,,L,,W51,\n");
  // 12 has two rows on its latest date, of classes 19A and 7F, plus an older 1999 row. 41 repeats
  // one row. 77 is not in discovery.csv.
  WriteFile(dir / "discovery_reserves.csv", std::string(kReservesHeader) +
                                                "11,19A,5,,,,6,2001-12-31\n"
                                                "12,19A,7,1,,,8,2002-12-31\n"
                                                "12,7F,0.5,,,,0.5,2002-12-31\n"
                                                "12,19A,70,,,,80,1999-12-31\n"
                                                "20,19A,3,,,,3,2010-12-31\n"
                                                "41,19A,2.5,,,,2.5,2011-12-31\n"
                                                "41,19A,2.5,,,,2.5,2011-12-31\n"
                                                "77,19A,1,,,,1,2011-12-31\n");
  // G has two estimates, and the 2019-12-31 one is expected for 31.
  WriteFile(dir / "field_reserves.csv", std::string(kFieldHeader) +
                                            "G,100,200,,,300,2019-12-31\n"
                                            "G,90,,,,90,2018-12-31\n"
                                            "H,12.5,,,,12.5,2019-12-31\n"
                                            "L,1,,,,1,2019-12-31\n");
  // The millisecond cell becomes 2021-01-01 for 51's chronology.
  WriteFile(dir / "wellbore.csv",
            "wlbNpdidWellbore,wlbCompletionDate\n"
            "W51,1609459200000\n");
}

TEST(VolumePassTest, OneRowPerDiscoveryByItsCase) {
  ScratchDir scratch;
  write_cache(scratch.path());
  auto counts = derive_discovery_volumes(scratch.path());
  ASSERT_TRUE(counts) << message(counts.error());
  // 12 is the earliest of F by inclusion date, 1975 against 11's 1980. 20 has reserves of its own,
  // and 40 takes those reported for 41. 31, 9 and 51 fall back to their field. The other six, 10,
  // 11, 21, 30, 41 and 50, are null rows.
  EXPECT_EQ(counts->discovery, 3u);       // 12, 20, 40
  EXPECT_EQ(counts->field_fallback, 3u);  // 31, 9, 51
  EXPECT_EQ(counts->null, 6u);
  EXPECT_TRUE(TempFilesIn(scratch.path()).empty());

  VolumeFile file = read_volume_file(scratch.path() / kOutput);
  // Numeric order, so 9 precedes 10 even though 10 comes first in the file.
  EXPECT_EQ(file.order, (std::vector<std::string>{"9", "10", "11", "12", "20", "21", "30", "31",
                                                  "40", "41", "50", "51"}));

  // Field F: 12 is dated earlier than 11.
  EXPECT_EQ(file.at("12", "method"), "discovery_reserves");
  EXPECT_EQ(file.at("12", "volume_id"),
            volume_id("discovery_reserves", "discovery:12:2002-12-31|12"));
  EXPECT_EQ(file.at("12", "aggregation_key"), "discovery:12:2002-12-31");
  // Both classes on the latest date are summed: oil 7 + 0.5 = 7.5 and oe 8 + 0.5 = 8.5. The 1999
  // row is left out.
  EXPECT_EQ(file.at("12", "resource_class"), R"(["19A","7F"])");
  EXPECT_EQ(file.at("12", "recoverable_oil"), "7.5");
  EXPECT_EQ(file.at("12", "recoverable_gas"), "1");
  // No summed row has an NGL value, so the cell stays empty rather than 0.
  EXPECT_EQ(file.at("12", "recoverable_ngl"), "");
  EXPECT_EQ(file.at("12", "recoverable_oe"), "8.5");
  EXPECT_EQ(file.at("12", "generated"), "false");
  EXPECT_EQ(file.at("12", "usable"), "true");
  EXPECT_EQ(file.at("12", "basis"), "latest_structured_discovery_reserves");
  EXPECT_EQ(file.at("12", "chronology_basis"), "discovery_field_inclusion");
  EXPECT_EQ(file.at("12", "latest_estimate_date"), "2002-12-31");
  // 11 gets no volume because 12 is the earlier discovery of F. Its latest_* columns still show
  // its own reserve row.
  EXPECT_EQ(file.at("11", "unresolved_reason"), "later_field_discovery");
  EXPECT_EQ(file.at("11", "method"), "no_volume");
  EXPECT_EQ(file.at("11", "latest_estimate_date"), "2001-12-31");  // its own reserves
  EXPECT_EQ(file.at("11", "latest_resource_class"), R"(["19A"])");
  EXPECT_EQ(file.at("11", "latest_recoverable_oil"), "5");
  EXPECT_EQ(file.at("11", "latest_recoverable_gas"), "");
  EXPECT_EQ(file.at("11", "latest_recoverable_oe"), "6");

  // 21 is reported in 20.
  EXPECT_EQ(file.at("20", "method"), "discovery_reserves");
  // 21 resolves to 20, so it carries 20 as source and raw redirect and gets no volume of its own.
  EXPECT_EQ(file.at("21", "unresolved_reason"), "included_in_reporting_discovery");
  EXPECT_EQ(file.at("21", "source_discovery_id"), "20");
  EXPECT_EQ(file.at("21", "raw_redirect_id"), "20");

  // 31, reported in 30 and the earliest of field G: the field's reserves.
  EXPECT_EQ(file.at("31", "method"), "field_reserves_fallback");
  EXPECT_EQ(file.at("31", "generated"), "true");
  EXPECT_EQ(file.at("31", "coverage"), "field");
  EXPECT_EQ(file.at("31", "basis"), "earliest_field_discovery_by_discovery_year");
  EXPECT_EQ(file.at("31", "volume_id"),
            volume_id("field_reserves_fallback", "field:G:2019-12-31|31"));
  EXPECT_EQ(file.at("31", "recoverable_oil"), "100");
  EXPECT_EQ(file.at("31", "resource_class"), "[]");
  EXPECT_EQ(file.at("31", "chronology_date"), "1970-01-01");
  EXPECT_EQ(file.at("30", "unresolved_reason"), "no_structured_volume");

  // 40 gets the reserves reported for 41; the repeated row counts once.
  EXPECT_EQ(file.at("40", "method"), "discovery_reserves");
  // The two identical rows of 41 give 2.5, not 5. 40 has no reserve rows of its own, so its
  // latest_estimate_date stays empty.
  EXPECT_EQ(file.at("40", "recoverable_oil"), "2.5");
  EXPECT_EQ(file.at("40", "source_duplicate_count"), "1");
  EXPECT_EQ(file.at("40", "latest_estimate_date"), "");
  EXPECT_EQ(file.at("41", "unresolved_reason"), "included_in_reporting_discovery");
  EXPECT_EQ(file.at("41", "latest_recoverable_oil"), "2.5");

  // 9 and 10 share field H and a date: 9 is the earlier by id.
  EXPECT_EQ(file.at("9", "method"), "field_reserves_fallback");
  EXPECT_EQ(file.at("9", "recoverable_oil"), "12.5");
  EXPECT_EQ(file.at("10", "unresolved_reason"), "later_field_discovery");

  // 50 has no date, 51 its designated wellbore's completion (2021-01-01).
  EXPECT_EQ(file.at("51", "method"), "field_reserves_fallback");
  // 51 is dated by its wellbore and 50 is undated, so 51 wins field L despite the higher id.
  EXPECT_EQ(file.at("51", "basis"), "earliest_field_discovery_by_designated_well_completion");
  EXPECT_EQ(file.at("51", "chronology_date"), "2021-01-01");
  EXPECT_EQ(file.at("50", "unresolved_reason"), "later_field_discovery");
  EXPECT_EQ(file.at("50", "chronology_basis"), "discovery_id");

  // 77 has reserves but is no discovery of discovery.csv.
  EXPECT_FALSE(file.rows.contains("77"));
}

TEST(VolumePassTest, BrokenReportingChains) {
  ScratchDir scratch;
  WriteFile(scratch.path() / "discovery.csv", std::string(kDiscoveryHeader) +
                                                  "4,FOUR,99,K,,,1980\n"
                                                  "5,FIVE,6,,,,1981\n"
                                                  "6,SIX,5,K2,,,1982\n");
  WriteFile(scratch.path() / "discovery_reserves.csv", std::string(kReservesHeader) +
                                                           "4,19A,1,,,,1,2000-12-31\n"
                                                           "5,19A,2,,,,2,2000-12-31\n"
                                                           "6,19A,3,,,,3,2000-12-31\n");
  WriteFile(scratch.path() / "field_reserves.csv",
            std::string(kFieldHeader) + "K,40,,,,40,2019-12-31\n");
  auto counts = derive_discovery_volumes(scratch.path());
  ASSERT_TRUE(counts) << message(counts.error());
  // None of the three resolves a reporting chain, so none uses discovery reserves. Only 4 gets a
  // volume, through field K; 6's field K2 has no reserves and 5 has no field.
  EXPECT_EQ(counts->discovery, 0u);
  EXPECT_EQ(counts->field_fallback, 1u);
  EXPECT_EQ(counts->null, 2u);

  VolumeFile file = read_volume_file(scratch.path() / kOutput);
  // 4 names a missing discovery: its own source, yet its reserves join no group.
  EXPECT_EQ(file.at("4", "source_discovery_id"), "4");
  EXPECT_EQ(file.at("4", "raw_redirect_id"), "99");
  EXPECT_EQ(file.at("4", "method"), "field_reserves_fallback");
  EXPECT_EQ(file.at("4", "recoverable_oil"), "40");
  // The latest_* columns still show 4's own reserve row.
  EXPECT_EQ(file.at("4", "latest_recoverable_oil"), "1");
  // 5 and 6 name each other: each its own source, neither with a volume.
  for (const char* id : {"5", "6"}) {
    EXPECT_EQ(file.at(id, "source_discovery_id"), id);
    EXPECT_EQ(file.at(id, "unresolved_reason"), "no_structured_volume");
  }
  EXPECT_EQ(file.at("5", "raw_redirect_id"), "6");
  EXPECT_EQ(file.at("6", "latest_recoverable_oil"), "3");
}

// No reserves files exist, and the pass still succeeds. The blank-id row is dropped. 2 is later
// than 1 in field F by year, while 1 and 3 have no volume to take. A null row's volume_id is
// "no-volume-" followed by the SHA-256 hex of the bare id.
TEST(VolumePassTest, OnlyDiscoveries) {
  ScratchDir scratch;
  WriteFile(scratch.path() / "discovery.csv", std::string(kDiscoveryHeader) +
                                                  "1,A,,F,,,1970\n"
                                                  "2,B,,F,,,1971\n"
                                                  "3,C,,,,,\n"
                                                  "\" \",BLANK,,F,,,1960\n");
  auto counts = derive_discovery_volumes(scratch.path());
  ASSERT_TRUE(counts) << message(counts.error());
  EXPECT_EQ(counts->discovery + counts->field_fallback, 0u);
  EXPECT_EQ(counts->null, 3u);
  VolumeFile file = read_volume_file(scratch.path() / kOutput);
  EXPECT_EQ(file.order, (std::vector<std::string>{"1", "2", "3"}));
  EXPECT_EQ(file.at("1", "unresolved_reason"), "no_structured_volume");
  EXPECT_EQ(file.at("2", "unresolved_reason"), "later_field_discovery");
  EXPECT_EQ(file.at("3", "unresolved_reason"), "no_structured_volume");
  EXPECT_EQ(file.at("3", "volume_id"), "no-volume-" + sha256_hex("3"));
}

// A header-only discovery file still yields an output holding just the header line.
TEST(VolumePassTest, HeaderOnlyDiscoveries) {
  ScratchDir scratch;
  WriteFile(scratch.path() / "discovery.csv", kDiscoveryHeader);
  auto counts = derive_discovery_volumes(scratch.path());
  ASSERT_TRUE(counts) << message(counts.error());
  EXPECT_EQ(counts->discovery + counts->field_fallback + counts->null, 0u);
  std::string header = ReadFile(scratch.path() / kOutput);
  EXPECT_TRUE(header.starts_with("volume_id,dscNpdidDiscovery,"));
  EXPECT_EQ(header.find('\n'), header.size() - 1);
}

// discovery.csv is a directory here. The pass succeeds with zero counts and leaves the existing
// output untouched.
TEST(VolumePassTest, WithoutDiscoveriesNothingIsWritten) {
  ScratchDir scratch;
  WriteFile(scratch.path() / kOutput, "an older volume file\n");
  WriteFile(scratch.path() / "discovery_reserves.csv", kReservesHeader);
  std::filesystem::create_directory(scratch.path() / "discovery.csv");  // no regular file
  auto counts = derive_discovery_volumes(scratch.path());
  ASSERT_TRUE(counts) << message(counts.error());
  EXPECT_EQ(counts->discovery + counts->field_fallback + counts->null, 0u);
  EXPECT_EQ(ReadFile(scratch.path() / kOutput), "an older volume file\n");
}

// A bad byte in field_reserves.csv fails the whole pass with a row error naming that file, and the
// older output is kept.
TEST(VolumePassTest, AFailedReadKeepsTheOlderFile) {
  ScratchDir scratch;
  write_cache(scratch.path());
  WriteFile(scratch.path() / kOutput, "an older volume file\n");
  WriteFile(scratch.path() / "field_reserves.csv", std::string(kFieldHeader) + "G,\xff\n");
  auto counts = derive_discovery_volumes(scratch.path());
  ASSERT_FALSE(counts);
  std::string text = message(counts.error());
  EXPECT_TRUE(
      text.starts_with("csv error: row " + (scratch.path() / "field_reserves.csv").string() + ": "))
      << text;
  EXPECT_EQ(ReadFile(scratch.path() / kOutput), "an older volume file\n");
}

}  // namespace
}  // namespace sodir::volume
