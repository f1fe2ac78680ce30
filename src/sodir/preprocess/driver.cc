/*
 * Adds foreign keys to cached Sodir CSV files, then runs the later preprocessing stages. Each key
 * pass reads a parent table, builds a LookupMap of views into its cells with lookup_map, fills a
 * child column with join_column and rewrites the child file. A pass whose input files are absent
 * reports none; one whose target is already filled reports 0 without writing. preprocess runs the
 * passes in a fixed order and stops at the first error, each pass reading the files as earlier
 * passes left them.
 */
#include "sodir/preprocess/driver.h"

#include <algorithm>

#include "sodir/cache_file.h"
#include "sodir/enhance/pass.h"
#include "sodir/preprocess/temporal.h"
#include "sodir/volume/pass.h"

namespace sodir::preprocess {

namespace {

using std::filesystem::path;
using Count = std::optional<uint64_t>;

// Whether `table` has the column `name` with at least one non-empty cell.
bool has_value(const SodirTable& table, std::string_view name) {
  // Any single non-empty cell counts, so a partly filled column is treated as already done.
  std::optional<size_t> column = table.column_index(name);
  return column &&
         std::ranges::any_of(table.rows, [&](const CsvRow& row) { return !row[*column].empty(); });
}

// Sets `child`'s column `target` to its `key_column` joined through `map`,
// rewrites `file` and returns the rows that found no value.
SodirResult<uint64_t> join_and_write(SodirTable& child, const path& file,
                                     std::string_view key_column, const LookupMap& map,
                                     std::string_view target) {
  // `map` may point into another table's cells. Only `child` is changed here, and only after the
  // join has copied its values out.
  JoinedColumn joined = join_column(child, key_column, map);
  child.set_column(target, std::move(joined.values));
  if (auto written = child.write(file); !written) return std::unexpected(written.error());
  return joined.misses;
}

// Numbers the petreg licences 1, 2, 3 ... in a new column ptl_id and gives
// each child the ptl_id of its licence. A child that already has ptl_id keeps
// it, unless the licences were numbered afresh in this run: row numbers of a
// refetched parent may have shifted under it.
SodirResult<Count> petreg_pass(const path& csv_dir) {
  path parent_file = csv_dir / "petreg_licence.csv";
  if (!is_present(parent_file)) return Count();
  SodirResult<SodirTable> parent = SodirTable::read(parent_file);
  if (!parent) return std::unexpected(std::move(parent.error()));
  // Whether the column exists, not what it holds, decides the numbering: a parent that already has
  // ptl_id keeps its numbers.
  bool numbered = !parent->column_index("ptl_id");
  if (numbered) {
    std::vector<std::string> numbers;
    numbers.reserve(parent->rows.size());
    // Numbers follow the file's row order: three rows get "1", "2" and "3".
    for (size_t i = 1; i <= parent->rows.size(); ++i) numbers.push_back(std::to_string(i));
    parent->set_column("ptl_id", std::move(numbers));
    // The parent is rewritten before any child is joined, so the children's ptl_id values match
    // the numbers on disk.
    if (auto written = parent->write(parent_file); !written) {
      return std::unexpected(std::move(written.error()));
    }
  }
  // Built after set_column, so the views see the final ptl_id cells. The parent is not changed
  // again while the map is in use.
  LookupMap licences = lookup_map(*parent, "ptlPetregLicenceID", "ptl_id");
  uint64_t misses = 0;
  for (const char* name : {"petreg_licence_message.csv", "petreg_licence_licensee.csv",
                           "petreg_licence_operator.csv"}) {
    path child_file = csv_dir / name;
    if (!is_present(child_file)) continue;
    SodirResult<SodirTable> child = SodirTable::read(child_file);
    if (!child) return std::unexpected(std::move(child.error()));
    // Skipped only when the parent kept its old numbers. After fresh numbering, every present
    // child is joined again and its ptl_id is overwritten.
    if (!numbered && child->column_index("ptl_id")) continue;
    SodirResult<uint64_t> child_misses =
        join_and_write(*child, child_file, "ptlPetregLicenceID", licences, "ptl_id");
    if (!child_misses) return std::unexpected(std::move(child_misses.error()));
    // Misses add up over the present children. A parent with no children present reports 0.
    misses += *child_misses;
  }
  return misses;
}

// Joins a child file to its parent by name, into `target`, unless `target`
// already holds a value. None when either file is absent.
SodirResult<Count> name_join_pass(const path& csv_dir, const char* parent_name,
                                  const char* child_name, std::string_view parent_key,
                                  std::string_view parent_value, std::string_view child_key,
                                  std::string_view target) {
  path parent_file = csv_dir / parent_name;
  path child_file = csv_dir / child_name;
  // Both files must exist, otherwise the result is none, which the report keeps apart from 0.
  if (!is_present(parent_file) || !is_present(child_file)) return Count();
  SodirResult<SodirTable> parent = SodirTable::read(parent_file);
  if (!parent) return std::unexpected(std::move(parent.error()));
  SodirResult<SodirTable> child = SodirTable::read(child_file);
  if (!child) return std::unexpected(std::move(child.error()));
  // A target column with any value means the join is already done: 0 misses and no rewrite.
  if (has_value(*child, target)) return Count(0);
  LookupMap map = lookup_map(*parent, parent_key, parent_value);
  SodirResult<uint64_t> misses = join_and_write(*child, child_file, child_key, map, target);
  if (!misses) return std::unexpected(std::move(misses.error()));
  return Count(*misses);
}

// Gives each chronostratigraphic unit the id of its parent unit, found by
// name in the same table.
SodirResult<Count> chrono_pass(const path& csv_dir) {
  path file = csv_dir / "strat_chrono.csv";
  if (!is_present(file)) return Count();
  SodirResult<SodirTable> table = SodirTable::read(file);
  if (!table) return std::unexpected(std::move(table.error()));
  // Each of these cases reports 0 and leaves the file unwritten: no header, parent ids already
  // set, or a name column missing.
  if (table->headers.empty() || has_value(*table, "strat_chrono_parent_npdid") ||
      !table->column_index("strat_chrono_name") ||
      !table->column_index("strat_chrono_parent_name")) {
    return Count(0);
  }
  // Example: a row named "B" whose parent name is "A" gets the NPDID of the row named "A". A top
  // unit with an empty parent name, or a parent name that matches no row, is a miss.
  LookupMap units = lookup_map(*table, "strat_chrono_name", "NPDID_strat_chrono");
  JoinedColumn joined = join_column(*table, "strat_chrono_parent_name", units);
  // The map refers to the table's cells: it must not be used once they change.
  units.clear();
  table->set_column("strat_chrono_parent_npdid", std::move(joined.values));
  if (auto written = table->write(file); !written) {
    return std::unexpected(std::move(written.error()));
  }
  return Count(joined.misses);
}

// The discovery-play enhancement, then the discovery volumes.
SodirResult<void> enhance(const path& csv_dir, PreprocessReport& report) {
  // A failing enhancement stops the pass here, before the volume pass runs.
  SodirResult<enhance::EnhanceCounts> links = enhance::enhance_discovery_play(csv_dir);
  if (!links) return std::unexpected(std::move(links.error()));
  report.discovery_play_links = links->links;
  report.discovery_play_contained = links->contained;
  report.discovery_play_nearest = links->nearest;
  report.discovery_play_unmatched = links->unmatched;
  report.discovery_play_candidates = links->candidates;
  report.field_play_links = links->field_links;
  SodirResult<volume::VolumeCounts> volumes = volume::derive_discovery_volumes(csv_dir);
  if (!volumes) return std::unexpected(std::move(volumes.error()));
  report.discovery_volume_discovery = volumes->discovery;
  report.discovery_volume_field_fallback = volumes->field_fallback;
  report.discovery_volume_null = volumes->null;
  return {};
}

}  // namespace

LookupMap lookup_map(const SodirTable& table, std::string_view key_column,
                     std::string_view value_column) {
  LookupMap map;
  std::optional<size_t> key = table.column_index(key_column);
  std::optional<size_t> value = table.column_index(value_column);
  // When either column is missing the map is empty, so every later join through it misses.
  if (!key || !value) return map;
  map.reserve(table.rows.size());
  for (const CsvRow& row : table.rows) {
    const std::string& key_cell = row[*key];
    const std::string& value_cell = row[*value];
    // Rows with an empty key or value are skipped. A repeated key keeps the last row's value: rows
    // (k, 1) and (k, 2) give k -> 2.
    if (!key_cell.empty() && !value_cell.empty()) map.insert_or_assign(key_cell, value_cell);
  }
  return map;
}

JoinedColumn join_column(const SodirTable& table, std::string_view key_column,
                         const LookupMap& map) {
  JoinedColumn joined;
  joined.values.reserve(table.rows.size());
  std::optional<size_t> key = table.column_index(key_column);
  for (const CsvRow& row : table.rows) {
    // With no key column every key is empty and misses, so misses equals the row count.
    std::string_view key_cell = key ? std::string_view(row[*key]) : std::string_view();
    auto it = key_cell.empty() ? map.end() : map.find(key_cell);
    if (it == map.end()) {
      // Example: keys "a", "" and "z" with map {a: 1} give the values "1", "" and "" and 2 misses.
      joined.values.emplace_back();
      ++joined.misses;
    } else {
      joined.values.emplace_back(it->second);
    }
  }
  return joined;
}

SodirResult<PreprocessReport> preprocess(const path& csv_dir, bool enhance_discovery_play,
                                         std::span<const std::string_view> temporal_requested,
                                         std::span<const std::string_view> derived_requested) {
  PreprocessReport report;
  SodirResult<Count> petreg = petreg_pass(csv_dir);
  if (!petreg) return std::unexpected(std::move(petreg.error()));
  // Each key pass gives an optional count: none when its input files were absent. It is copied
  // into the report as it is.
  report.petreg_licence_pk = *petreg;
  SodirResult<Count> seismic =
      name_join_pass(csv_dir, "seismic_acquisition.csv", "seismic_acquisition_progress.csv",
                     "seaName", "seaNpdidSurvey", "seaSurveyName", "seaNpdidSurvey");
  if (!seismic) return std::unexpected(std::move(seismic.error()));
  report.seismic_progress_fk = *seismic;
  SodirResult<Count> chrono = chrono_pass(csv_dir);
  if (!chrono) return std::unexpected(std::move(chrono.error()));
  report.chrono_parent_fk = *chrono;
  SodirResult<Count> announced =
      name_join_pass(csv_dir, "block.csv", "announced_history.csv", "blcName", "blcNpdidBlock",
                     "block", "blcNpdidBlock");
  if (!announced) return std::unexpected(std::move(announced.error()));
  report.announced_block_fk = *announced;
  // The enhancement and volume passes run only when asked; otherwise their counters stay 0.
  if (enhance_discovery_play) {
    if (auto enhanced = enhance(csv_dir, report); !enhanced) {
      return std::unexpected(std::move(enhanced.error()));
    }
  }
  // Valid-time copies and derived tables run after the key passes and the enhancement, so they
  // read the rewritten files.
  SodirResult<TemporalCounts> copies = build_temporal_copies(csv_dir, temporal_requested);
  if (!copies) return std::unexpected(std::move(copies.error()));
  report.temporal_tables = copies->tables;
  report.temporal_rows_kept = copies->rows_kept;
  report.temporal_empty_kept = copies->empty_kept;
  report.temporal_inverted_dropped = copies->inverted_dropped;
  SodirResult<derived::DerivedCounters> counters =
      derived::run_registry(csv_dir, derived_requested);
  if (!counters) return std::unexpected(std::move(counters.error()));
  report.derived = std::move(*counters);
  return report;
}

}  // namespace sodir::preprocess
