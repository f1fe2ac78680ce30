#include "sodir/derived/enclosures.h"

#include <fmt/format.h>

#include <optional>
#include <string_view>

#include "sodir/derived/cells.h"
#include "sodir/derived/load.h"

namespace sodir::derived {
namespace {

// A dataset whose rows may lie inside structural elements.
struct Target {
  std::string_view stem;
  std::string_view id_column;
  std::string_view type;
};

constexpr Target kTargets[] = {
    {"wellbore", "wlbNpdidWellbore", "Wellbore"},
    {"discovery", "dscNpdidDiscovery", "Discovery"},
};

// The usable rows of a dataset as GeometryRows (geo::parse_geometry_rows),
// read row by row.
SodirResult<std::vector<geo::GeometryRow>> read_geometry_rows(const geo::Context& context,
                                                              RecordReader& reader,
                                                              std::string_view id_column) {
  std::vector<geo::GeometryRow> rows;
  Column id(reader.headers(), id_column);
  Column wkt(reader.headers(), "wkt_geometry");
  if (!wkt.present()) return rows;
  SodirResult<void> read = for_each_row(reader, [&](const auto& fields) {
    if (auto row = geo::geometry_row_of(context, id.cell(fields), wkt.cell(fields))) {
      rows.push_back(std::move(*row));
    }
  });
  if (!read) return std::unexpected(std::move(read.error()));
  return rows;
}

}  // namespace

std::optional<geo::GeometryRow> collect_element_geometries(const geo::Context& context,
                                                           StructuralElement&& element) {
  if (!element.geometry) return std::nullopt;
  return geo::GeometryRow::make(context, std::move(element.geometry), std::move(element.structid));
}

std::vector<geo::GeometryRow> element_geometries(const geo::Context& context,
                                                 std::vector<StructuralElement>&& elements) {
  std::vector<geo::GeometryRow> rows;
  rows.reserve(elements.size());
  for (StructuralElement& element : elements) {
    if (auto row = collect_element_geometries(context, std::move(element))) {
      rows.push_back(std::move(*row));
    }
  }
  elements.clear();
  return rows;
}

SodirResult<SodirTable> build_structural_encloses(const std::filesystem::path& csv_dir,
                                                  DerivedCounters& counters) {
  geo::Context context;
  DerivedCounters merge_counters;  // reported by the elements table alone
  SodirResult<LoadedStructuralElements> loaded =
      load_structural_elements(context, csv_dir, merge_counters, MergeOutput::kOutlines);
  if (!loaded) return std::unexpected(std::move(loaded.error()));
  loaded->table = {};
  std::vector<geo::GeometryRow> elements = element_geometries(context, std::move(loaded->elements));

  SodirTable output = SodirTable::with_headers({"STRUCTID", "target_type", "target_id"});
  for (const Target& target : kTargets) {
    SodirResult<std::optional<RecordReader>> reader = open_table_optional(csv_dir, target.stem);
    if (!reader) return std::unexpected(std::move(reader.error()));
    if (!*reader) continue;
    SodirResult<std::vector<geo::GeometryRow>> rows =
        read_geometry_rows(context, **reader, target.id_column);
    if (!rows) return std::unexpected(std::move(rows.error()));
    std::vector<std::pair<size_t, size_t>> pairs = geo::contained_pairs(context, elements, *rows);
    for (auto [element, row] : pairs) {
      output.rows.push_back({elements[element].id(), std::string(target.type), (*rows)[row].id()});
    }
    counters.add(fmt::format("structural_encloses_{}", target.stem), pairs.size());
  }
  return output;
}

SodirResult<SodirTable> build_play_encloses(const std::filesystem::path& csv_dir,
                                            DerivedCounters& counters) {
  geo::Context context;
  SodirResult<RecordReader> reader = open_table(csv_dir, "play");
  if (!reader) return std::unexpected(std::move(reader.error()));
  SodirResult<std::vector<geo::GeometryRow>> plays =
      read_geometry_rows(context, *reader, "plyNPDID");
  if (!plays) return std::unexpected(std::move(plays.error()));

  SodirTable output = SodirTable::with_headers({"plyNPDID", "STRUCTID"});
  SodirResult<std::optional<SodirTable>> table =
      load_table_optional(csv_dir, "structural_elements");
  if (!table) return std::unexpected(std::move(table.error()));
  if (*table) {
    DerivedCounters merge_counters;  // reported by the elements table alone
    std::vector<geo::GeometryRow> elements = element_geometries(
        context,
        merge_structural_elements(context, **table, merge_counters, MergeOutput::kOutlines));
    table->reset();
    for (auto [play, element] : geo::contained_pairs(context, *plays, elements)) {
      output.rows.push_back({(*plays)[play].id(), elements[element].id()});
    }
  }
  counters.add("play_encloses_structural", output.rows.size());
  return output;
}

}  // namespace sodir::derived
