/*
 * Tests the derived-table registry and the driver that runs it. DERIVED_TABLES lists twenty
 * entries in a fixed order, each with an output name, a source dataset and a builder.
 * source_dataset and canonical_name look names up by exact text. run_entries builds each requested
 * entry whose source file exists, writes its CSV, removes a stale output when the source is
 * missing, and stops at the first error. Builders report through a shared DerivedCounters. Fake
 * entries with stub builders let the driver be tested without real data.
 */
#include "sodir/derived/mod.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "support/scratch_dir.h"

namespace sodir::derived {
namespace {

namespace fs = std::filesystem;
using testing_support::ReadFile;
using testing_support::ScratchDir;
using testing_support::WriteFile;

TEST(RegistryTest, NamesAndSourcesInRegistryOrder) {
  // Several entries share one source dataset, such as the three built from wellbore and the three
  // from discovery, so both columns are pinned row by row.
  const std::pair<const char*, const char*> expected[] = {
      {"_derived_wellbore", "wellbore"},
      {"_derived_wellbore_status_hst", "wellbore"},
      {"_derived_well_status", "wellbore"},
      {"_derived_facility_status_hst", "facility"},
      {"_derived_pipeline_status_hst", "pipeline"},
      {"_derived_facility_status", "facility"},
      {"_derived_field_reserves", "field_reserves"},
      {"_derived_discovery_reserves", "discovery_reserves"},
      {"_derived_field_reserves_company", "field_reserves_company"},
      {"_derived_field", "field"},
      {"_derived_licence", "licence"},
      {"_derived_licence_task", "licence_task"},
      {"_derived_discovery", "discovery"},
      {"_derived_seismic_acquisition", "seismic_acquisition"},
      {"_derived_block", "block"},
      {"_derived_structural_elements", "structural_elements"},
      {"_derived_structural_encloses", "structural_elements"},
      {"_derived_play_encloses", "play"},
      {"_derived_hc_in_formation", "discovery"},
      {"_derived_play_has_formation", "discovery"},
  };
  ASSERT_EQ(DERIVED_TABLES.size(), std::size(expected));
  for (size_t i = 0; i < DERIVED_TABLES.size(); ++i) {
    EXPECT_EQ(DERIVED_TABLES[i].name, expected[i].first);
    EXPECT_EQ(DERIVED_TABLES[i].source, expected[i].second);
    // canonical_name must return a view into the registry's own storage, and the data() pointer
    // check below tells that apart from the caller's buffer.
    std::string copy = expected[i].first;  // another buffer, same bytes
    EXPECT_EQ(source_dataset(copy), expected[i].second);
    ASSERT_TRUE(canonical_name(copy));
    EXPECT_EQ(canonical_name(copy)->data(), DERIVED_TABLES[i].name.data());
  }
  // Lookups are exact, so all of these miss: a file suffix, other letter case, the bare prefix, a
  // source name, a leading space, the empty name and names not in the registry.
  for (const char* name :
       {"_derived_structural_encloses.csv", "_DERIVED_FIELD", "_derived_", "field",
        "_derived_temporal_tuf", "_derived_discovery_play", " _derived_field", ""}) {
    EXPECT_FALSE(source_dataset(name)) << name;
    EXPECT_FALSE(canonical_name(name)) << name;
  }
}

// add creates a missing key at zero before adding, so "a" is kept at 0 and "b" sums 2 + 3 = 5.
// Keys iterate by byte value: "B" (0x42) comes before "a" (0x61), and the key whose lead byte is
// above ASCII comes last.
TEST(DerivedCountersTest, AddCreatesAtZeroAndIteratesInByteOrder) {
  DerivedCounters counters;
  counters.add("b", 2);
  counters.add("a", 0);
  counters.add("b", 3);
  counters.add("B", 1);
  counters.add("\xc3\xa5", 1);
  std::vector<std::pair<std::string, uint64_t>> entries(counters.counts.begin(),
                                                        counters.counts.end());
  EXPECT_EQ(entries, (std::vector<std::pair<std::string, uint64_t>>{
                         {"B", 1}, {"a", 0}, {"b", 5}, {"\xc3\xa5", 1}}));
}

// Only headers named exactly nmaName, fldMainArea, prlMainArea or blcMainArea are converted,
// repeated ones included. A short row converts the cells it has, and a cell beyond the headers
// stays as it is, as "extra" shows. An empty table is left alone.
TEST(UpperCaseNameColumnsTest, UpperCasesOnlyTheFourNameColumns) {
  SodirTable table{
      {"nmaName", "fldMainArea", "x", "prlMainArea", "blcMainArea", "NMANAME", "nmaName"},
      {{"straße", "north sea", "keep", "barents", "norwegian", "keep", "b"},
       {"ø"},
       {"a", "b", "c", "d", "e", "f", "g", "extra"}}};
  upper_case_name_columns(table);
  EXPECT_EQ(table.rows[0],
            (CsvRow{"STRASSE", "NORTH SEA", "keep", "BARENTS", "NORWEGIAN", "keep", "B"}));
  EXPECT_EQ(table.rows[1], CsvRow{"Ø"});
  EXPECT_EQ(table.rows[2], (CsvRow{"A", "B", "c", "D", "E", "f", "G", "extra"}));
  SodirTable empty;
  upper_case_name_columns(empty);
  EXPECT_TRUE(empty.headers.empty());
}

// Each stub builder records a counter, so the counts show which entries ran. BuildTwo adds 0,
// which still creates its key.
SodirResult<SodirTable> BuildOne(const fs::path&, DerivedCounters& counters) {
  counters.add("one", 1);
  return SodirTable{{"h"}, {{"1"}}};
}

SodirResult<SodirTable> BuildTwo(const fs::path&, DerivedCounters& counters) {
  counters.add("two", 0);
  return SodirTable{{"h", "i"}, {{"2", "x"}}};
}

SodirResult<SodirTable> Fail(const fs::path&, DerivedCounters& counters) {
  counters.add("failed", 1);
  return std::unexpected(SodirError::Malformed("bad input"));
}

// Its row has two cells under one header, which the CSV writer refuses.
SodirResult<SodirTable> Unwritable(const fs::path&, DerivedCounters&) {
  return SodirTable{{"h"}, {{"1", "2"}}};
}

// _t1 and _t3 read s1 and the rest read s2. _t5 has no builder at all.
const DerivedEntry kEntries[] = {
    {"_t1", "s1", BuildOne}, {"_t2", "s2", BuildTwo}, {"_t3", "s1", Fail},
    {"_t4", "s2", BuildOne}, {"_t5", "s2", nullptr},  {"_t6", "s2", Unwritable},
};

SodirResult<DerivedCounters> RunEntries(const fs::path& dir,
                                        std::vector<std::string_view> requested) {
  return run_entries(dir, requested, kEntries);
}

TEST(RunEntriesTest, BuildsRequestedEntriesWithPresentSources) {
  ScratchDir dir;
  WriteFile(dir.path() / "s1.csv", "a\n");
  WriteFile(dir.path() / "s2.csv", "a\n");
  WriteFile(dir.path() / "_t4.csv", "stale but not requested\n");
  // "_T4" and "x" match no entry, and the second "_t2" leaves the counts as they are. Only
  // BuildOne through _t1 and BuildTwo leave counters.
  SodirResult<DerivedCounters> counters = RunEntries(dir.path(), {"_t2", "_t1", "_t2", "_T4", "x"});
  ASSERT_TRUE(counters) << message(counters.error());
  EXPECT_EQ(counters->counts,
            (std::map<std::string, uint64_t, std::less<>>{{"one", 1}, {"two", 0}}));
  EXPECT_EQ(ReadFile(dir.path() / "_t1.csv"), "h\n1\n");
  EXPECT_EQ(ReadFile(dir.path() / "_t2.csv"), "h,i\n2,x\n");
  // A stale output is left alone when its entry is not requested.
  EXPECT_EQ(ReadFile(dir.path() / "_t4.csv"), "stale but not requested\n");
}

TEST(RunEntriesTest, MissingSourcesRemoveStaleOutputs) {
  ScratchDir dir;
  WriteFile(dir.path() / "_t1.csv", "stale\n");
  fs::create_directory(dir.path() / "s2.csv");  // a directory is no source
  WriteFile(dir.path() / "_t2.csv", "stale\n");
  fs::create_directory(dir.path() / "_t4.csv");  // an output that is no file stays
  // No requested entry has its source. _t1 and _t2 lose their stale outputs, and the directory at
  // _t4.csv stays. _t5 raises no missing-builder error because its absent source is checked first.
  SodirResult<DerivedCounters> counters = RunEntries(dir.path(), {"_t1", "_t2", "_t4", "_t5"});
  ASSERT_TRUE(counters) << message(counters.error());
  EXPECT_TRUE(counters->counts.empty());
  EXPECT_FALSE(fs::exists(dir.path() / "_t1.csv"));
  EXPECT_FALSE(fs::exists(dir.path() / "_t2.csv"));
  EXPECT_TRUE(fs::is_directory(dir.path() / "_t4.csv"));
}

// An empty request, and names that only resemble _t1, must leave its output untouched.
TEST(RunEntriesTest, NothingRequestedTouchesNothing) {
  ScratchDir dir;
  WriteFile(dir.path() / "_t1.csv", "stale\n");
  for (std::vector<std::string_view> requested :
       {std::vector<std::string_view>{}, std::vector<std::string_view>{"_T1", "_t1.csv"}}) {
    SodirResult<DerivedCounters> counters = RunEntries(dir.path(), requested);
    ASSERT_TRUE(counters);
    EXPECT_TRUE(counters->counts.empty());
    EXPECT_EQ(ReadFile(dir.path() / "_t1.csv"), "stale\n");
  }
}

TEST(RunEntriesTest, FirstErrorEndsThePass) {
  ScratchDir dir;
  WriteFile(dir.path() / "s1.csv", "a\n");
  WriteFile(dir.path() / "s2.csv", "a\n");
  WriteFile(dir.path() / "_t4.csv", "old\n");
  // _t1 is written before _t3 fails. _t4 after it keeps "old", and the pass returns only the
  // error, not the counters.
  SodirResult<DerivedCounters> counters = RunEntries(dir.path(), {"_t1", "_t3", "_t4"});
  ASSERT_FALSE(counters);
  EXPECT_EQ(message(counters.error()), "malformed: bad input");
  EXPECT_EQ(ReadFile(dir.path() / "_t1.csv"), "h\n1\n");
  EXPECT_EQ(ReadFile(dir.path() / "_t4.csv"), "old\n");

  // An entry with a present source but no builder fails with its name and "not built yet".
  counters = RunEntries(dir.path(), {"_t5"});
  ASSERT_FALSE(counters);
  EXPECT_EQ(message(counters.error()), "malformed: _t5: not built yet");

  WriteFile(dir.path() / "_t6.csv", "old\n");
  // A write that the CSV writer rejects leaves the old output in place.
  counters = RunEntries(dir.path(), {"_t6"});
  ASSERT_FALSE(counters);
  EXPECT_TRUE(message(counters.error()).starts_with("csv error: row "));
  EXPECT_EQ(ReadFile(dir.path() / "_t6.csv"), "old\n");
}

// With no source files, the real registry removes the stale _derived_field output and counts
// nothing. Once discovery.csv exists, even with an unrelated header, hc_in_formation writes its
// header alone and sets its counter to 0.
TEST(RunRegistryTest, EveryRowHasABuilderThatRunsOnlyWithItsSource) {
  for (const DerivedEntry& entry : DERIVED_TABLES) EXPECT_NE(entry.build, nullptr) << entry.name;
  ScratchDir dir;
  WriteFile(dir.path() / "_derived_field.csv", "stale\n");
  std::vector<std::string_view> requested = {"_derived_field", "_derived_hc_in_formation"};
  SodirResult<DerivedCounters> counters = run_registry(dir.path(), requested);
  ASSERT_TRUE(counters) << message(counters.error());
  EXPECT_FALSE(fs::exists(dir.path() / "_derived_field.csv"));
  EXPECT_TRUE(counters->counts.empty());

  WriteFile(dir.path() / "discovery.csv", "a\n");
  counters = run_registry(dir.path(), requested);
  ASSERT_TRUE(counters) << message(counters.error());
  EXPECT_EQ(ReadFile(dir.path() / "_derived_hc_in_formation.csv"),
            "dscNpdidDiscovery,lsuNpdidLithoStrat,hc_rank\n");
  EXPECT_EQ(counters->counts.at("hc_in_formation"), 0u);
}

}  // namespace
}  // namespace sodir::derived
