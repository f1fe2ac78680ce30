#ifndef PLOXEN_SODIR_ENHANCE_PLAYS_H_
#define PLOXEN_SODIR_ENHANCE_PLAYS_H_

// The plays of play.csv as outlines, and the plays whose age is compatible
// with a wellbore's hydrocarbon-bearing ages, with the wellbore's distance to
// each in a local plane about the wellbore.

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "sodir/enhance/ages.h"
#include "sodir/enhance/csv.h"
#include "sodir/error.h"
#include "sodir/geo/context.h"
#include "sodir/geo/local_distance.h"
#include "sodir/geo/projection.h"

namespace sodir::enhance {

// One play of play.csv.
struct PlayShape {
  geo::Geometry geometry;  // polygon or multipolygon, degrees
  std::string id;          // the plyNPDID cell, untrimmed
  std::string age;         // the plyAge cell, untrimmed
  // age_atoms_of(age), looked up once.
  std::optional<std::span<const AgeAtom>> age_atoms;
  // The outline prepared for distances from many wellbores; none when GEOS
  // could not prepare it (the outline is then projected whole each time).
  std::optional<geo::LocalDistanceIndex> distance_index;
};

// A wellbore of wellbore.csv with a usable point.
struct WellboreAgePoint {
  std::string id;                   // wlbNpdidWellbore
  std::array<std::string, 3> ages;  // wlbAgeWithHc1..3, empty when blank
  double longitude = 0;             // degrees
  double latitude = 0;              // degrees
};

// One play compatible with one wellbore.
struct PlayCandidate {
  std::vector<AgeAtom> matched_atoms;   // ascending, no repeats
  std::vector<uint64_t> matched_slots;  // 1 to 3, ascending
  const PlayShape* play = nullptr;
  double distance = 0;  // metres, finite; 0 when the play covers the wellbore
  bool full = false;    // some matching slot has all its atoms among the play's
};

// The plays of the play.csv rows, in row order before sorting: rows with a
// non-blank plyNPDID, plyAge and wkt_geometry whose geometry is a polygon or
// multipolygon of finite longitudes and latitudes (|x| <= 180, |y| <= 90)
// with at least 4 coordinates; others are passed over. Sorted stably by id
// with cmp_numeric_or_text; equal ids are kept.
std::vector<PlayShape> plays_from_rows(const geo::Context& context,
                                       std::span<const CsvRow> play_rows);

// plays_from_rows of the play.csv at `path`; the row reader's error when it
// cannot be read.
SodirResult<std::vector<PlayShape>> load_plays(const geo::Context& context,
                                               const std::filesystem::path& path);

// The candidates of one wellbore, play by play in list order, at most one per
// play: a play is a candidate when some hydrocarbon slot's atoms meet the
// play's atoms; its outline is then projected about the wellbore and the
// distance taken. Plays whose distance is not finite are left out.
class PlayCandidates {
 public:
  PlayCandidates(const geo::Context& context, std::span<const PlayShape> plays,
                 const WellboreAgePoint& wellbore);

  // The next candidate, or none at the end.
  std::optional<PlayCandidate> next();

 private:
  // The wellbore's distance to the play in the local plane; NaN when GEOS fails.
  double distance_to(const PlayShape& play) const;

  const geo::Context& context_;
  std::span<const PlayShape> plays_;
  size_t position_ = 0;
  // The atoms of each hydrocarbon slot as bits by atom code; 0 when it has none.
  std::array<uint32_t, 3> slot_masks_{};
  double longitude_;       // the wellbore's, degrees
  double latitude_;        // the wellbore's, degrees
  geo::LocalFrame frame_;  // about the wellbore
  geo::Geometry origin_;   // the wellbore in that frame
};

PlayCandidates play_candidates(const geo::Context& context, std::span<const PlayShape> plays,
                               const WellboreAgePoint& wellbore);

}  // namespace sodir::enhance

#endif  // PLOXEN_SODIR_ENHANCE_PLAYS_H_
