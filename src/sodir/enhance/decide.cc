/*
 * Decides the play links for one discovery and builds the link and rejected-candidate rows.
 * decide_discovery first rejects a discovery whose rows disagree. It then writes links for
 * published examples, finds the designated wellbore and collects its geometric candidates for
 * decide_by_candidates. That function links every containing play, or otherwise the nearest ties,
 * and records the rest as rejected candidates. Link rows have the 18 cells of kLinkColumns;
 * candidate rows have 12, with column 3 holding a reason. Once all rows are gathered,
 * order_link_rows and order_candidate_rows sort them and drop duplicate keys.
 */
#include "sodir/enhance/decide.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <compare>
#include <set>
#include <utility>

#include "sodir/id_order.h"
#include "util/merge_sort.h"

namespace sodir::enhance {
namespace {

// Written as the distance_method cell of every row built from a geometric candidate.
constexpr std::string_view kDistanceMethod = "local_equirectangular_polygon_boundary";

// Link and candidate rows share their first two columns.
constexpr size_t kDiscoveryColumn = 0;
constexpr size_t kPlayColumn = 1;
// In link rows this is the `source` cell; in candidate rows it is the rejection reason, which
// orders and keys them.
constexpr size_t kReasonColumn = 3;

// Numbers are written unquoted; no slots gives "[]".
std::string slots_json(std::span<const uint64_t> slots) {
  std::string json = "[";
  for (uint64_t slot : slots) {
    if (json.size() > 1) json += ',';
    json += std::to_string(slot);
  }
  json += ']';
  return json;
}

std::string play_ages_json(const PlayShape& play) {
  // A play without readable ages writes "[]", the same as a play with an empty list.
  if (!play.age_atoms) return "[]";
  return age_atoms_json(*play.age_atoms);
}

// Cells 6 to 12 of a geometric link, shared with the rejected candidates.
void append_match_cells(CellRow& row, const WellboreAgePoint& wellbore,
                        const PlayCandidate& candidate) {
  row.push_back(distance_text(candidate.distance));
  row.push_back(candidate.full ? "full" : "partial");
  row.push_back(age_atoms_json(candidate.matched_atoms));
  row.push_back(slots_json(candidate.matched_slots));
  row.push_back(age_atoms_json(wellbore_age_atoms(wellbore)));
  row.push_back(play_ages_json(*candidate.play));
  row.emplace_back(kDistanceMethod);
}

// Cells 6 to 12 of a row without a geometric match: no distance, coverage or
// method, and empty age lists.
void append_no_match_cells(CellRow& row) {
  // Seven cells, the same count as append_match_cells, so later cells stay under their columns.
  row.insert(row.end(), {"", "", "[]", "[]", "[]", "[]", ""});
}

// Whether the discovery's rows name two or more distinct pairs of
// (designated wellbore, field), blank cells counting as empty.
bool rows_disagree(std::span<const CsvRow* const> rows) {
  // Compares cell contents. For example, rows (W1, F1) and (W1, blank) disagree. Zero rows or one
  // row never disagree.
  std::set<std::pair<std::string_view, std::string_view>> pairs;
  for (const CsvRow* row : rows) {
    const std::string* wellbore = used_cell(*row, "wlbNpdidWellbore");
    const std::string* field = used_cell(*row, "fldNpdidField");
    pairs.emplace(wellbore ? std::string_view(*wellbore) : std::string_view(),
                  field ? std::string_view(*field) : std::string_view());
    if (pairs.size() > 1) return true;
  }
  return false;
}

std::strong_ordering cmp_by_id_columns(const CellRow& a, const CellRow& b) {
  auto order = cmp_numeric_or_text(a[kDiscoveryColumn], b[kDiscoveryColumn]);
  if (order != 0) return order;
  return cmp_numeric_or_text(a[kPlayColumn], b[kPlayColumn]);
}

// Candidates by distance (total order), then by play id; stable.
void order_candidates(std::vector<PlayCandidate>& candidates) {
  util::stable_merge_sort(candidates, [](const PlayCandidate& a, const PlayCandidate& b) {
    // std::strong_order gives doubles a total order, so even NaN distances have a fixed place and
    // the comparator stays a valid ordering. Equal distances fall back to play id.
    auto order = std::strong_order(a.distance, b.distance);
    if (order != 0) return order < 0;
    return cmp_numeric_or_text(a.play->id, b.play->id) < 0;
  });
}

}  // namespace

std::optional<std::string_view> row_wellbore_id(const CsvRow& row) {
  // A blank cell counts as no wellbore.
  const std::string* id = used_cell(row, "wlbNpdidWellbore");
  if (id == nullptr) return std::nullopt;
  return *id;
}

std::vector<PlayCandidate> collect_candidates(const geo::Context& context,
                                              std::span<const PlayShape> plays,
                                              const WellboreAgePoint& wellbore) {
  std::vector<PlayCandidate> candidates;
  PlayCandidates sequence = play_candidates(context, plays, wellbore);
  while (auto candidate = sequence.next()) candidates.push_back(std::move(*candidate));
  return candidates;
}

std::vector<const PlayCandidate*> contained_candidates(std::span<const PlayCandidate> candidates) {
  std::vector<const PlayCandidate*> contained;
  for (const PlayCandidate& candidate : candidates) {
    // A distance within the tolerance counts as lying inside the play.
    if (candidate.distance <= kDistanceToleranceM) contained.push_back(&candidate);
  }
  return contained;
}

std::vector<const PlayCandidate*> nearest_ties(std::span<const PlayCandidate> candidates,
                                               double best) {
  std::vector<const PlayCandidate*> ties;
  for (const PlayCandidate& candidate : candidates) {
    // The tolerance is applied on both sides of `best`. When `best` is the smallest distance, this
    // keeps the candidates no more than the tolerance beyond it.
    if (std::fabs(candidate.distance - best) <= kDistanceToleranceM) ties.push_back(&candidate);
  }
  return ties;
}

// Always three decimals, e.g. 12.3456 gives "12.346".
std::string distance_text(double metres) { return fmt::format("{:.3f}", metres); }

std::vector<AgeAtom> wellbore_age_atoms(const WellboreAgePoint& wellbore) {
  std::vector<AgeAtom> atoms;
  for (const std::string& age : wellbore.ages) {
    // Ages outside the vocabulary add nothing. The sort and unique below leave ascending, distinct
    // atoms: "JURASSIC" with "LATE JURASSIC" gives LowerJurassic, MiddleJurassic, UpperJurassic.
    if (auto slot = age_atoms_of(age)) atoms.insert(atoms.end(), slot->begin(), slot->end());
  }
  std::sort(atoms.begin(), atoms.end());
  atoms.erase(std::unique(atoms.begin(), atoms.end()), atoms.end());
  return atoms;
}

// Builds all 18 link cells. The link is marked inferred, and `tie_count` and `ambiguous` are
// written as passed.
CellRow designated_wellbore_link(std::string_view discovery_id, const WellboreAgePoint& wellbore,
                                 const PlayCandidate& candidate, std::string_view match_method,
                                 uint64_t tie_count, bool ambiguous) {
  CellRow row;
  row.reserve(kLinkColumns.size());
  row.emplace_back(discovery_id);
  row.push_back(candidate.play->id);
  row.push_back(wellbore.id);
  row.emplace_back("sodir_designated_discovery_wellbore");
  row.emplace_back(match_method);
  append_match_cells(row, wellbore, candidate);
  row.emplace_back("true");
  row.push_back(std::to_string(tie_count));
  row.emplace_back(ambiguous ? "true" : "false");
  row.emplace_back("designated_discovery_wellbore");
  // The source_url and source_accessed_on cells stay empty for geometric links.
  row.emplace_back();
  row.emplace_back();
  return row;
}

// A published example has no wellbore or geometry, is not inferred, and stands alone, so its tie
// count is 1.
CellRow curated_link(std::string_view discovery_id, const CuratedPlayRow& curated) {
  CellRow row = {std::string(discovery_id), std::to_string(curated.play_id), "",
                 std::string(curated.source_label), "published_discovery_example"};
  append_no_match_cells(row);
  row.insert(row.end(), {"false", "1", "false", "discovery_published_example",
                         std::string(curated.source_url), std::string(curated.accessed_on)});
  return row;
}

CellRow rejected_candidate_row(std::string_view discovery_id, const WellboreAgePoint& wellbore,
                               const PlayCandidate& candidate, std::string_view reason) {
  CellRow row;
  row.reserve(12);
  row.emplace_back(discovery_id);
  row.push_back(candidate.play->id);
  row.push_back(wellbore.id);
  row.emplace_back(reason);
  // Records whether the rejected play contained the wellbore or was only near it.
  row.emplace_back(candidate.distance <= kDistanceToleranceM ? "contains" : "nearest");
  append_match_cells(row, wellbore, candidate);
  return row;
}

CellRow conflicting_discovery_row(std::string_view discovery_id) {
  // Carries no play, wellbore or match method; only the discovery id and the reason are set.
  CellRow row = {std::string(discovery_id), "", "", "conflicting_discovery_rows", ""};
  append_no_match_cells(row);
  return row;
}

DecisionCounts decide_discovery(const geo::Context& context, std::string_view discovery_id,
                                std::span<const CsvRow* const> rows,
                                std::span<const CuratedPlayRow* const> curated,
                                const WellboreIndex& wellbores, std::span<const PlayShape> plays,
                                std::vector<CellRow>& links, std::vector<CellRow>& candidates) {
  DecisionCounts counts;
  // Disagreeing rows stop everything, published examples included; the discovery counts as
  // unmatched.
  if (rows_disagree(rows)) {
    candidates.push_back(conflicting_discovery_row(discovery_id));
    counts.unmatched = 1;
    return counts;
  }

  CuratedPlaySet curated_plays;
  // Published-example links go first, and their play ids are kept so that geometric candidates for
  // the same plays are neither linked nor rejected again.
  for (const CuratedPlayRow* row : curated) {
    links.push_back(curated_link(discovery_id, *row));
    curated_plays.insert(std::to_string(row->play_id));
  }
  const bool has_curated = !curated.empty();

  std::optional<std::string_view> wellbore_id;
  // Rows that passed rows_disagree all share one wellbore cell, so the first row stands for all of
  // them.
  if (!rows.empty()) wellbore_id = row_wellbore_id(*rows.front());
  auto wellbore = wellbore_id ? wellbores.find(*wellbore_id) : wellbores.end();
  // With no wellbore id, or one missing from the index, the discovery is unmatched only if it had
  // no published example.
  if (wellbore == wellbores.end()) {
    if (!has_curated) counts.unmatched = 1;
    return counts;
  }
  return decide_by_candidates(discovery_id, wellbore->second,
                              collect_candidates(context, plays, wellbore->second), has_curated,
                              curated_plays, links, candidates);
}

DecisionCounts decide_by_candidates(std::string_view discovery_id, const WellboreAgePoint& wellbore,
                                    std::vector<PlayCandidate> found, bool has_curated,
                                    const CuratedPlaySet& curated_plays,
                                    std::vector<CellRow>& links, std::vector<CellRow>& candidates) {
  DecisionCounts counts;
  if (found.empty()) {
    if (!has_curated) counts.unmatched = 1;
    return counts;
  }
  // After ordering, the nearest candidate is first, which the fallback below relies on.
  order_candidates(found);
  auto is_curated = [&](const PlayCandidate& c) { return curated_plays.contains(c.play->id); };

  std::vector<const PlayCandidate*> contained = contained_candidates(found);
  // Containment takes precedence. Every containing play not already given by a published example
  // is linked. The tie count includes containing published plays, and these links are never marked
  // ambiguous.
  if (!contained.empty()) {
    for (const PlayCandidate* candidate : contained) {
      if (is_curated(*candidate)) continue;
      links.push_back(designated_wellbore_link(discovery_id, wellbore, *candidate, "contains",
                                               contained.size(), false));
      ++counts.contained;
    }
    for (const PlayCandidate& candidate : found) {
      // Only plays that neither contain the wellbore nor are published examples are rejected.
      if (candidate.distance <= kDistanceToleranceM || is_curated(candidate)) continue;
      candidates.push_back(
          rejected_candidate_row(discovery_id, wellbore, candidate, "not_containing"));
    }
    return counts;
  }
  // With published examples and no containing play, the nearest fallback is skipped and no
  // rejected rows are written.
  if (has_curated) return counts;

  const double best = found.front().distance;
  std::vector<const PlayCandidate*> ties = nearest_ties(found, best);
  for (const PlayCandidate* tie : ties) {
    links.push_back(designated_wellbore_link(discovery_id, wellbore, *tie, "nearest", ties.size(),
                                             ties.size() > 1));
    ++counts.nearest;
  }
  for (const PlayCandidate& candidate : found) {
    // Skips exactly the ties linked above; every farther candidate is rejected.
    if (std::fabs(candidate.distance - best) <= kDistanceToleranceM) continue;
    candidates.push_back(
        rejected_candidate_row(discovery_id, wellbore, candidate, "farther_fallback_candidate"));
  }
  return counts;
}

bool cmp_link_rows(const CellRow& a, const CellRow& b) { return cmp_by_id_columns(a, b) < 0; }

bool cmp_candidate_rows(const CellRow& a, const CellRow& b) {
  auto order = cmp_by_id_columns(a, b);
  if (order != 0) return order < 0;
  // Rows with equal ids are then ordered by the reason's bytes.
  return a[kReasonColumn] < b[kReasonColumn];
}

bool same_link_key(const CellRow& a, const CellRow& b) {
  return a[kDiscoveryColumn] == b[kDiscoveryColumn] && a[kPlayColumn] == b[kPlayColumn];
}

bool same_candidate_key(const CellRow& a, const CellRow& b) {
  return same_link_key(a, b) && a[kReasonColumn] == b[kReasonColumn];
}

void order_link_rows(std::vector<CellRow>& rows) {
  util::stable_merge_sort(rows, cmp_link_rows);
  // The stable sort keeps rows with one key in the order they were added, and unique keeps the
  // first, so the earliest-added link for a (discovery, play) pair survives.
  rows.erase(std::unique(rows.begin(), rows.end(), same_link_key), rows.end());
}

void order_candidate_rows(std::vector<CellRow>& rows) {
  util::stable_merge_sort(rows, cmp_candidate_rows);
  // Duplicates here must share discovery, play and reason; the first one added is kept.
  rows.erase(std::unique(rows.begin(), rows.end(), same_candidate_key), rows.end());
}

}  // namespace sodir::enhance
