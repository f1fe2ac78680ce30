/*
 * Turns play.csv rows into outlines sorted by id, then walks those plays lazily for one wellbore,
 * yielding each play whose age atoms overlap one of the wellbore's three hydrocarbon age slots.
 * Age sets are bit masks by atom code, so overlap is a bitwise and. Distances are measured in a
 * local plane centred on the wellbore: through the play's prepared index when it has one,
 * otherwise by projecting the whole outline and measuring to the origin. Each candidate points
 * into the plays span, which must outlive it.
 */
#include "sodir/enhance/plays.h"

#include <cmath>
#include <limits>
#include <utility>

#include "sodir/geo/coords.h"
#include "sodir/geo/distance.h"
#include "sodir/geo/wkt.h"
#include "sodir/id_order.h"
#include "util/merge_sort.h"

namespace sodir::enhance {
namespace {

// A set of age atoms as bits by code.
using AtomMask = uint32_t;

// Each atom code is a bit position, so codes must be below 32; atoms with codes 1 and 3 give
// 0b1010.
AtomMask mask_of(std::span<const AgeAtom> atoms) {
  AtomMask mask = 0;
  for (AgeAtom atom : atoms) mask |= AtomMask{1} << static_cast<unsigned>(atom);
  return mask;
}

std::vector<AgeAtom> atoms_of(AtomMask mask) {
  std::vector<AgeAtom> atoms;
  // Stops once no set bit remains at or above code, so atoms come out ascending and without
  // repeats; 0b1010 gives codes 1 and 3.
  for (unsigned code = 0; mask >> code != 0; ++code) {
    if (mask & (AtomMask{1} << code)) atoms.push_back(static_cast<AgeAtom>(code));
  }
  return atoms;
}

// The play of one row, or none when the row is passed over.
std::optional<PlayShape> play_of_row(const geo::Context& context, const CsvRow& row) {
  const std::string* id = used_cell(row, "plyNPDID");
  const std::string* age = used_cell(row, "plyAge");
  const std::string* wkt = used_cell(row, "wkt_geometry");
  if (id == nullptr || age == nullptr || wkt == nullptr) return std::nullopt;
  geo::Geometry geometry = geo::read_wkt(context, *wkt);
  if (!geometry) return std::nullopt;
  int kind = GEOSGeomTypeId_r(context.handle(), geometry.get());
  if (kind != GEOS_POLYGON && kind != GEOS_MULTIPOLYGON) return std::nullopt;
  if (!geo::in_lon_lat_range(context, geometry.get())) return std::nullopt;
  // A closed ring repeats its first coordinate, so fewer than 4 coordinates cannot outline an
  // area.
  if (geo::coordinate_count(context, geometry.get()) < 4) return std::nullopt;
  auto index = geo::LocalDistanceIndex::build(context, geometry.get());
  // age_atoms is none when the age is not recognised; next then passes the play over.
  return PlayShape{std::move(geometry), *id, *age, age_atoms_of(*age), std::move(index)};
}

}  // namespace

std::vector<PlayShape> plays_from_rows(const geo::Context& context,
                                       std::span<const CsvRow> play_rows) {
  std::vector<PlayShape> plays;
  for (const CsvRow& row : play_rows) {
    if (auto play = play_of_row(context, row)) plays.push_back(std::move(*play));
  }
  util::stable_merge_sort(plays, [](const PlayShape& a, const PlayShape& b) {
    return cmp_numeric_or_text(a.id, b.id) < 0;
  });
  return plays;
}

SodirResult<std::vector<PlayShape>> load_plays(const geo::Context& context,
                                               const std::filesystem::path& path) {
  auto rows = read_csv_rows(path);
  if (!rows) return std::unexpected(std::move(rows.error()));
  return plays_from_rows(context, *rows);
}

PlayCandidates::PlayCandidates(const geo::Context& context, std::span<const PlayShape> plays,
                               const WellboreAgePoint& wellbore)
    : context_(context),
      plays_(plays),
      longitude_(wellbore.longitude),
      latitude_(wellbore.latitude),
      frame_(geo::local_frame(wellbore.longitude * geo::kRadiansPerDegree,
                              wellbore.latitude * geo::kRadiansPerDegree)) {
  bool any_age = false;
  for (size_t k = 0; k < slot_masks_.size(); ++k) {
    // A blank or unrecognised age leaves its slot's mask at 0, and that slot matches no play.
    if (auto atoms = age_atoms_of(wellbore.ages[k])) slot_masks_[k] = mask_of(*atoms);
    any_age = any_age || slot_masks_[k] != 0;
  }
  // A wellbore without a known age has no candidate: skip the plays at once.
  if (!any_age) position_ = plays_.size();
  origin_ = geo::make_point(context, 0, 0);
}

std::optional<PlayCandidate> PlayCandidates::next() {
  while (position_ < plays_.size()) {
    const PlayShape& play = plays_[position_++];
    if (!play.age_atoms) continue;
    AtomMask play_mask = mask_of(*play.age_atoms);
    AtomMask matched = 0;
    PlayCandidate candidate;
    for (size_t k = 0; k < slot_masks_.size(); ++k) {
      // Slot masks {0b0110, 0, 0b1000} against play mask 0b0011: slot 1 meets it in 0b0010, so
      // matched_slots is [1] and matched_atoms holds code 1. full stays false because slot 1's
      // code 2 is not in the play.
      AtomMask common = slot_masks_[k] & play_mask;
      if (common == 0) continue;
      matched |= common;
      candidate.matched_slots.push_back(k + 1);
      if (common == slot_masks_[k]) candidate.full = true;
    }
    if (matched == 0) continue;
    candidate.distance = distance_to(play);
    // A non-finite distance drops this play only; the walk goes on to the next one.
    if (!std::isfinite(candidate.distance)) continue;
    candidate.matched_atoms = atoms_of(matched);
    candidate.play = &play;
    return candidate;
  }
  return std::nullopt;
}

double PlayCandidates::distance_to(const PlayShape& play) const {
  if (play.distance_index) {
    return play.distance_index->distance_from(context_, frame_, longitude_, latitude_);
  }
  // Without an index, the outline is projected afresh on every call, and the distance is taken to
  // the wellbore at the frame's origin.
  geo::Geometry projected = geo::project_polygon(context_, play.geometry.get(), frame_);
  if (!projected || !origin_) return std::numeric_limits<double>::quiet_NaN();
  return geo::distance(context_, projected.get(), origin_.get());
}

PlayCandidates play_candidates(const geo::Context& context, std::span<const PlayShape> plays,
                               const WellboreAgePoint& wellbore) {
  return PlayCandidates(context, plays, wellbore);
}

}  // namespace sodir::enhance
