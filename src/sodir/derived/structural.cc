/*
 * Merges the rows of the structural elements table that share a trimmed STRUCTID and KODE into one
 * element. Groups whose STRUCTID is empty, "0" or shared ambiguously get fresh negative ids, and
 * the geometries of each group's rows are folded together. group_rows numbers the groups,
 * index_by_id records each STRUCTID's KODEs and LEVEL ranks, and fresh_ids picks and numbers the
 * groups to rename. make_element then builds each group in parallel, each call taking a geometry
 * context from the pool. MergeOutput decides whether an element keeps its folded geometry, its
 * first row's cells, or both; build_structural_elements writes the cells with the new STRUCTID and
 * the original id as STRUCTID_SOURCE.
 */
#include "sodir/derived/structural.h"

#include <fmt/format.h>

#include <algorithm>
#include <limits>

#include "sodir/derived/cells.h"
#include "sodir/derived/load.h"
#include "sodir/geo/wkt.h"
#include "sodir/geo/wkt_writer.h"
#include "util/decimal.h"
#include "util/worker_pool.h"

namespace sodir::derived {
namespace {

// Header positions resolved once and read by grouping, ranking and merging.
struct Columns {
  Column structid;
  Column kode;
  Column level;
  Column wkt;
};

// The groups in order of first appearance and the positions of their rows.
struct Groups {
  std::vector<StructKey> keys;
  std::vector<std::vector<size_t>> rows;
};

Groups group_rows(const SodirTable& table, const Columns& columns) {
  Groups groups;
  // Maps each key to its group number; try_emplace reports a new key so it gets the next number in
  // order of appearance.
  std::map<StructKey, size_t> positions;
  for (size_t i = 0; i < table.rows.size(); ++i) {
    const CsvRow& row = table.rows[i];
    StructKey key{columns.structid.trimmed(row), columns.kode.trimmed(row)};
    auto [it, fresh] = positions.try_emplace(key, groups.keys.size());
    if (fresh) {
      groups.keys.push_back(key);
      groups.rows.emplace_back();
    }
    groups.rows[it->second].push_back(i);
  }
  return groups;
}

StructIdIndex index_by_id(const SodirTable& table, const Columns& columns, const Groups& groups) {
  StructIdIndex index;
  for (size_t g = 0; g < groups.keys.size(); ++g) {
    // The group's first row supplies the LEVEL that ranks the whole group.
    const CsvRow& first = table.rows[groups.rows[g].front()];
    index[groups.keys[g].structid].emplace_back(groups.keys[g].kode,
                                                struct_rank(columns.level.trimmed(first)));
  }
  return index;
}

// Empty and "0" ids are always replaced. An id used by one group is kept. An id shared by several
// KODEs is kept only by the one group alone at the lowest LEVEL rank. Example: id 7 with KODE A at
// LEVEL 1 and B at LEVEL 2 keeps 7 for A and renames B; with both at LEVEL 1, both are renamed.
bool needs_new_id(const StructKey& key, const StructIdIndex& index) {
  if (key.structid.empty() || key.structid == "0") return true;
  auto found = index.find(key.structid);
  if (found == index.end() || found->second.size() < 2) return false;
  const auto& entries = found->second;
  int64_t lowest =
      std::ranges::min(entries, {}, &std::pair<std::string_view, int64_t>::second).second;
  auto at_lowest = [lowest](const auto& entry) { return entry.second == lowest; };
  // A tie at the lowest rank renames every group of that id.
  if (std::ranges::count_if(entries, at_lowest) != 1) return true;
  return std::ranges::find_if(entries, at_lowest)->first != key.kode;
}

// The fresh id of each group that gets one, by group position.
std::vector<std::optional<std::string>> fresh_ids(std::span<const StructKey> keys,
                                                  const StructIdIndex& index) {
  // Collects every group that needs an id, in group order.
  std::vector<size_t> selected;
  size_t cursor = 0;
  while (std::optional<size_t> group = next_reassigned_element(keys, index, cursor)) {
    selected.push_back(*group);
  }
  // Fresh ids follow compare_structid order (numeric rank of the old id, then KODE), and ties keep
  // group order. Example: groups with ids "12" and "0" become "-2" and "-1", since "0" ranks
  // lower.
  std::ranges::stable_sort(
      selected, [keys](size_t a, size_t b) { return compare_structid(keys[a], keys[b]); });
  std::vector<std::optional<std::string>> ids(keys.size());
  for (size_t k = 0; k < selected.size(); ++k) ids[selected[k]] = fmt::format("-{}", k + 1);
  return ids;
}

// The parts' geometries folded as StructuralElement::geometry describes.
geo::Geometry merge_outline(const geo::Context& context, const SodirTable& table,
                            const Column& wkt_column, std::span<const size_t> rows) {
  // Polygons are collected, and multipolygons are split into cloned member polygons. Of any other
  // geometry type only the last readable part is kept, and unreadable WKT is skipped.
  GEOSContextHandle_t handle = context.handle();
  std::vector<geo::Geometry> polygons;
  geo::Geometry other = geo::adopt(context, nullptr);
  size_t readable = 0;
  for (size_t row : rows) {
    geo::Geometry part = geo::read_wkt(context, wkt_column.trimmed(table.rows[row]));
    if (!part) continue;
    ++readable;
    switch (GEOSGeomTypeId_r(handle, part.get())) {
      case GEOS_POLYGON:
        polygons.push_back(std::move(part));
        break;
      case GEOS_MULTIPOLYGON: {
        int count = GEOSGetNumGeometries_r(handle, part.get());
        for (int i = 0; i < count; ++i) {
          const GEOSGeometry* polygon = GEOSGetGeometryN_r(handle, part.get(), i);
          geo::Geometry copy = geo::adopt(context, GEOSGeom_clone_r(handle, polygon));
          if (copy) polygons.push_back(std::move(copy));
        }
        break;
      }
      default:
        other = std::move(part);
        break;
    }
  }
  // With no readable part the result is a null geometry.
  if (readable == 0) return geo::adopt(context, nullptr);
  // Non-polygon parts count only when no polygon was found.
  if (polygons.empty()) return other;
  // A single readable polygon is returned as it is; a lone one-member multipolygon also comes back
  // as its polygon.
  if (polygons.size() == 1 && readable == 1) return std::move(polygons.front());
  // The collection owns its members from the call on, also when it fails.
  std::vector<GEOSGeometry*> members;
  members.reserve(polygons.size());
  for (geo::Geometry& polygon : polygons) members.push_back(polygon.release());
  return geo::adopt(context, GEOSGeom_createCollection_r(handle, GEOS_MULTIPOLYGON, members.data(),
                                                         static_cast<unsigned>(members.size())));
}

StructuralElement make_element(const geo::Context& context, const SodirTable& table,
                               const Columns& columns, const StructKey& key,
                               std::span<const size_t> rows, std::optional<std::string> fresh_id,
                               MergeOutput output) {
  StructuralElement element;
  // The original trimmed STRUCTID is still kept, as the last cell.
  element.structid = fresh_id ? std::move(*fresh_id) : std::string(key.structid);
  std::optional<size_t> wkt = table.column_index("wkt_geometry");
  // Only groups of two or more rows get rewritten WKT text; a single row keeps its own.
  bool rewritten = wkt && rows.size() >= 2;
  // With kCells the geometry is folded only when its text will be rewritten.
  if (output != MergeOutput::kCells || rewritten) {
    element.geometry = merge_outline(context, table, columns.wkt, rows);
  }
  if (output == MergeOutput::kOutlines) return element;
  const CsvRow& first = table.rows[rows.front()];
  // The first row's cells, cut to the header count and padded with empty strings for short rows.
  element.cells.assign(first.begin(), first.begin() + std::min(first.size(), table.headers.size()));
  element.cells.resize(table.headers.size());
  // When folding yields no geometry, the first row's WKT text stays.
  if (rewritten && element.geometry) {
    element.cells[*wkt] = geo::write_wkt(context, element.geometry.get());
  }
  // One cell past the headers, matching the STRUCTID_SOURCE header that build_structural_elements
  // appends.
  element.cells.emplace_back(key.structid);
  // kCells returns cells only, so the folded geometry is dropped once written.
  if (output == MergeOutput::kCells) element.geometry.reset();
  return element;
}

}  // namespace

int64_t struct_rank(std::string_view trimmed) {
  // An unreadable rank becomes the largest int64, so it sorts last and is never the lowest unless
  // all are unreadable.
  return util::parse_signed_decimal(trimmed).value_or(std::numeric_limits<int64_t>::max());
}

bool compare_structid(const StructKey& a, const StructKey& b) {
  int64_t rank_a = struct_rank(a.structid);
  int64_t rank_b = struct_rank(b.structid);
  if (rank_a != rank_b) return rank_a < rank_b;
  return a.kode < b.kode;
}

std::optional<size_t> next_reassigned_element(std::span<const StructKey> groups,
                                              const StructIdIndex& index, size_t& cursor) {
  // cursor moves past each returned group, so repeated calls from 0 visit each group once.
  while (cursor < groups.size()) {
    size_t group = cursor++;
    if (needs_new_id(groups[group], index)) return group;
  }
  return std::nullopt;
}

std::vector<StructuralElement> merge_structural_elements(geo::ContextPool& contexts,
                                                         const SodirTable& table,
                                                         DerivedCounters& counters,
                                                         MergeOutput output) {
  Columns columns{Column(table.headers, "STRUCTID"), Column(table.headers, "KODE"),
                  Column(table.headers, "LEVEL"), Column(table.headers, "wkt_geometry")};
  Groups groups = group_rows(table, columns);
  // Number of rows folded into an earlier row of their group.
  counters.add("structural_elements_parts_merged", table.rows.size() - groups.keys.size());
  StructIdIndex index = index_by_id(table, columns, groups);
  std::vector<std::optional<std::string>> ids = fresh_ids(groups.keys, index);
  counters.add("structural_elements_ids_reassigned",
               std::ranges::count_if(ids, [](const auto& id) { return id.has_value(); }));
  std::vector<StructuralElement> elements(groups.keys.size());
  // Each call writes only elements[g] and moves only ids[g], so calls never touch the same slot.
  util::run_in_parallel(groups.keys.size(), [&](size_t g) {
    elements[g] = make_element(contexts.local(), table, columns, groups.keys[g], groups.rows[g],
                               std::move(ids[g]), output);
  });
  return elements;
}

SodirResult<LoadedStructuralElements> load_structural_elements(geo::ContextPool& contexts,
                                                               const std::filesystem::path& csv_dir,
                                                               DerivedCounters& counters,
                                                               MergeOutput output) {
  SodirResult<SodirTable> table = SodirTable::read(table_path(csv_dir, "structural_elements"));
  if (!table) return std::unexpected(std::move(table.error()));
  // The table is moved into the result first, so merging reads the copy that the result keeps.
  LoadedStructuralElements loaded{std::move(*table), {}};
  loaded.elements = merge_structural_elements(contexts, loaded.table, counters, output);
  return loaded;
}

SodirResult<SodirTable> build_structural_elements(const std::filesystem::path& csv_dir,
                                                  DerivedCounters& counters) {
  geo::ContextPool contexts;
  SodirResult<LoadedStructuralElements> loaded =
      load_structural_elements(contexts, csv_dir, counters, MergeOutput::kCells);
  if (!loaded) return std::unexpected(std::move(loaded.error()));
  SodirTable output;
  output.headers = loaded->table.headers;
  output.headers.emplace_back("STRUCTID_SOURCE");
  // Without a STRUCTID column the element's id, fresh or not, is not written to the cells.
  std::optional<size_t> structid = loaded->table.column_index("STRUCTID");
  output.rows.reserve(loaded->elements.size());
  for (StructuralElement& element : loaded->elements) {
    if (structid) element.cells[*structid] = std::move(element.structid);
    output.rows.push_back(std::move(element.cells));
  }
  return output;
}

}  // namespace sodir::derived
