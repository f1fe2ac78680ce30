// The derived-table pass over a cache holding every source of the status,
// anchor, field and reserves tables.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sodir/derived/mod.h"
#include "support/scratch_dir.h"

namespace sodir::derived {
namespace {

namespace fs = std::filesystem;
using testing_support::ReadFile;
using testing_support::ScratchDir;
using testing_support::WriteFile;

// Returns the names of registry rows 0 to 14, _derived_wellbore through _derived_block, whose
// sources SetUp writes.
std::vector<std::string_view> FirstFifteen() {
  std::vector<std::string_view> names;
  for (size_t i = 0; i < 15; ++i) names.push_back(DERIVED_TABLES[i].name);
  return names;
}

// Returns the output path of registry row `row` in dir.
fs::path Output(const fs::path& dir, size_t row) {
  return dir / (std::string(DERIVED_TABLES[row].name) + ".csv");
}

class PassTest : public ::testing::Test {
 protected:
  // Writes one small source for each table of the first fifteen rows. Rows 9 to 14 also get an
  // "old" output, so the tests can tell rewritten tables from untouched ones.
  void SetUp() override {
    Write("wellbore",
          "wlbNpdidWellbore,wlbStatus,wlbEntryDate,wlbCompletionDate\n"
          "1,PRODUCING,2001-05-01,2001-06-10\n");
    Write("facility", "fclNpdidFacility,fclPhase,fclStartupDate\n2,IN SERVICE,1998-07-01\n");
    Write("pipeline",
          "pplNpdidPipeline,pplCurrentPhase,pplCurrentPhaseFromDate\n3,IN SERVICE,2001-10-01\n");
    Write("field_reserves",
          "fldNpdidField,fldDateOffResEstDisplay,fldVersion,fldRecoverableOil\n"
          "4,2010-01-01,1,1.5\n4,2010-01-01,2,1.6\n");
    Write("discovery_reserves", "dscNpdidDiscovery,dscDateOffResEstDisplay\n5,2010-01-01\n");
    Write("field_reserves_company", "fldNpdidField,cmpDateOffResEstDisplay\n4,2010-01-01\n");
    Write("field", "fldNpdidField,fldDiscoveryYear\n4,1974\n");
    // The licence is granted after its valid-to date, which gives licence_windows_emptied 1.
    Write("licence", "prlNpdidLicence,prlDateGranted,prlDateValidTo\n6,2000-03-01,1999-06-30\n");
    Write("licence_task", "prlNpdidLicence,tskName\n6,task\n");
    Write("discovery", "dscNpdidDiscovery,dscDiscoveryYear,wlbNpdidWellbore\n5,2001,1\n");
    Write("seismic_acquisition", "seaNpdidSurvey,seaPlanFromDate\n7,2005-05-15\n");
    Write("block", "blcName,blcMainArea\n1/2,nordsjøen\n");
    for (size_t row = 9; row < 15; ++row) WriteFile(Output(dir_.path(), row), "old\n");
  }

  void Write(const std::string& name, std::string_view content) {
    WriteFile(dir_.path() / (name + ".csv"), content);
  }

  ScratchDir dir_;
};

// All fifteen tables are rewritten, and the counters of all their builders come back together in
// one map.
TEST_F(PassTest, BuildsTheFifteenTablesWithTheirCounters) {
  std::vector<std::string_view> names = FirstFifteen();
  auto counters = run_registry(dir_.path(), names);
  ASSERT_TRUE(counters) << message(counters.error());
  EXPECT_EQ(counters->counts, (std::map<std::string, uint64_t, std::less<>>{
                                  {"discovery_reserves_superseded_same_day", 0},
                                  {"facility_status_periods", 1},
                                  {"field_produced_oe", 0},
                                  {"field_reserves_company_superseded_same_day", 0},
                                  {"field_reserves_snapshots", 1},
                                  {"field_reserves_superseded_same_day", 1},
                                  {"licence_windows_emptied", 1},
                                  {"pipeline_status_periods", 1},
                                  {"well_status_periods", 2},
                                  {"well_status_wells", 1},
                                  {"wellbore_never_active", 0},
                                  {"wellbore_outcomes", 0}}));
  for (size_t row = 0; row < 15; ++row) {
    EXPECT_NE(ReadFile(Output(dir_.path(), row)), "old\n") << DERIVED_TABLES[row].name;
  }
  // Row 12 is _derived_discovery. Its existsFrom matches wellbore 1's completion date, and
  // existsTo stays open.
  EXPECT_EQ(ReadFile(Output(dir_.path(), 12)),
            "dscNpdidDiscovery,dscDiscoveryYear,wlbNpdidWellbore,existsFrom,existsTo\n"
            "5,2001,1,2001-06-10,\n");
  // Row 14 is _derived_block, with its main area upper-cased as it is read.
  EXPECT_EQ(ReadFile(Output(dir_.path(), 14)), "blcName,blcMainArea\n1/2,NORDSJØEN\n");
}

TEST_F(PassTest, AnUnreadableFieldRowStopsThePassAtItsRow) {
  // The discovery year ends in bytes that the reader rejects as invalid UTF-8.
  Write("field", "fldNpdidField,fldDiscoveryYear\n4,19\xE2\x82\n");
  std::vector<std::string_view> names = FirstFifteen();
  auto counters = run_registry(dir_.path(), names);
  ASSERT_FALSE(counters);
  EXPECT_EQ(message(counters.error()),
            "csv error: row " + (dir_.path() / "field.csv").string() +
                ": CSV parse error: record 1 (line 2, field: 1, byte: 31): invalid utf-8: "
                "invalid UTF-8 in field 1 near byte index 2");
  // Rows 0 to 8 come before _derived_field and are written. The failure at row 9 leaves that table
  // and every later one with "old".
  for (size_t row = 0; row < 9; ++row) {
    EXPECT_TRUE(fs::exists(Output(dir_.path(), row))) << DERIVED_TABLES[row].name;
  }
  for (size_t row = 9; row < 15; ++row) {
    EXPECT_EQ(ReadFile(Output(dir_.path(), row)), "old\n") << DERIVED_TABLES[row].name;
  }
}

TEST_F(PassTest, AnOverLongFieldRowFailsTheWriteAndKeepsTheOldTable) {
  // The loader keeps the surplus cell, so the derived row ends up one field wider than its header.
  // The write of row 9 then fails, naming the output file.
  Write("field", "fldNpdidField,fldDiscoveryYear\n4,1974,surplus\n");
  std::vector<std::string_view> names = FirstFifteen();
  auto counters = run_registry(dir_.path(), names);
  ASSERT_FALSE(counters);
  fs::path output = Output(dir_.path(), 9);
  EXPECT_EQ(message(counters.error()),
            "csv error: row " + output.string() +
                ": CSV error: found record with 22 fields, but the previous record has 21 fields");
  for (size_t row = 9; row < 15; ++row) {
    EXPECT_EQ(ReadFile(Output(dir_.path(), row)), "old\n") << DERIVED_TABLES[row].name;
  }
  // The failed write leaves no temporary file behind.
  EXPECT_TRUE(testing_support::TempFilesIn(dir_.path()).empty());
}

}  // namespace
}  // namespace sodir::derived
