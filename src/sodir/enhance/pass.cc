/*
 * Reads discovery.csv, wellbore.csv and play.csv, indexes the wellbores that have a usable point,
 * builds play outlines and names, and groups the discovery rows by id. Each group, with its
 * published examples, goes to decide_discovery. Field-play rows come from the curated tables
 * alone, looked up once per field id seen in the discovery rows. Link and candidate rows from all
 * discoveries are sorted together with repeats dropped, then the three outputs are written in
 * turn.
 */
#include "sodir/enhance/pass.h"

#include <cmath>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "sodir/cache_file.h"
#include "sodir/enhance/csv.h"
#include "sodir/enhance/decide.h"
#include "sodir/enhance/plays.h"
#include "sodir/geo/context.h"
#include "sodir/geo/coords.h"
#include "sodir/geo/wkt.h"
#include "util/decimal.h"

namespace sodir::enhance {
namespace {

namespace fs = std::filesystem;

// Header of the candidate file; its first four names joined by commas are kCandidatePrefix, so the
// two must change together.
const std::vector<std::string> kCandidateColumns = {
    "dscNpdidDiscovery", "plyNPDID",      "wlbNpdidWellbore",  "rejection_reason",
    "match_method",      "distance_m",    "age_compatibility", "matched_ages",
    "matched_hc_slots",  "wellbore_ages", "play_ages",         "distance_method",
};

// Header of the field-play file, in the cell order of field_play_rows; its first four names make
// kFieldPlayPrefix.
const std::vector<std::string> kFieldPlayColumns = {
    "fldNpdidField", "plyNPDID",   "match_method",       "inferred",
    "source_label",  "source_url", "source_accessed_on",
};

// The header prefixes by which this pass recognises its own earlier outputs.
constexpr std::string_view kLinkPrefix =
    "dscNpdidDiscovery,plyNPDID,wlbNpdidWellbore,source,match_method,distance_m,";
constexpr std::string_view kCandidatePrefix =
    "dscNpdidDiscovery,plyNPDID,wlbNpdidWellbore,rejection_reason,";
constexpr std::string_view kFieldPlayPrefix = "fldNpdidField,plyNPDID,match_method,inferred,";

// Rewrites the outputs of an earlier pass to their header lines.
SodirResult<void> clear_stale_outputs(const fs::path& csv_dir) {
  // A file is reset only when its first line begins with this pass's own header, so a same-named
  // file of another shape is left as it is.
  fs::path links = csv_dir / kLinkFile;
  if (header_starts_with(links, kLinkPrefix)) {
    if (auto written = write_link_csv(links, {}); !written) return written;
  }
  fs::path candidates = csv_dir / kCandidateFile;
  if (header_starts_with(candidates, kCandidatePrefix)) {
    if (auto written = write_rows_csv(candidates, kCandidateColumns, {}); !written) return written;
  }
  fs::path field_plays = csv_dir / kFieldPlayFile;
  if (header_starts_with(field_plays, kFieldPlayPrefix)) {
    return write_rows_csv(field_plays, kFieldPlayColumns, {});
  }
  return {};
}

// The row's point as (longitude, latitude) when its wkt_geometry is a point
// within the longitude and latitude range.
std::optional<std::pair<double, double>> wellbore_point(const geo::Context& context,
                                                        std::string_view wkt) {
  // A geometry that does not read, or is not a point, yields none, and the row is left out of the
  // index.
  geo::Geometry geometry = geo::read_wkt(context, wkt);
  if (!geometry || GEOSGeomTypeId_r(context.handle(), geometry.get()) != GEOS_POINT) {
    return std::nullopt;
  }
  double x = 0;
  double y = 0;
  // x is the longitude and y the latitude; a failed read or a point outside the range also yields
  // none.
  if (!GEOSGeomGetX_r(context.handle(), geometry.get(), &x) ||
      !GEOSGeomGetY_r(context.handle(), geometry.get(), &y) ||
      !geo::in_lon_lat_range(context, geometry.get())) {
    return std::nullopt;
  }
  return std::pair{x, y};
}

// Keys are the id text as read; rows without an id, without a geometry or without a usable point
// are passed over.
WellboreIndex index_wellbores(const geo::Context& context, std::span<const CsvRow> rows) {
  WellboreIndex index;
  for (const CsvRow& row : rows) {
    const std::string* id = used_cell(row, "wlbNpdidWellbore");
    const std::string* wkt = used_cell(row, "wkt_geometry");
    if (id == nullptr || wkt == nullptr) continue;
    auto point = wellbore_point(context, *wkt);
    if (!point) continue;
    WellboreAgePoint wellbore{*id, {}, point->first, point->second};
    const char* slots[] = {"wlbAgeWithHc1", "wlbAgeWithHc2", "wlbAgeWithHc3"};
    for (size_t k = 0; k < 3; ++k) {
      if (const std::string* age = used_cell(row, slots[k])) wellbore.ages[k] = *age;
    }
    // When several usable rows have the same id text, the last one wins.
    index.insert_or_assign(*id, std::move(wellbore));
  }
  return index;
}

// The entity id of a curated lookup: the cell read as a whole unsigned
// number; none when it is not one.
std::optional<uint64_t> entity_number(const std::string& cell) {
  return util::parse_unsigned_decimal(cell);
}

// Fills the cache slot of one entity from the first qualifying row that
// names it.
template <typename Lookup>
void fill_curated_cache(std::span<const CsvRow> rows, std::string_view id_column,
                        std::string_view name_column, CuratedCache& cache, Lookup lookup) {
  for (const CsvRow& row : rows) {
    const std::string* id = used_cell(row, id_column);
    const std::string* name = used_cell(row, name_column);
    if (id == nullptr || name == nullptr) continue;
    std::optional<uint64_t> number = entity_number(*id);
    if (!number) continue;
    // Indexing creates an unset slot on first sight of an id text; a slot already set makes every
    // later row of that id skip the lookup.
    CuratedSlot& slot = cache[*id];
    if (slot) continue;
    // Ids beyond the signed range name no curated entity.
    if (*number > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) {
      // The slot becomes set with no examples, so later rows skip it and it gives no field-play
      // rows.
      slot.emplace();
      continue;
    }
    // If the lookup leaves the slot unset, a later row with the same id text tries again with its
    // own name.
    lookup(slot, *name, static_cast<int64_t>(*number));
  }
}

// One row per published example of each set slot, with the cache key as the field id; match_method
// is always published_example and inferred always false.
std::vector<CellRow> field_play_rows(const CuratedCache& fields) {
  std::vector<CellRow> rows;
  for (const auto& [field_id, slot] : fields) {
    if (!slot) continue;
    for (const CuratedPlayRow* curated : *slot) {
      rows.push_back({field_id, std::to_string(curated->play_id), "published_example", "false",
                      std::string(curated->source_label), std::string(curated->source_url),
                      std::string(curated->accessed_on)});
    }
  }
  return rows;
}

}  // namespace

SodirResult<EnhanceCounts> enhance_discovery_play(const fs::path& csv_dir) {
  return enhance_discovery_play(csv_dir, compiled_curated_tables());
}

SodirResult<EnhanceCounts> enhance_discovery_play(const fs::path& csv_dir,
                                                  const CuratedTables& curated) {
  // When any input is missing, only the recognised outputs are reset, nothing is read, and all
  // counters stay 0.
  fs::path discovery_path = csv_dir / "discovery.csv";
  fs::path wellbore_path = csv_dir / "wellbore.csv";
  fs::path play_path = csv_dir / "play.csv";
  if (!is_present(discovery_path) || !is_present(wellbore_path) || !is_present(play_path)) {
    if (auto cleared = clear_stale_outputs(csv_dir); !cleared) {
      return std::unexpected(std::move(cleared.error()));
    }
    return EnhanceCounts{};
  }

  // All three inputs are read before any output is written, so a read error leaves every output
  // untouched.
  auto discoveries = read_csv_rows(discovery_path);
  if (!discoveries) return std::unexpected(std::move(discoveries.error()));
  auto wellbore_rows = read_csv_rows(wellbore_path);
  if (!wellbore_rows) return std::unexpected(std::move(wellbore_rows.error()));
  // play.csv is read once for both the outlines and the play names.
  auto play_rows = read_csv_rows(play_path);
  if (!play_rows) return std::unexpected(std::move(play_rows.error()));

  geo::Context context;
  WellboreIndex wellbores = index_wellbores(context, *wellbore_rows);
  // The index holds its own copies of the id and age texts, so the rows can be freed at once.
  wellbore_rows->clear();
  std::vector<PlayShape> plays = plays_from_rows(context, *play_rows);
  PlayNameMap play_names = play_name_map(*play_rows);
  play_rows->clear();

  EnhanceCounts counts;
  // Keys are views into the discovery rows, which must stay alive and unchanged while groups is
  // used; groups come in byte order of id and keep file order within each.
  std::map<std::string_view, std::vector<const CsvRow*>> groups;
  for (const CsvRow& row : *discoveries) {
    const std::string* id = used_cell(row, "dscNpdidDiscovery");
    // A row without a discovery id belongs to no group and counts as unmatched on its own.
    if (id == nullptr) {
      ++counts.unmatched;
      continue;
    }
    groups[*id].push_back(&row);
  }

  CuratedCache field_cache;
  fill_curated_cache(*discoveries, "fldNpdidField", "fldName", field_cache,
                     [&](CuratedSlot& slot, std::string_view name, int64_t id) {
                       curated_field_plays(curated, slot, name, id, play_names);
                     });
  std::vector<CellRow> field_rows = field_play_rows(field_cache);

  CuratedCache discovery_cache;
  fill_curated_cache(*discoveries, "dscNpdidDiscovery", "dscName", discovery_cache,
                     [&](CuratedSlot& slot, std::string_view name, int64_t id) {
                       curated_discovery_plays(curated, slot, name, id, play_names);
                     });

  std::vector<CellRow> links;
  std::vector<CellRow> candidates;
  for (const auto& [id, rows] : groups) {
    std::span<const CuratedPlayRow* const> examples;
    // A discovery with no set cache slot is decided with an empty span of examples.
    if (auto entry = discovery_cache.find(id); entry != discovery_cache.end() && entry->second) {
      examples = *entry->second;
    }
    DecisionCounts decided =
        decide_discovery(context, id, rows, examples, wellbores, plays, links, candidates);
    counts.contained += decided.contained;
    counts.nearest += decided.nearest;
    counts.unmatched += decided.unmatched;
  }
  // Rows of all discoveries are sorted and deduplicated together before anything is written.
  order_link_rows(links);
  order_candidate_rows(candidates);

  if (auto written = write_link_csv(csv_dir / kLinkFile, links); !written) {
    return std::unexpected(std::move(written.error()));
  }
  if (auto written = write_rows_csv(csv_dir / kCandidateFile, kCandidateColumns, candidates);
      !written) {
    return std::unexpected(std::move(written.error()));
  }
  if (auto written = write_rows_csv(csv_dir / kFieldPlayFile, kFieldPlayColumns, field_rows);
      !written) {
    return std::unexpected(std::move(written.error()));
  }
  // links is taken after duplicates are dropped, while contained and nearest count the links as
  // they were made.
  counts.links = links.size();
  counts.candidates = candidates.size();
  counts.field_links = field_rows.size();
  return counts;
}

}  // namespace sodir::enhance
