/*
 * Finds which wellbores and discoveries lie inside merged structural elements, and which merged
 * elements lie inside plays, emitting one row per containing pair. Structural elements are loaded
 * and merged into outlines, then turned into GeometryRows keyed by STRUCTID and paired with the
 * target GeometryRows by geo::contained_pairs. Target rows are read from CSV in batches whose WKT
 * is turned into geometries in parallel, with the geometry contexts drawn from one ContextPool per
 * build. Each builder adds its pair count to the caller's counters, while the merge counters are
 * kept local and dropped.
 */
#include "sodir/derived/enclosures.h"

#include <fmt/format.h>

#include <optional>
#include <string>
#include <string_view>

#include "sodir/derived/cells.h"
#include "sodir/derived/load.h"
#include "util/worker_pool.h"

namespace sodir::derived {
namespace {

// A dataset whose rows may lie inside structural elements.
struct Target {
  std::string_view stem;
  std::string_view id_column;
  std::string_view type;
};

// Targets are processed in this order, so all wellbore rows precede all discovery rows in the
// output.
constexpr Target kTargets[] = {
    {"wellbore", "wlbNpdidWellbore", "Wellbore"},
    {"discovery", "dscNpdidDiscovery", "Discovery"},
};

// Rows are read in batches of this many, whose geometries are then read in
// parallel.
constexpr size_t kReadBatch = 4096;

// The id and WKT cells of one row, as read.
struct GeometryCells {
  std::string id;
  std::string wkt;
};

// Appends the GeometryRows of `batch` to `rows` in order and empties it.
void read_batch(geo::ContextPool& contexts, std::vector<GeometryCells>& batch,
                std::vector<geo::GeometryRow>& rows) {
  // One slot per batch entry, so parallel workers write disjoint elements and results keep input
  // order; rows that geometry_row_of rejects stay empty and are dropped in the loop below.
  std::vector<std::optional<geo::GeometryRow>> read(batch.size());
  util::run_in_parallel(batch.size(), [&](size_t i) {
    read[i] = geo::geometry_row_of(contexts.local(), batch[i].id, batch[i].wkt);
  });
  for (std::optional<geo::GeometryRow>& row : read) {
    if (row) rows.push_back(std::move(*row));
  }
  batch.clear();
}

// The usable rows of a dataset as GeometryRows (geo::geometry_row_of),
// read row by row.
SodirResult<std::vector<geo::GeometryRow>> read_geometry_rows(geo::ContextPool& contexts,
                                                              RecordReader& reader,
                                                              std::string_view id_column) {
  std::vector<geo::GeometryRow> rows;
  Column id(reader.headers(), id_column);
  Column wkt(reader.headers(), "wkt_geometry");
  // Without a WKT column no row can have a geometry, so the dataset gives an empty list rather
  // than an error.
  if (!wkt.present()) return rows;
  std::vector<GeometryCells> batch;
  SodirResult<void> read = for_each_row(reader, [&](const auto& fields) {
    // The cells are copied because the batch is turned into geometries only after this callback
    // has returned.
    batch.push_back({std::string(id.cell(fields)), std::string(wkt.cell(fields))});
    if (batch.size() == kReadBatch) read_batch(contexts, batch, rows);
  });
  if (!read) return std::unexpected(std::move(read.error()));
  // Flushes the last partial batch; an empty batch just produces nothing.
  read_batch(contexts, batch, rows);
  return rows;
}

}  // namespace

std::vector<geo::GeometryRow> element_geometries(const geo::Context& context,
                                                 std::vector<StructuralElement>&& elements) {
  std::vector<geo::GeometryRow> rows;
  rows.reserve(elements.size());
  for (StructuralElement& element : elements) {
    if (auto row = geo::GeometryRow::make(context, std::move(element.geometry),
                                          std::move(element.structid))) {
      rows.push_back(std::move(*row));
    }
  }
  // Every element has been moved from by now, so the caller's vector is left empty rather than
  // holding hollow entries.
  elements.clear();
  return rows;
}

SodirResult<SodirTable> build_structural_encloses(const std::filesystem::path& csv_dir,
                                                  DerivedCounters& counters) {
  geo::ContextPool contexts;
  DerivedCounters merge_counters;  // reported by the elements table alone
  SodirResult<LoadedStructuralElements> loaded =
      load_structural_elements(contexts, csv_dir, merge_counters, MergeOutput::kOutlines);
  if (!loaded) return std::unexpected(std::move(loaded.error()));
  // Only the merged elements are used here; dropping the table frees its memory before the targets
  // are read.
  loaded->table = {};
  std::vector<geo::GeometryRow> elements =
      element_geometries(contexts.local(), std::move(loaded->elements));

  SodirTable output = SodirTable::with_headers({"STRUCTID", "target_type", "target_id"});
  for (const Target& target : kTargets) {
    SodirResult<std::optional<RecordReader>> reader = open_table_optional(csv_dir, target.stem);
    if (!reader) return std::unexpected(std::move(reader.error()));
    // An absent target file is skipped without adding its counter.
    if (!*reader) continue;
    SodirResult<std::vector<geo::GeometryRow>> rows =
        read_geometry_rows(contexts, **reader, target.id_column);
    if (!rows) return std::unexpected(std::move(rows.error()));
    // Each pair is (element index, row index), indexing `elements` and `*rows` respectively.
    std::vector<std::pair<size_t, size_t>> pairs = geo::contained_pairs(contexts, elements, *rows);
    for (auto [element, row] : pairs) {
      output.rows.push_back({elements[element].id(), std::string(target.type), (*rows)[row].id()});
    }
    // For example structural_encloses_wellbore, which gets 0 when a wellbore file is read but
    // nothing falls inside an element.
    counters.add(fmt::format("structural_encloses_{}", target.stem), pairs.size());
  }
  return output;
}

SodirResult<SodirTable> build_play_encloses(const std::filesystem::path& csv_dir,
                                            DerivedCounters& counters) {
  geo::ContextPool contexts;
  // Unlike structural_elements.csv, play.csv is required: a failure to open it is returned as the
  // error.
  SodirResult<RecordReader> reader = open_table(csv_dir, "play");
  if (!reader) return std::unexpected(std::move(reader.error()));
  SodirResult<std::vector<geo::GeometryRow>> plays =
      read_geometry_rows(contexts, *reader, "plyNPDID");
  if (!plays) return std::unexpected(std::move(plays.error()));

  SodirTable output = SodirTable::with_headers({"plyNPDID", "STRUCTID"});
  SodirResult<std::optional<SodirTable>> table =
      load_table_optional(csv_dir, "structural_elements");
  if (!table) return std::unexpected(std::move(table.error()));
  if (*table) {
    DerivedCounters merge_counters;  // reported by the elements table alone
    std::vector<geo::GeometryRow> elements = element_geometries(
        contexts.local(),
        merge_structural_elements(contexts, **table, merge_counters, MergeOutput::kOutlines));
    // The raw table is released once merged, before the pairing starts.
    table->reset();
    // Here the play is the container, so pairs are (play index, element index).
    for (auto [play, element] : geo::contained_pairs(contexts, *plays, elements)) {
      output.rows.push_back({(*plays)[play].id(), elements[element].id()});
    }
  }
  // Added even when structural_elements.csv is absent, in which case the count is 0.
  counters.add("play_encloses_structural", output.rows.size());
  return output;
}

}  // namespace sodir::derived
