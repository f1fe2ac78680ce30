/*
 * Tests load_plays, which reads play.csv into a sorted list of PlayShape values, and
 * collect_candidates, which measures a wellbore point against the loaded plays and keeps those
 * whose ages overlap the wellbore's age slots. The load helper writes the CSV into a throwaway
 * scratch directory. It fails the test on a load error and then returns an empty list. Distances
 * are checked through distance_text, which prints metres with three decimals, so projected
 * distances can be compared as exact strings.
 */
#include "sodir/enhance/plays.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sodir/enhance/decide.h"
#include "support/scratch_dir.h"

namespace sodir::enhance {
namespace {

using testing_support::ScratchDir;
using testing_support::WriteFile;

// A one-degree square over longitudes 2 to 3 and latitudes 59 to 60, with its ring closed.
constexpr const char* kSquare = "POLYGON((2 59, 3 59, 3 60, 2 60, 2 59))";

std::vector<PlayShape> load(const geo::Context& context, const std::string& csv) {
  ScratchDir scratch;
  WriteFile(scratch.path() / "play.csv", csv);
  auto plays = load_plays(context, scratch.path() / "play.csv");
  EXPECT_TRUE(plays) << message(plays.error());
  return plays ? std::move(*plays) : std::vector<PlayShape>{};
}

std::vector<std::string> ids_of(const std::vector<PlayShape>& plays) {
  std::vector<std::string> ids;
  for (const PlayShape& play : plays) ids.push_back(play.id);
  return ids;
}

// Builds wellbore 5001 with up to three age slots; an empty string stands for an unfilled slot.
WellboreAgePoint wellbore_at(double longitude, double latitude, std::string slot1,
                             std::string slot2 = "", std::string slot3 = "") {
  return {"5001", {std::move(slot1), std::move(slot2), std::move(slot3)}, longitude, latitude};
}

TEST(LoadPlaysTest, KeepsPolygonalPlaysInRange) {
  geo::Context context;
  std::string csv = "plyNPDID,plyAge,wkt_geometry\n";
  csv += "1,JURASSIC,\"" + std::string(kSquare) + "\"\n";
  csv += "2,JURASSIC,POINT(2 59)\n";
  csv += "3,JURASSIC,\"LINESTRING(2 59, 3 60)\"\n";
  csv += "4,JURASSIC,\"GEOMETRYCOLLECTION(POLYGON((2 59, 3 59, 3 60, 2 59)))\"\n";
  csv += "5,JURASSIC,\"POLYGON((2 59, 180.5 59, 3 60, 2 59))\"\n";
  csv += "6,JURASSIC,\"POLYGON((2 59, 3 59, 2 59))\"\n";
  csv += "7,JURASSIC,\"POLYGON((2 59, 3 59, 3 60))\"\n";  // closed when read
  csv += "8,JURASSIC,\"MULTIPOLYGON(((2 59, 3 59, 3 60, 2 59)),((4 59, 5 59, 5 60, 4 59)))\"\n";
  csv += " ,JURASSIC,\"" + std::string(kSquare) + "\"\n";
  csv += "10, ,\"" + std::string(kSquare) + "\"\n";
  csv += "11,JURASSIC,\"POLYGON((2 59, 3 59, 3 60, 2 59)) junk\"\n";
  csv += "12,INDETERMINATE,\"" + std::string(kSquare) + "\"\n";
  csv += "13,JURASSIC\n";
  std::vector<PlayShape> plays = load(context, csv);
  // The plays kept are the closed square, the ring missing its closing point, the multipolygon and
  // the INDETERMINATE play. Dropped are point, line and collection geometries, a longitude beyond
  // 180, a ring of three positions, a blank id or age, text after the geometry, and a row with no
  // geometry column.
  EXPECT_EQ(ids_of(plays), (std::vector<std::string>{"1", "7", "8", "12"}));
  // INDETERMINATE is kept but gets no age atoms, so it can never match a wellbore age.
  EXPECT_FALSE(plays.back().age_atoms);
}

TEST(LoadPlaysTest, SortsIdsNumericallyOrByBytes) {
  geo::Context context;
  std::string row = ",LATE JURASSIC,\"" + std::string(kSquare) + "\"\n";
  // When every id is numeric, 9 sorts before 10.
  auto numeric = load(context, "plyNPDID,plyAge,wkt_geometry\n10" + row + "9" + row);
  EXPECT_EQ(ids_of(numeric), (std::vector<std::string>{"9", "10"}));
  // One non-numeric id makes the sort compare bytes, so 10 comes before 9a.
  auto mixed = load(context, "plyNPDID,plyAge,wkt_geometry\n9a" + row + "10" + row);
  EXPECT_EQ(ids_of(mixed), (std::vector<std::string>{"10", "9a"}));
  // Equal ids keep their file order.
  auto equal =
      load(context, "plyAge,wkt_geometry,plyNPDID\nLATE JURASSIC,\"" + std::string(kSquare) +
                        "\",07\nJURASSIC,\"" + std::string(kSquare) + "\",7\n");
  // 07 and 7 are equal as numbers. The columns are also in a different order here, which shows
  // they are looked up by header name.
  ASSERT_EQ(equal.size(), 2u);
  EXPECT_EQ(equal[0].age, "LATE JURASSIC");
}

TEST(LoadPlaysTest, ReadErrorIsReturned) {
  geo::Context context;
  ScratchDir scratch;
  // Nothing was written, so the missing play.csv comes back as a Csv-kind error.
  auto plays = load_plays(context, scratch.path() / "play.csv");
  ASSERT_FALSE(plays);
  EXPECT_EQ(plays.error().kind, SodirErrorKind::Csv);
}

TEST(PlayCandidatesTest, DistancesInTheLocalPlane) {
  geo::Context context;
  auto plays = load(context, "plyNPDID,plyAge,wkt_geometry\n260,LATE JURASSIC,\"" +
                                 std::string(kSquare) + "\"\n");
  ASSERT_EQ(plays.size(), 1u);
  // Both offsets are 0.009 degrees. North of the top edge that is 1000.756 metres. East of the
  // side edge at latitude 59.5 a degree of longitude shrinks by cos 59.5°, about 0.5075, which
  // gives 507.922. Points on or inside the outline measure zero.
  struct Case {
    double longitude, latitude;
    const char* distance;
  } cases[] = {
      {2.5, 60.009, "1000.756"},  // north of the east-west edge
      {3.009, 59.5, "507.922"},   // east of the north-south edge
      {2.5, 60, "0.000"},         // on the outline
      {2.5, 59.5, "0.000"},       // inside
  };
  for (const Case& c : cases) {
    auto candidates =
        collect_candidates(context, plays, wellbore_at(c.longitude, c.latitude, "JURASSIC"));
    ASSERT_EQ(candidates.size(), 1u);
    EXPECT_EQ(distance_text(candidates[0].distance), c.distance)
        << c.longitude << " " << c.latitude;
  }
}

TEST(PlayCandidatesTest, APointInAHoleIsAsFarAsItsRing) {
  geo::Context context;
  auto plays = load(context,
                    "plyNPDID,plyAge,wkt_geometry\n1,JURASSIC,\"POLYGON((2 59, 3 59, 3 60, 2 60, 2 "
                    "59), (2.4 59.4, 2.6 59.4, 2.6 59.6, 2.4 59.6, 2.4 59.4))\"\n");
  // The wellbore sits at the centre of the hole, 0.1 degree from each of the hole's edges.
  auto candidates = collect_candidates(context, plays, wellbore_at(2.5, 59.5, "JURASSIC"));
  ASSERT_EQ(candidates.size(), 1u);
  // The hole's east and west edges, 0.1 degree of longitude away, are nearer than its outline.
  double x = 2.6, y = 59.5;
  // Projecting a point on the hole's east edge into a frame centred on the wellbore gives its
  // eastward offset in metres as x, and that must equal the candidate distance. The north and
  // south edges, also 0.1 degree away, are farther because latitude is not shrunk by the cosine.
  geo::project_coords(geo::local_frame(2.5 * geo::kRadiansPerDegree, 59.5 * geo::kRadiansPerDegree),
                      x, y);
  EXPECT_DOUBLE_EQ(candidates[0].distance, x);
  EXPECT_EQ(distance_text(candidates[0].distance), "5643.577");
}

TEST(PlayCandidatesTest, AgeSlots) {
  geo::Context context;
  auto plays =
      load(context, "plyNPDID,plyAge,wkt_geometry\n260,LATE JURASSIC,\"" + std::string(kSquare) +
                        "\"\n261,PALEOCENE,\"" + std::string(kSquare) + "\"\n262,INDETERMINATE,\"" +
                        std::string(kSquare) + "\"\n");
  // Only play 260 overlaps JURASSIC; the PALEOCENE and INDETERMINATE plays give no candidate.
  auto partial = collect_candidates(context, plays, wellbore_at(2.5, 59.5, "JURASSIC"));
  ASSERT_EQ(partial.size(), 1u);
  EXPECT_EQ(partial[0].play->id, "260");
  EXPECT_FALSE(partial[0].full);
  EXPECT_EQ(partial[0].matched_atoms, std::vector<AgeAtom>{AgeAtom::UpperJurassic});
  EXPECT_EQ(partial[0].matched_slots, std::vector<uint64_t>{1});

  // A second filled slot that also matches makes the match full, while the matched atoms stay
  // Upper Jurassic.
  auto full = collect_candidates(context, plays, wellbore_at(2.5, 59.5, "JURASSIC", "OXFORDIAN"));
  ASSERT_EQ(full.size(), 1u);
  EXPECT_TRUE(full[0].full);
  EXPECT_EQ(full[0].matched_atoms, std::vector<AgeAtom>{AgeAtom::UpperJurassic});
  EXPECT_EQ(full[0].matched_slots, (std::vector<uint64_t>{1, 2}));

  // The empty first slot is skipped and Miocene matches no play; only TERTIARY in slot 3 matches
  // the PALEOCENE play, so the match stays partial.
  auto third =
      collect_candidates(context, plays, wellbore_at(2.5, 59.5, "", "Miocene", "TERTIARY"));
  ASSERT_EQ(third.size(), 1u);
  EXPECT_EQ(third[0].play->id, "261");
  EXPECT_EQ(third[0].matched_slots, std::vector<uint64_t>{3});
  EXPECT_FALSE(third[0].full);

  // A wellbore whose only age is INDETERMINATE matches no play at all.
  EXPECT_TRUE(collect_candidates(context, plays, wellbore_at(2.5, 59.5, "INDETERMINATE")).empty());
}

TEST(PlayCandidatesTest, MatchedAtomsJoinSlotsInCodeOrder) {
  geo::Context context;
  auto plays = load(context, "plyNPDID,plyAge,wkt_geometry\n1,Permian-Palaeocene,\"" +
                                 std::string(kSquare) + "\"\n");
  // The matched atoms come out Triassic first even though PALEOCENE fills slot 1, and DANIAN adds
  // no atom of its own. All three slots match, so the candidate is full.
  auto candidates =
      collect_candidates(context, plays, wellbore_at(2.5, 59.5, "PALEOCENE", "TRIASSIC", "DANIAN"));
  ASSERT_EQ(candidates.size(), 1u);
  EXPECT_EQ(candidates[0].matched_atoms,
            (std::vector<AgeAtom>{AgeAtom::LowerTriassic, AgeAtom::MiddleTriassic,
                                  AgeAtom::UpperTriassic, AgeAtom::Paleocene}));
  EXPECT_EQ(candidates[0].matched_slots, (std::vector<uint64_t>{1, 2, 3}));
  EXPECT_TRUE(candidates[0].full);
}

}  // namespace
}  // namespace sodir::enhance
