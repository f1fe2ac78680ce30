#include "sodir/derived/enclosures.h"

#include <fmt/format.h>

#include <string_view>

#include "sodir/cache_file.h"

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

// The rows of a dataset as GeometryRows; the table is dropped once read.
SodirResult<std::vector<geo::GeometryRow>> read_geometry_rows(const geo::Context& context,
                                                              const std::filesystem::path& path,
                                                              std::string_view id_column) {
  SodirResult<SodirTable> table = SodirTable::read(path);
  if (!table) return std::unexpected(std::move(table.error()));
  return geo::parse_geometry_rows(context, *table, id_column);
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
      load_structural_elements(context, csv_dir, merge_counters);
  if (!loaded) return std::unexpected(std::move(loaded.error()));
  loaded->table = {};
  std::vector<geo::GeometryRow> elements = element_geometries(context, std::move(loaded->elements));

  SodirTable output;
  output.headers = {"STRUCTID", "target_type", "target_id"};
  for (const Target& target : kTargets) {
    std::filesystem::path path = csv_dir / fmt::format("{}.csv", target.stem);
    if (!is_present(path)) continue;
    SodirResult<std::vector<geo::GeometryRow>> rows =
        read_geometry_rows(context, path, target.id_column);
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
  SodirResult<std::vector<geo::GeometryRow>> plays =
      read_geometry_rows(context, csv_dir / "play.csv", "plyNPDID");
  if (!plays) return std::unexpected(std::move(plays.error()));

  SodirTable output;
  output.headers = {"plyNPDID", "STRUCTID"};
  std::filesystem::path structural = csv_dir / "structural_elements.csv";
  if (is_present(structural)) {
    SodirResult<SodirTable> table = SodirTable::read(structural);
    if (!table) return std::unexpected(std::move(table.error()));
    DerivedCounters merge_counters;  // reported by the elements table alone
    std::vector<geo::GeometryRow> elements =
        element_geometries(context, merge_structural_elements(context, *table, merge_counters));
    *table = {};
    for (auto [play, element] : geo::contained_pairs(context, *plays, elements)) {
      output.rows.push_back({(*plays)[play].id(), elements[element].id()});
    }
  }
  counters.add("play_encloses_structural", output.rows.size());
  return output;
}

}  // namespace sodir::derived
