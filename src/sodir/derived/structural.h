#ifndef PLOXEN_SODIR_DERIVED_STRUCTURAL_H_
#define PLOXEN_SODIR_DERIVED_STRUCTURAL_H_

// Structural elements: the rows of `structural_elements.csv` that repeat one
// (STRUCTID, KODE) are the parts of one structure, folded into one element
// with one outline; elements without a usable STRUCTID, or that share theirs
// with an element of another KODE and do not rank first by LEVEL, get fresh
// ids -1, -2, ... The table `_derived_structural_elements` lists the elements;
// the enclosure tables use their outlines.

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "sodir/derived/mod.h"
#include "sodir/error.h"
#include "sodir/geo/context_pool.h"
#include "sodir/table.h"

namespace sodir::derived {

// One merged structure.
struct StructuralElement {
  // The parts' outline: none when no part was readable WKT; the one polygon
  // when a single row gave exactly one; a multipolygon of every polygon of
  // every part, in file order, when there are several (overlapping or
  // touching parts stay separate: no union); a part of another kind only
  // when no part gave a polygon (the last such part).
  geo::Geometry geometry;
  // The element's id: its trimmed STRUCTID, or the fresh id it was given.
  std::string structid;
  // The first row's cells in header order, the `wkt_geometry` cell replaced
  // by the written outline when several rows were merged into it, followed by
  // the trimmed STRUCTID as read.
  std::vector<std::string> cells;
};

// A group: the trimmed STRUCTID and KODE cells its rows share.
struct StructKey {
  std::string_view structid;
  std::string_view kode;
  friend auto operator<=>(const StructKey&, const StructKey&) = default;
};

// Each STRUCTID's groups in group order, as (KODE, level).
using StructIdIndex = std::map<std::string_view, std::vector<std::pair<std::string_view, int64_t>>>;

// The trimmed cell read as a signed 64-bit decimal ("+"/"-", then one or more
// digits, no overflow); anything else, the empty text included, ranks last as
// INT64_MAX.
int64_t struct_rank(std::string_view trimmed);

// Whether group `a` gets its fresh id before group `b`: by STRUCTID read with
// struct_rank (007 and 7 alike, text after every number), then by KODE bytes.
bool compare_structid(const StructKey& a, const StructKey& b);

// The position of the next group at or after `cursor` that needs a fresh id,
// moving `cursor` past it; none at the end. A group needs one when its
// STRUCTID is empty or "0", or when its STRUCTID has two or more groups and
// it is not the only one with the lowest level among them.
std::optional<size_t> next_reassigned_element(std::span<const StructKey> groups,
                                              const StructIdIndex& index, size_t& cursor);

// What a merge is asked for: each element's cells and outline, the cells
// alone (the outline is read only where it is rewritten, and not kept), or
// the outline alone (no cells).
enum class MergeOutput { kCellsAndOutlines, kCells, kOutlines };

// Folds the parts of `table` (columns STRUCTID, KODE, LEVEL, wkt_geometry,
// each optional) into elements in order of first appearance; the groups are
// merged in parallel, their outlines read in the contexts of `contexts`,
// which must outlive the elements. Adds rows minus groups to
// structural_elements_parts_merged and the fresh ids to
// structural_elements_ids_reassigned, 0 included.
std::vector<StructuralElement> merge_structural_elements(
    geo::ContextPool& contexts, const SodirTable& table, DerivedCounters& counters,
    MergeOutput output = MergeOutput::kCellsAndOutlines);

// `structural_elements.csv` as read and its merged elements.
struct LoadedStructuralElements {
  SodirTable table;
  std::vector<StructuralElement> elements;
};

// Reads <csv_dir>/structural_elements.csv (its read error unchanged) and
// merges it.
SodirResult<LoadedStructuralElements> load_structural_elements(
    geo::ContextPool& contexts, const std::filesystem::path& csv_dir, DerivedCounters& counters,
    MergeOutput output = MergeOutput::kCellsAndOutlines);

// The table `_derived_structural_elements`: the source headers and
// STRUCTID_SOURCE; one row per element, its cells with the STRUCTID cell
// holding the element's id.
SodirResult<SodirTable> build_structural_elements(const std::filesystem::path& csv_dir,
                                                  DerivedCounters& counters);

}  // namespace sodir::derived

#endif  // PLOXEN_SODIR_DERIVED_STRUCTURAL_H_
