/*
 * Tests how a discovery is linked to plays. decide_by_candidates links plays within 0.001 of the
 * designated wellbore as contains, or else the nearest tie, and records the rest as rejected
 * candidate rows. Plays in the curated set are not linked. decide_discovery first requires the
 * discovery rows to agree and emits curated links. The row builders format 18-cell link rows and
 * 12-cell candidate rows. The order functions sort rows and drop repeats.
 */
#include "sodir/enhance/decide.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

namespace sodir::enhance {
namespace {

// Plays without outlines: the decision only reads their ids and ages.
class SyntheticPlays {
 public:
  // A deque keeps earlier plays at fixed addresses as more are added, so the returned pointers
  // stay valid.
  const PlayShape* add(std::string id, std::string age) {
    PlayShape& play = plays_.emplace_back();
    play.id = std::move(id);
    play.age = std::move(age);
    play.age_atoms = age_atoms_of(play.age);
    return &play;
  }

 private:
  std::deque<PlayShape> plays_;
};

PlayCandidate candidate(const PlayShape* play, double distance) {
  // Every synthetic candidate matches Upper Jurassic through age slot 1 and has a partial age
  // match.
  return {{AgeAtom::UpperJurassic}, {1}, play, distance, false};
}

const WellboreAgePoint kWellbore = {"5001", {"JURASSIC", "", ""}, 2.5, 60.009};

struct Decision {
  DecisionCounts counts;
  std::vector<CellRow> links;
  std::vector<CellRow> candidates;
};

// Having any curated play ids is passed as the flag that the discovery has curated rows.
Decision decide(std::vector<PlayCandidate> found, const CuratedPlaySet& curated = {}) {
  Decision d;
  d.counts = decide_by_candidates("1001", kWellbore, std::move(found), !curated.empty(), curated,
                                  d.links, d.candidates);
  return d;
}

// (play, match method or rejection reason, tie count or match method) of each row.
std::vector<std::vector<std::string>> summary(const std::vector<CellRow>& rows, size_t third) {
  std::vector<std::vector<std::string>> out;
  // For link rows, column 13 is chosen and the second field is the match method in column 4. For
  // candidate rows, the second field is the reason in column 3 and the third is the match method.
  for (const CellRow& row : rows) out.push_back({row[1], row[third == 13 ? 4 : 3], row[third]});
  return out;
}

TEST(DecideByCandidatesTest, ContainmentThreshold) {
  SyntheticPlays plays;
  Decision d = decide({candidate(plays.add("2", "LATE JURASSIC"), 0.0011),
                       candidate(plays.add("1", "LATE JURASSIC"), 0.001)});
  EXPECT_EQ(d.counts.contained, 1u);
  EXPECT_EQ(d.counts.nearest, 0u);
  ASSERT_EQ(d.links.size(), 1u);
  EXPECT_EQ(d.links[0][1], "1");
  EXPECT_EQ(d.links[0][4], "contains");
  EXPECT_EQ(d.links[0][5], "0.001");
  EXPECT_EQ(d.links[0][13], "1");
  EXPECT_EQ(d.links[0][14], "false");
  ASSERT_EQ(d.candidates.size(), 1u);
  EXPECT_EQ(d.candidates[0][1], "2");
  EXPECT_EQ(d.candidates[0][3], "not_containing");
  EXPECT_EQ(d.candidates[0][4], "nearest");
}

TEST(DecideByCandidatesTest, TwoContainingPlays) {
  SyntheticPlays plays;
  Decision d = decide({candidate(plays.add("10", "LATE JURASSIC"), 0),
                       candidate(plays.add("9", "LATE JURASSIC"), 0),
                       candidate(plays.add("8", "LATE JURASSIC"), 1200)});
  // Both plays at distance 0 are linked, in id order, with a tie count of 2. They are still not
  // marked ambiguous.
  EXPECT_EQ(summary(d.links, 13), (std::vector<std::vector<std::string>>{{"9", "contains", "2"},
                                                                         {"10", "contains", "2"}}));
  EXPECT_EQ(d.links[1][14], "false");
  EXPECT_EQ(summary(d.candidates, 4),
            (std::vector<std::vector<std::string>>{{"8", "not_containing", "nearest"}}));
}

TEST(DecideByCandidatesTest, CuratedPlayAmongTheContained) {
  SyntheticPlays plays;
  Decision d = decide({candidate(plays.add("260", "LATE JURASSIC"), 0),
                       candidate(plays.add("261", "LATE JURASSIC"), 0),
                       candidate(plays.add("262", "LATE JURASSIC"), 500)},
                      {"260"});
  // The curated play 260 is not linked, yet the tie count of 2 includes it.
  EXPECT_EQ(summary(d.links, 13),
            (std::vector<std::vector<std::string>>{{"261", "contains", "2"}}));
  EXPECT_EQ(d.counts.contained, 1u);
  EXPECT_EQ(summary(d.candidates, 4),
            (std::vector<std::vector<std::string>>{{"262", "not_containing", "nearest"}}));

  // None contains the wellbore: a discovery with curated rows gets nothing more.
  Decision far = decide({candidate(plays.add("263", "LATE JURASSIC"), 10)}, {"260"});
  EXPECT_TRUE(far.links.empty());
  EXPECT_TRUE(far.candidates.empty());
  // With curated rows, finding nothing is not counted as unmatched.
  EXPECT_EQ(far.counts.unmatched, 0u);
}

TEST(DecideByCandidatesTest, NearestTies) {
  SyntheticPlays plays;
  Decision d = decide({candidate(plays.add("3", "LATE JURASSIC"), 250.002),
                       candidate(plays.add("2", "LATE JURASSIC"), 250.0008),
                       candidate(plays.add("1", "LATE JURASSIC"), 250.0)});
  EXPECT_EQ(d.counts.nearest, 2u);
  EXPECT_EQ(summary(d.links, 13),
            (std::vector<std::vector<std::string>>{{"1", "nearest", "2"}, {"2", "nearest", "2"}}));
  EXPECT_EQ(d.links[0][14], "true");
  EXPECT_EQ(d.links[1][5], "250.001");
  EXPECT_EQ(
      summary(d.candidates, 4),
      (std::vector<std::vector<std::string>>{{"3", "farther_fallback_candidate", "nearest"}}));

  Decision single = decide({candidate(plays.add("4", "LATE JURASSIC"), 7)});
  ASSERT_EQ(single.links.size(), 1u);
  EXPECT_EQ(single.links[0][13], "1");
  EXPECT_EQ(single.links[0][14], "false");
}

TEST(DecideByCandidatesTest, NoCandidates) {
  // With no candidates, the discovery counts as unmatched only when there are no curated rows.
  EXPECT_EQ(decide({}).counts.unmatched, 1u);
  EXPECT_EQ(decide({}, {"260"}).counts.unmatched, 0u);
}

TEST(DecideDiscoveryTest, RowsThatDisagreeGetOneConflictRow) {
  geo::Context context;
  CsvRow a = {{"wlbNpdidWellbore", "5001"}, {"fldNpdidField", "43686"}};
  // The field cells 43686 and a blank disagree, so one conflict row is emitted. It is emitted even
  // though curated rows exist.
  CsvRow b = {{"wlbNpdidWellbore", "5001"}, {"fldNpdidField", " "}};
  CsvRow c = {{"wlbNpdidWellbore", "5001"}, {"fldNpdidField", "43686"}};
  const CsvRow* rows[] = {&a, &b};
  CuratedPlayRow curated_row = {"X",          "nru,jm-1", "X", "https://example.test/",
                                "2026-09-08", 1,          260};
  const CuratedPlayRow* curated[] = {&curated_row};
  WellboreIndex wellbores = {{"5001", kWellbore}};
  std::vector<CellRow> links, candidates;
  DecisionCounts counts =
      decide_discovery(context, "1001", rows, curated, wellbores, {}, links, candidates);
  EXPECT_EQ(counts.unmatched, 1u);
  EXPECT_TRUE(links.empty());
  ASSERT_EQ(candidates.size(), 1u);
  EXPECT_EQ(candidates[0], (CellRow{"1001", "", "", "conflicting_discovery_rows", "", "", "", "[]",
                                    "[]", "[]", "[]", ""}));

  // Rows that agree: the curated link, and the wellbore has no candidate.
  const CsvRow* agreeing[] = {&a, &c};
  candidates.clear();
  counts = decide_discovery(context, "1001", agreeing, curated, wellbores, {}, links, candidates);
  EXPECT_EQ(counts.unmatched, 0u);
  ASSERT_EQ(links.size(), 1u);
  // The play, source, URL and date come from the curated row, and the wellbore cell stays empty.
  EXPECT_EQ(links[0],
            (CellRow{"1001", "260", "", "X", "published_discovery_example", "", "", "[]", "[]",
                     "[]", "[]", "", "false", "1", "false", "discovery_published_example",
                     "https://example.test/", "2026-09-08"}));
  EXPECT_TRUE(candidates.empty());

  // A designated wellbore missing from the index, no curated rows: unmatched.
  CsvRow unknown = {{"wlbNpdidWellbore", "9999"}};
  const CsvRow* missing[] = {&unknown};
  links.clear();
  counts = decide_discovery(context, "1002", missing, {}, wellbores, {}, links, candidates);
  EXPECT_EQ(counts.unmatched, 1u);
  EXPECT_TRUE(links.empty());
}

TEST(RowBuildersTest, GeometricCells) {
  SyntheticPlays plays;
  PlayCandidate c = {{AgeAtom::MiddleJurassic, AgeAtom::UpperJurassic},
                     {1, 3},
                     plays.add("260", "Middle-Upper Jurassic"),
                     2.0625,
                     true};
  WellboreAgePoint wellbore = {"5001", {"JURASSIC", "", "OXFORDIAN"}, 2.5, 60};
  // 2.0625 and 2.1875 are exact binary halves, and they round to the even last digit. The wellbore
  // ages join JURASSIC and OXFORDIAN into three atoms. The tie count and ambiguity are taken as
  // given.
  EXPECT_EQ(
      designated_wellbore_link("1001", wellbore, c, "nearest", 2, true),
      (CellRow{"1001", "260", "5001", "sodir_designated_discovery_wellbore", "nearest", "2.062",
               "full", R"(["Middle Jurassic","Upper Jurassic"])", "[1,3]",
               R"(["Lower Jurassic","Middle Jurassic","Upper Jurassic"])",
               R"(["Middle Jurassic","Upper Jurassic"])", "local_equirectangular_polygon_boundary",
               "true", "2", "true", "designated_discovery_wellbore", "", ""}));
  c.distance = 2.1875;
  c.full = false;
  c.play = plays.add("261", "INDETERMINATE");
  // A play whose age text is outside the vocabulary gets an empty play_ages array, and a partial
  // match prints as partial.
  EXPECT_EQ(rejected_candidate_row("1001", wellbore, c, "farther_fallback_candidate"),
            (CellRow{"1001", "261", "5001", "farther_fallback_candidate", "nearest", "2.188",
                     "partial", R"(["Middle Jurassic","Upper Jurassic"])", "[1,3]",
                     R"(["Lower Jurassic","Middle Jurassic","Upper Jurassic"])", "[]",
                     "local_equirectangular_polygon_boundary"}));
}

TEST(RowBuildersTest, DistanceText) {
  EXPECT_EQ(distance_text(2.0625), "2.062");
  EXPECT_EQ(distance_text(2.1875), "2.188");
  EXPECT_EQ(distance_text(0), "0.000");
  // Large values print in full, never with an exponent.
  EXPECT_EQ(distance_text(1e20), "100000000000000000000.000");
}

CellRow link(std::string discovery, std::string play, std::string marker) {
  // An 18-cell row with only the key cells and a marker in column 3, so the test can see which
  // copy of a row survives.
  CellRow row(18);
  row[0] = std::move(discovery);
  row[1] = std::move(play);
  row[3] = std::move(marker);
  return row;
}

TEST(OrderRowsTest, NumericIdsFirstRowOfARunSurvives) {
  std::vector<CellRow> rows = {link("10", "5", "a"), link("9", "5", "b"),  link("9", "5", "c"),
                               link("7", "1", "d"),  link("+7", "1", "e"), link("07", "1", "f"),
                               link("9", "10", "g"), link("9", "9", "h")};
  order_link_rows(rows);
  std::vector<std::string> markers;
  for (const CellRow& row : rows) markers.push_back(row[3]);
  // Discovery and play ids sort by numeric value, and rows that compare equal keep their input
  // order. Of b and c, which share the same discovery and play text, only the first survives. 7,
  // +7 and 07 differ as text, so all three are kept.
  EXPECT_EQ(markers, (std::vector<std::string>{"d", "e", "f", "b", "h", "g", "a"}));
}

TEST(OrderRowsTest, CandidatesByReasonToo) {
  std::vector<CellRow> rows = {link("1", "2", "not_containing"), link("1", "2", "conflicting"),
                               link("1", "2", "not_containing"), link("1", "10", "a")};
  for (CellRow& row : rows) row.resize(12);
  order_candidate_rows(rows);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0][3], "conflicting");
  EXPECT_EQ(rows[1][3], "not_containing");
  // The reason also sorts, conflicting before not_containing. The repeated not_containing row is
  // dropped, and play 10 sorts after 2.
  EXPECT_EQ(rows[2][1], "10");
}

TEST(WellboreAgeAtomsTest, AllSlotsAscending) {
  WellboreAgePoint wellbore = {"1", {"PALEOCENE", "bogus", "TRIASSIC"}, 0, 0};
  // The bogus slot is ignored, and the atoms from both slots come out in age order, not slot
  // order.
  EXPECT_EQ(age_atoms_json(wellbore_age_atoms(wellbore)),
            R"(["Lower Triassic","Middle Triassic","Upper Triassic","Paleocene"])");
}

}  // namespace
}  // namespace sodir::enhance
