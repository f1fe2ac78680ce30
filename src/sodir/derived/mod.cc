/*
 * Holds the registry of derived tables and the pass over it. run_registry hands DERIVED_TABLES to
 * run_entries, which walks the entries in their order and skips those not requested. For each
 * requested entry it either removes the old output when the source CSV is missing, or runs the
 * builder through build and writes its table. Lookups by exact name go through find_entry, and
 * load_table applies upper_case_name_columns to the whole tables it reads.
 */
#include "sodir/derived/mod.h"

#include <fmt/format.h>

#include <algorithm>
#include <system_error>

#include "sodir/cache_file.h"
#include "sodir/derived/anchors.h"
#include "sodir/derived/enclosures.h"
#include "sodir/derived/field.h"
#include "sodir/derived/formations.h"
#include "sodir/derived/reserves.h"
#include "sodir/derived/status.h"
#include "sodir/derived/structural.h"
#include "text/upper_case.h"
#include "util/worker_pool.h"

namespace sodir::derived {

// Several entries share a source: three on wellbore and three on discovery, two on facility and
// two on structural_elements. A missing source therefore removes all of their outputs in one pass.
const std::array<DerivedEntry, 20> DERIVED_TABLES = {{
    {"_derived_wellbore", "wellbore", build_wellbore},
    {"_derived_wellbore_status_hst", "wellbore", build_wellbore_status_hst},
    {"_derived_well_status", "wellbore", build_well_status},
    {"_derived_facility_status_hst", "facility", build_facility_status_hst},
    {"_derived_pipeline_status_hst", "pipeline", build_pipeline_status_hst},
    {"_derived_facility_status", "facility", build_facility_status},
    {"_derived_field_reserves", "field_reserves", build_field_reserves},
    {"_derived_discovery_reserves", "discovery_reserves", build_discovery_reserves},
    {"_derived_field_reserves_company", "field_reserves_company", build_field_reserves_company},
    {"_derived_field", "field", build_field},
    {"_derived_licence", "licence", build_licence},
    {"_derived_licence_task", "licence_task", build_licence_task},
    {"_derived_discovery", "discovery", build_discovery},
    {"_derived_seismic_acquisition", "seismic_acquisition", build_seismic_acquisition},
    {"_derived_block", "block", build_block},
    {"_derived_structural_elements", "structural_elements", build_structural_elements},
    {"_derived_structural_encloses", "structural_elements", build_structural_encloses},
    {"_derived_play_encloses", "play", build_play_encloses},
    {"_derived_hc_in_formation", "discovery", build_hc_in_formation},
    {"_derived_play_has_formation", "discovery", build_play_has_formation},
}};

namespace {

const DerivedEntry* find_entry(std::string_view name) {
  // A linear search on the exact, case-sensitive name; the first match wins.
  auto it = std::ranges::find(DERIVED_TABLES, name, &DerivedEntry::name);
  return it == DERIVED_TABLES.end() ? nullptr : &*it;
}

bool is_name_column(std::string_view header) {
  return header == "nmaName" || header == "fldMainArea" || header == "prlMainArea" ||
         header == "blcMainArea";
}

SodirResult<SodirTable> build(const DerivedEntry& entry, const std::filesystem::path& csv_dir,
                              DerivedCounters& counters) {
  // Checked here rather than at registration, so a null builder fails only when its entry is
  // requested and its source exists.
  if (entry.build == nullptr) {
    return std::unexpected(SodirError::Malformed(fmt::format("{}: not built yet", entry.name)));
  }
  return entry.build(csv_dir, counters);
}

}  // namespace

void DerivedCounters::add(std::string_view name, uint64_t n) {
  auto it = counts.find(name);
  // The std::less<> map finds a string_view without building a string; a string is built only when
  // the counter is new.
  if (it == counts.end()) it = counts.emplace(std::string(name), 0).first;
  it->second += n;
}

std::optional<std::string_view> source_dataset(std::string_view name) {
  const DerivedEntry* entry = find_entry(name);
  return entry ? std::optional(entry->source) : std::nullopt;
}

std::optional<std::string_view> canonical_name(std::string_view name) {
  const DerivedEntry* entry = find_entry(name);
  return entry ? std::optional(entry->name) : std::nullopt;
}

void upper_case_name_columns(SodirTable& table) {
  // Columns are tested by header, so every matching column is upper-cased, including repeats of
  // the same header.
  for (size_t column = 0; column < table.headers.size(); ++column) {
    if (!is_name_column(table.headers[column])) continue;
    for (CsvRow& row : table.rows) {
      if (column < row.size()) row[column] = text::to_upper(row[column]);
    }
  }
}

SodirResult<DerivedCounters> run_registry(const std::filesystem::path& csv_dir,
                                          std::span<const std::string_view> requested) {
  return run_entries(csv_dir, requested, DERIVED_TABLES);
}

SodirResult<DerivedCounters> run_entries(const std::filesystem::path& csv_dir,
                                         std::span<const std::string_view> requested,
                                         std::span<const DerivedEntry> entries) {
  // The pool scope spans the whole loop and ends when the pass returns, on success or on error.
  util::WorkerPoolScope pool;  // the geometry builders read and test in parallel
  DerivedCounters counters;
  for (const DerivedEntry& entry : entries) {
    // The entries drive the loop, so order and repeats in `requested` do not matter: requesting
    // _derived_field twice builds it once.
    if (std::ranges::find(requested, entry.name) == requested.end()) continue;
    std::filesystem::path output = csv_dir / fmt::format("{}.csv", entry.name);
    if (!is_present(csv_dir / fmt::format("{}.csv", entry.source))) {
      // With the source gone, an earlier output is removed so that it does not outlive its input.
      // A removal error ends the pass.
      if (auto removed = remove_stale(output); !removed) return std::unexpected(removed.error());
      continue;
    }
    SodirResult<SodirTable> table = build(entry, csv_dir, counters);
    // Tables already written stay on disk when a later builder or write fails; only the counters
    // are lost.
    if (!table) return std::unexpected(std::move(table.error()));
    if (auto written = table->write(output); !written) {
      return std::unexpected(std::move(written.error()));
    }
  }
  return counters;
}

}  // namespace sodir::derived
