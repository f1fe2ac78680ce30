/*
 * Tests the curated play tables. play_name_map builds an id-to-name map from play rows.
 * curated_row_matches accepts a curated row only when the given name, the numeric id and the
 * play's current name all agree. curated_field_plays and curated_discovery_plays fill a
 * CuratedSlot once with pointers into their table.
 */
#include "sodir/enhance/curated.h"

#include <gtest/gtest.h>

#include <vector>

namespace sodir::enhance {
namespace {

constexpr std::string_view kUrl =
    "https://example.test/en/facts/plays/north-sea/upper-triassic-to-middle-jurassic-plays/";

// The last two rows share a name and id but differ in play, so one lookup returns both.
const CuratedPlayRow kFields[] = {
    {"GULLFAKS", "nru,jm-1", "Gullfaks", kUrl, "2026-09-08", 43686, 260},
    {"SNORRE", "njl,jm-1", "Snorre", kUrl, "2026-09-08", 43718, 238},
    {"SNORRE", "nru,jm-1", "Snorre", kUrl, "2026-09-08", 43718, 260},
};

CsvRow play(std::string id, std::string name) {
  return {{"plyNPDID", std::move(id)}, {"plyName", std::move(name)}};
}

// Ids stay untrimmed, a later row overrides an earlier one, and a row with an empty id or a blank
// or absent name is left out.
TEST(PlayNameMapTest, UntrimmedPairsLastWins) {
  std::vector<CsvRow> rows = {
      play("260", "old"), play("260", "nru,jm-1"), play(" 238 ", "njl,jm-1"),
      play("", "x"),      play("239", " \t"),      {{"plyNPDID", "240"}},
  };
  PlayNameMap names = play_name_map(rows);
  EXPECT_EQ(names, (PlayNameMap{{"260", "nru,jm-1"}, {" 238 ", "njl,jm-1"}}));
  EXPECT_TRUE(play_name_map({}).empty());
}

TEST(CuratedRowMatchesTest, NameIdAndCurrentPlayName) {
  PlayNameMap names = {{"260", "nru,jm-1"}, {"238", "njl,jm-1 renamed"}};
  EXPECT_TRUE(curated_row_matches(kFields[0], "GULLFAKS", 43686, names));
  // Name matching is exact, so case and a trailing space both matter.
  EXPECT_FALSE(curated_row_matches(kFields[0], "Gullfaks", 43686, names));
  EXPECT_FALSE(curated_row_matches(kFields[0], "GULLFAKS ", 43686, names));
  EXPECT_FALSE(curated_row_matches(kFields[0], "GULLFAKS", 43687, names));
  EXPECT_FALSE(curated_row_matches(kFields[1], "SNORRE", 43718, names));  // renamed play
  // The play id is compared as its decimal text, so padded or zero-led keys miss, while a negative
  // id matches its signed text.
  EXPECT_FALSE(curated_row_matches(kFields[0], "GULLFAKS", 43686, {{" 260", "nru,jm-1"}}));
  EXPECT_FALSE(curated_row_matches(kFields[0], "GULLFAKS", 43686, {{"0260", "nru,jm-1"}}));
  CuratedPlayRow negative = kFields[0];
  negative.play_id = -5;
  EXPECT_TRUE(curated_row_matches(negative, "GULLFAKS", 43686, {{"-5", "nru,jm-1"}}));
}

// The slot is filled from the table in table order, and a filled slot is never refilled.
TEST(CuratedPlaysTest, SlotFilledOnceInTableOrder) {
  CuratedTables tables{kFields, {}};
  PlayNameMap names = {{"260", "nru,jm-1"}, {"238", "njl,jm-1"}};
  CuratedSlot slot;
  curated_field_plays(tables, slot, "SNORRE", 43718, names);
  ASSERT_TRUE(slot);
  ASSERT_EQ(slot->size(), 2u);
  EXPECT_EQ((*slot)[0], &kFields[1]);
  EXPECT_EQ((*slot)[1], &kFields[2]);

  curated_field_plays(tables, slot, "GULLFAKS", 43686, names);  // already filled
  EXPECT_EQ(slot->size(), 2u);

  CuratedSlot none;
  curated_discovery_plays(tables, none, "SNORRE", 43718, names);  // the discovery table is empty
  // An empty table still fills the slot, but with an empty list.
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->empty());
}

TEST(CuratedPlaysTest, CompiledTablesAreEmpty) {
  CuratedTables compiled = compiled_curated_tables();
  EXPECT_TRUE(compiled.fields.empty());
  EXPECT_TRUE(compiled.discoveries.empty());
}

}  // namespace
}  // namespace sodir::enhance
