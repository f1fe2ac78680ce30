#ifndef PLOXEN_SODIR_PREPROCESS_DRIVER_H_
#define PLOXEN_SODIR_PREPROCESS_DRIVER_H_

// The preprocessing pass over the Sodir CSV cache: foreign keys the service
// gives only as names, the optional discovery-play enhancement and discovery
// volumes, the valid-time copies and the derived tables.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "sodir/derived/mod.h"
#include "sodir/error.h"
#include "sodir/table.h"

namespace sodir::preprocess {

// The counts of one preprocessing run. A foreign-key counter is none when an
// input file of its pass was absent.
struct PreprocessReport {
  std::optional<uint64_t> petreg_licence_pk;
  std::optional<uint64_t> seismic_progress_fk;
  std::optional<uint64_t> chrono_parent_fk;
  std::optional<uint64_t> announced_block_fk;
  uint64_t discovery_play_links = 0;
  uint64_t discovery_play_contained = 0;
  uint64_t discovery_play_nearest = 0;
  uint64_t discovery_play_unmatched = 0;
  uint64_t discovery_play_candidates = 0;
  uint64_t field_play_links = 0;
  uint64_t discovery_volume_discovery = 0;
  uint64_t discovery_volume_field_fallback = 0;
  uint64_t discovery_volume_null = 0;
  uint64_t temporal_tables = 0;
  uint64_t temporal_rows_kept = 0;
  uint64_t temporal_empty_kept = 0;
  uint64_t temporal_inverted_dropped = 0;
  derived::DerivedCounters derived;
};

// Key text to value text, exact bytes; views into the table it was built from.
using LookupMap = std::unordered_map<std::string_view, std::string_view>;

// One value per row of a joined table, and how many rows found none.
struct JoinedColumn {
  std::vector<std::string> values;
  uint64_t misses = 0;
};

// Runs over `csv_dir`, in order: the petreg, seismic, chronostratigraphy and
// announced-block foreign-key passes; with `enhance_discovery_play` the
// discovery-play enhancement, then the discovery volumes; the valid-time copies
// of `temporal_requested`; the derived tables of `derived_requested`. The
// first error ends the run (files rewritten before it stay).
SodirResult<PreprocessReport> preprocess(const std::filesystem::path& csv_dir,
                                         bool enhance_discovery_play,
                                         std::span<const std::string_view> temporal_requested,
                                         std::span<const std::string_view> derived_requested);

// Maps each non-empty cell of the first `key_column` to the row's non-empty
// cell of the first `value_column`; a later row wins. Empty when either column
// is missing. The map refers to `table`, which must outlive it.
LookupMap lookup_map(const SodirTable& table, std::string_view key_column,
                     std::string_view value_column);

// The value `map` holds for each row's cell of the first `key_column` (every
// key empty when there is no such column), the empty text and one miss for a
// row without. An empty key never matches.
JoinedColumn join_column(const SodirTable& table, std::string_view key_column,
                         const LookupMap& map);

}  // namespace sodir::preprocess

#endif  // PLOXEN_SODIR_PREPROCESS_DRIVER_H_
