/*
 * Tests the formation links on a small cache: load_strat_litho_names maps upper-cased unit names
 * to ids, load_hc_formation_slots resolves the three wlbFormationWithHc cells of each discovery's
 * wellbore against those names, build_hc_in_formation writes each discovery's units with a rank,
 * and build_play_has_formation counts discoveries per play and unit through the matched_hc_slots
 * lists that read_slot_list parses. Further tests cover missing inputs, the order in which read
 * errors surface, and building both tables through run_registry.
 */
#include "sodir/derived/formations.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/scratch_dir.h"

namespace sodir::derived {
namespace {

namespace fs = std::filesystem;
using testing_support::ReadFile;
using testing_support::ScratchDir;
using testing_support::WriteFile;

// strat_litho.csv, wellbore.csv and discovery.csv of a small cache.
void write_cache(const fs::path& dir) {
  // Names are trimmed and upper-cased, with ß folded to SS, so Straße Fm is stored as STRASSE FM.
  WriteFile(dir / "strat_litho.csv",
            "lsuNpdidLithoStrat,lsuName\n"
            "11,ALPHA FM\n"
            "12,Beta Fm (Upper)\n"
            "13,Straße Fm\n"
            "14,Gamma\n"
            "15, gamma \n"  // the same name again: this row wins
            "16,DELTA GP\n");
  // Slot names match loosely: a name lacking FM is also tried with it, placed before any
  // parenthesised part (Alpha fm, strasse, Beta (Upper)); blank cells are skipped and names
  // matching no unit give no unit.
  WriteFile(dir / "wellbore.csv",
            "wlbNpdidWellbore,wlbWellboreName,wlbFormationWithHc1,wlbFormationWithHc2,"
            "wlbFormationWithHc3\n"
            "1,W-1,Alpha fm,,Beta (Upper)\n"
            "2,W-2, ,  ,strasse\n"
            "3,W-3,gamma,GAMMA,alpha\n"
            "4,W-4,unknown,Delta,DELTA GP\n"
            "5,W-5,Alpha,,\n"
            "5,W-5b,gamma,,\n"  // a later row with the same id wins
            "6,W-6,nothing,,\n");
  // Discoveries reach a wellbore by its id or, when that id is unknown, by its trimmed name;
  // discovery ids are trimmed as well, so " 5 " becomes 5.
  WriteFile(dir / "discovery.csv",
            "dscNpdidDiscovery,wlbNpdidWellbore,wlbName\n"
            "10,1,\n"
            "9,2,\n"
            "8,99, W-3 \n"  // found by name
            "7,4,\n"
            "6,98,nowhere\n"  // no wellbore
            "8,5,\n"          // the same discovery again: one list
            " 5 ,5,\n"
            "4,6,\n");  // found, but no unit
}

TEST(LoadStratLithoNamesTest, UpperCasedTrimmedLastWins) {
  ScratchDir dir;
  write_cache(dir.path());
  SodirResult<LithoNames> names = load_strat_litho_names(dir.path());
  ASSERT_TRUE(names) << message(names.error());
  // Gamma and gamma collide after trimming and upper-casing, and the later row, 15, wins. A
  // directory without the file gives an empty map rather than an error.
  EXPECT_EQ(*names, (LithoNames{{"ALPHA FM", "11"},
                                {"BETA FM (UPPER)", "12"},
                                {"STRASSE FM", "13"},
                                {"GAMMA", "15"},
                                {"DELTA GP", "16"}}));
  ScratchDir empty;
  names = load_strat_litho_names(empty.path());
  ASSERT_TRUE(names);
  EXPECT_TRUE(names->empty());
}

TEST(BuildHcInFormationTest, SlotsResolvedInDiscoveryOrder) {
  ScratchDir dir;
  write_cache(dir.path());
  DerivedCounters counters;
  SodirResult<SodirTable> table = build_hc_in_formation(dir.path(), counters);
  ASSERT_TRUE(table) << message(table.error());
  EXPECT_EQ(table->headers,
            (std::vector<std::string>{"dscNpdidDiscovery", "lsuNpdidLithoStrat", "hc_rank"}));
  // Rows are sorted by discovery id as text (10 before 5 before 7) and then by rank; a unit named
  // in several slots appears once, ranked by its lowest slot number.
  std::vector<CsvRow> expected = {
      {"10", "11", "1"},  // Alpha fm as it is
      {"10", "12", "3"},  // Beta (Upper) as BETA FM (UPPER)
      {"5", "15", "1"},   // wellbore 5's last row
      {"7", "16", "3"},   // unknown and Delta match nothing
      {"8", "15", "1"},   // gamma in slots 1 and 2: rank 1
      {"8", "11", "3"},   // alpha as ALPHA FM
      {"9", "13", "3"},   // strasse as STRASSE FM, slots 1 and 2 blank
  };
  EXPECT_EQ(table->rows, expected);
  EXPECT_EQ(counters.counts.at("hc_in_formation"), 7u);

  // The slots are keyed by discovery: 6 reaches no wellbore and is absent, while 4 reaches
  // wellbore 6, whose names match nothing, and maps to an empty list.
  SodirResult<FormationSlots> slots =
      load_hc_formation_slots(dir.path(), *load_strat_litho_names(dir.path()));
  ASSERT_TRUE(slots);
  EXPECT_FALSE(slots->contains("6"));
  ASSERT_TRUE(slots->contains("4"));
  EXPECT_TRUE(slots->at("4").empty());
}

TEST(BuildHcInFormationTest, MissingFilesGiveNoRows) {
  // Without either the unit names or the wellbores there is nothing to link, so the build succeeds
  // with no rows and a zero count.
  for (const char* missing : {"strat_litho.csv", "wellbore.csv"}) {
    ScratchDir dir;
    write_cache(dir.path());
    fs::remove(dir.path() / missing);
    DerivedCounters counters;
    SodirResult<SodirTable> table = build_hc_in_formation(dir.path(), counters);
    ASSERT_TRUE(table) << message(table.error());
    EXPECT_TRUE(table->rows.empty()) << missing;
    EXPECT_EQ(counters.counts.at("hc_in_formation"), 0u) << missing;
  }
}

TEST(BuildHcInFormationTest, ReadErrorsAreReturned) {
  ScratchDir dir;
  write_cache(dir.path());
  WriteFile(dir.path() / "wellbore.csv", "wlbNpdidWellbore\n\xff\n");
  DerivedCounters counters;
  SodirResult<SodirTable> table = build_hc_in_formation(dir.path(), counters);
  ASSERT_FALSE(table);
  EXPECT_TRUE(message(table.error()).starts_with("csv error: row ")) << message(table.error());
  // Errors name the file that failed, and a failed build leaves the hc_in_formation counter unset.
  EXPECT_NE(message(table.error()).find("wellbore.csv"), std::string::npos);
  WriteFile(dir.path() / "discovery.csv", "dscNpdidDiscovery\n\xff\n");
  table = build_hc_in_formation(dir.path(), counters);
  ASSERT_FALSE(table);
  EXPECT_NE(message(table.error()).find("discovery.csv"), std::string::npos);
  EXPECT_FALSE(counters.counts.contains("hc_in_formation"));
}

TEST(ReadSlotListTest, ArraysOfWholeNumbersOnly) {
  // Only an array of plain non-negative integers that fit in 64 bits is accepted, with white space
  // allowed around tokens; decimals, exponents, signs, leading zeros, trailing text, strings,
  // nesting, null, overflow and anything other than an array give an empty list.
  struct Case {
    const char* cell;
    std::vector<uint64_t> slots;
  } cases[] = {
      {"[]", {}},
      {"[2]", {2}},
      {" [ 1 , 3 ] ", {1, 3}},
      {"\t[1,\n2]", {1, 2}},
      {"[4]", {4}},
      {"[0]", {0}},
      {"[18446744073709551615]", {18446744073709551615u}},
      {"[1.0]", {}},
      {"[1e0]", {}},
      {"[-1]", {}},
      {"[-0]", {}},
      {"[01]", {}},
      {"[1] x", {}},
      {"", {}},
      {"2", {}},
      {"[\"2\"]", {}},
      {"[[2]]", {}},
      {"[2, null]", {}},
      {"[18446744073709551616]", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(read_slot_list(c.cell), c.slots) << c.cell;
}

TEST(BuildPlayHasFormationTest, LinksThroughTheirSlots) {
  ScratchDir dir;
  write_cache(dir.path());
  // Slot numbers are matched against the ranks build_hc_in_formation records, and an empty or
  // unreadable list stands for every unit of the discovery.
  WriteFile(dir.path() / "_derived_discovery_play.csv",
            "dscNpdidDiscovery,plyNPDID,wlbNpdidWellbore,matched_hc_slots\n"
            "10,9,1,[]\n"          // every unit of 10
            "10,10,1,[3]\n"        // only the unit of slot 3
            "8,10,3,[2]\n"         // gamma was recorded with rank 1: nothing
            "8,10,3,\"[1, 3]\"\n"  // gamma and alpha
            "8,10,3,[1]\n"         // 8 again: still counted once
            "5,10,5,[1.0]\n"       // unreadable: every unit of 5
            "9,10,2,[4]\n"         // no such slot
            "6,10,98,[]\n"         // no slots at all
            "4,10,6,[]\n"          // an empty list of slots
            "7,,4,[]\n");          // the empty play
  DerivedCounters counters;
  SodirResult<SodirTable> table = build_play_has_formation(dir.path(), counters);
  ASSERT_TRUE(table) << message(table.error());
  EXPECT_EQ(table->headers,
            (std::vector<std::string>{"plyNPDID", "lsuNpdidLithoStrat", "discovery_count"}));
  // Sorted by play id as text, the empty play first, then by unit id; each count is the number of
  // distinct discoveries for that pair.
  std::vector<CsvRow> expected = {
      {"", "16", "1"},   {"10", "11", "1"},  // 8 through alpha
      {"10", "12", "1"},                     // 10 through slot 3
      {"10", "15", "2"},                     // 8 and 5
      {"9", "11", "1"},  {"9", "12", "1"},
  };
  EXPECT_EQ(table->rows, expected);
  EXPECT_EQ(counters.counts.at("play_has_formation"), 6u);
}

TEST(BuildPlayHasFormationTest, WithoutLinksNothingIsRead) {
  ScratchDir dir;
  write_cache(dir.path());
  WriteFile(dir.path() / "strat_litho.csv", "lsuName\n\xff\n");  // never read
  // A directory in place of the links file means no links, so the build ends with no rows and adds
  // no counter.
  fs::create_directory(dir.path() / "_derived_discovery_play.csv");
  DerivedCounters counters;
  SodirResult<SodirTable> table = build_play_has_formation(dir.path(), counters);
  ASSERT_TRUE(table) << message(table.error());
  EXPECT_TRUE(table->rows.empty());
  EXPECT_TRUE(counters.counts.empty());

  // Read errors come in the order strat_litho, discovery, the links.
  fs::remove(dir.path() / "_derived_discovery_play.csv");
  WriteFile(dir.path() / "_derived_discovery_play.csv", "dscNpdidDiscovery\n\xff\n");
  WriteFile(dir.path() / "discovery.csv", "dscNpdidDiscovery\n\xff\n");
  // Each pass replaces the file whose error was just seen with a header-only copy, so the next
  // pass exposes the next reader in line.
  for (const char* fixed : {"strat_litho.csv", "discovery.csv", ""}) {
    table = build_play_has_formation(dir.path(), counters);
    ASSERT_FALSE(table);
    std::string text = message(table.error());
    EXPECT_NE(text.find(*fixed ? fixed : "_derived_discovery_play.csv"), std::string::npos) << text;
    if (*fixed) WriteFile(dir.path() / fixed, "lsuName,dscNpdidDiscovery\n");
  }
  EXPECT_TRUE(counters.counts.empty());
}

TEST(BuildPlayHasFormationTest, ThroughTheRegistry) {
  ScratchDir dir;
  write_cache(dir.path());
  // Cells are trimmed, so play 9 and discovery 10 link through slot 1, whose unit is 11.
  WriteFile(dir.path() / "_derived_discovery_play.csv",
            "plyNPDID,dscNpdidDiscovery,matched_hc_slots\n 9 , 10 ,[1]\n");
  std::vector<std::string_view> requested = {"_derived_play_has_formation",
                                             "_derived_hc_in_formation"};
  // Both requested tables are built in one run and both counters are reported.
  SodirResult<DerivedCounters> counters = run_registry(dir.path(), requested);
  ASSERT_TRUE(counters) << message(counters.error());
  EXPECT_EQ(ReadFile(dir.path() / "_derived_play_has_formation.csv"),
            "plyNPDID,lsuNpdidLithoStrat,discovery_count\n9,11,1\n");
  EXPECT_EQ(counters->counts.at("hc_in_formation"), 7u);
  EXPECT_EQ(counters->counts.at("play_has_formation"), 1u);
}

}  // namespace
}  // namespace sodir::derived
