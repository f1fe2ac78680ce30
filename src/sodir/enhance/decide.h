#ifndef PLOXEN_SODIR_ENHANCE_DECIDE_H_
#define PLOXEN_SODIR_ENHANCE_DECIDE_H_

// The links of one discovery to plays: its published examples, then the plays
// that contain its designated wellbore or, when none does, the nearest ones;
// every other compatible play becomes a rejected candidate. Also the row
// builders of the link and candidate files and their order.

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "sodir/enhance/csv.h"
#include "sodir/enhance/curated.h"
#include "sodir/enhance/plays.h"
#include "sodir/geo/context.h"

namespace sodir::enhance {

// Containment (distance at most this) and nearest ties (within this of the
// best distance), in metres.
inline constexpr double kDistanceToleranceM = 0.001;

// Wellbore id text to its point and ages.
using WellboreIndex = std::map<std::string, WellboreAgePoint, std::less<>>;

// What one decision adds to the pass's counters.
struct DecisionCounts {
  uint64_t contained = 0;  // "contains" links made
  uint64_t nearest = 0;    // "nearest" links made
  uint64_t unmatched = 0;  // 0 or 1
};

// Decides one discovery (its id text, its rows in file order, its curated
// discovery rows in table order) and appends its link rows (18 cells) and
// candidate rows (12 cells).
DecisionCounts decide_discovery(const geo::Context& context, std::string_view discovery_id,
                                std::span<const CsvRow* const> rows,
                                std::span<const CuratedPlayRow* const> curated,
                                const WellboreIndex& wellbores, std::span<const PlayShape> plays,
                                std::vector<CellRow>& links, std::vector<CellRow>& candidates);

// The play ids of a discovery's curated rows, in decimal.
using CuratedPlaySet = std::set<std::string, std::less<>>;

// Steps after the designated wellbore's candidates are found: orders them by
// distance, then play id, and links the containing plays or, when none
// contains the wellbore and `has_curated` is false, the nearest ones; the
// other candidates become rejected rows. Plays in `curated_plays` get neither
// a geometric link nor a rejection when some play contains the wellbore.
DecisionCounts decide_by_candidates(std::string_view discovery_id, const WellboreAgePoint& wellbore,
                                    std::vector<PlayCandidate> found, bool has_curated,
                                    const CuratedPlaySet& curated_plays,
                                    std::vector<CellRow>& links, std::vector<CellRow>& candidates);

// The row's wlbNpdidWellbore when not blank, exactly as read.
std::optional<std::string_view> row_wellbore_id(const CsvRow& row);

// Everything play_candidates yields for the wellbore, in play order.
std::vector<PlayCandidate> collect_candidates(const geo::Context& context,
                                              std::span<const PlayShape> plays,
                                              const WellboreAgePoint& wellbore);

// The candidates at most kDistanceToleranceM away, in the given order.
std::vector<const PlayCandidate*> contained_candidates(std::span<const PlayCandidate> candidates);

// The candidates within kDistanceToleranceM of `best`, in the given order.
std::vector<const PlayCandidate*> nearest_ties(std::span<const PlayCandidate> candidates,
                                               double best);

// The link row of a geometric match ("contains" or "nearest").
CellRow designated_wellbore_link(std::string_view discovery_id, const WellboreAgePoint& wellbore,
                                 const PlayCandidate& candidate, std::string_view match_method,
                                 uint64_t tie_count, bool ambiguous);

// The link row of a published discovery example.
CellRow curated_link(std::string_view discovery_id, const CuratedPlayRow& row);

// The candidate row of a rejected candidate ("not_containing" or
// "farther_fallback_candidate").
CellRow rejected_candidate_row(std::string_view discovery_id, const WellboreAgePoint& wellbore,
                               const PlayCandidate& candidate, std::string_view reason);

// The candidate row of a discovery whose rows disagree.
CellRow conflicting_discovery_row(std::string_view discovery_id);

// The atoms of the wellbore's three age slots together, ascending, no repeats.
std::vector<AgeAtom> wellbore_age_atoms(const WellboreAgePoint& wellbore);

// A distance in metres with exactly three decimals, ties to even.
std::string distance_text(double metres);

// Link rows: by cmp_numeric_or_text of dscNpdidDiscovery, then of plyNPDID.
bool cmp_link_rows(const CellRow& a, const CellRow& b);
// Candidate rows: the same, then rejection_reason by bytes.
bool cmp_candidate_rows(const CellRow& a, const CellRow& b);
// Duplicates: the same texts in those columns.
bool same_link_key(const CellRow& a, const CellRow& b);
bool same_candidate_key(const CellRow& a, const CellRow& b);

// Sorts stably by the row order and drops each row that repeats the key of
// the row before it.
void order_link_rows(std::vector<CellRow>& rows);
void order_candidate_rows(std::vector<CellRow>& rows);

}  // namespace sodir::enhance

#endif  // PLOXEN_SODIR_ENHANCE_DECIDE_H_
