#include "sodir/geo/geometry_row.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "sodir/geo/ring_index.h"
#include "sodir/geo/wkt.h"
#include "text/white_space.h"

namespace sodir::geo {
namespace {

struct PreparedDeleter {
  GEOSContextHandle_t handle = nullptr;
  void operator()(const GEOSPreparedGeometry* prepared) const {
    GEOSPreparedGeom_destroy_r(handle, prepared);
  }
};

using Prepared = std::unique_ptr<const GEOSPreparedGeometry, PreparedDeleter>;

Prepared prepare(const Context& context, const GEOSGeometry* geometry) {
  const GEOSPreparedGeometry* prepared =
      geometry == nullptr ? nullptr : GEOSPrepare_r(context.handle(), geometry);
  return Prepared(prepared, PreparedDeleter{context.handle()});
}

// Whether the rectangles of a multipolygon's polygons neither overlap nor
// touch: then the polygons cover exactly the area of their union, which need
// not be computed.
bool parts_apart(const Context& context, const GEOSGeometry* multipolygon) {
  std::vector<Box> boxes;
  int parts = GEOSGetNumGeometries_r(context.handle(), multipolygon);
  for (int i = 0; i < parts; ++i) {
    const GEOSGeometry* part = GEOSGetGeometryN_r(context.handle(), multipolygon, i);
    if (part == nullptr) return false;
    if (std::optional<Box> box = bounding_box(context, part)) boxes.push_back(*box);
  }
  // A sweep in x: each rectangle against those still open at its left edge.
  std::ranges::sort(boxes, {}, &Box::min_x);
  std::vector<Box> open;
  for (const Box& box : boxes) {
    std::erase_if(open, [&box](const Box& earlier) { return earlier.max_x < box.min_x; });
    for (const Box& earlier : open) {
      if (earlier.max_y >= box.min_y && box.max_y >= earlier.min_y) return false;
    }
    open.push_back(box);
  }
  return true;
}

// The first coordinate of a polygon's or multipolygon's first non-empty
// polygon.
std::optional<std::pair<double, double>> first_coordinate(const Context& context,
                                                          const GEOSGeometry* polygonal) {
  GEOSContextHandle_t handle = context.handle();
  bool single = GEOSGeomTypeId_r(handle, polygonal) == GEOS_POLYGON;
  int parts = single ? 1 : GEOSGetNumGeometries_r(handle, polygonal);
  for (int i = 0; i < parts; ++i) {
    const GEOSGeometry* polygon = single ? polygonal : GEOSGetGeometryN_r(handle, polygonal, i);
    if (polygon == nullptr || GEOSisEmpty_r(handle, polygon) == 1) continue;
    const GEOSGeometry* shell = GEOSGetExteriorRing_r(handle, polygon);
    const GEOSCoordSequence* sequence =
        shell == nullptr ? nullptr : GEOSGeom_getCoordSeq_r(handle, shell);
    double x = 0;
    double y = 0;
    if (sequence != nullptr && GEOSCoordSeq_getXY_r(handle, sequence, 0, &x, &y)) {
      return std::pair(x, y);
    }
  }
  return std::nullopt;
}

std::string_view cell(const CsvRow& row, std::optional<size_t> column) {
  if (!column || *column >= row.size()) return {};
  return row[*column];
}

}  // namespace

// What the exact tests need of a row, each made once, when first needed.
struct GeometryRow::Relations {
  // The row's own polygons, to locate points.
  bool polygons_done = false;
  std::optional<RingIndex> polygons;

  // The row as an area: a polygon itself, a multipolygon as the union of its
  // polygons (or as it stands when they keep apart); null for other kinds or
  // when the union fails.
  bool area_done = false;
  Geometry merged;
  const GEOSGeometry* area = nullptr;

  bool area_index_done = false;
  std::optional<RingIndex> merged_index;
  const RingIndex* area_index = nullptr;

  bool prepared_area_done = false;
  Prepared prepared_area;

  // The row as a contained area: one of its coordinates.
  bool probe_done = false;
  std::optional<std::pair<double, double>> probe;

  const RingIndex* polygons_of(const Context& context, const GEOSGeometry* geometry) {
    if (!polygons_done) {
      polygons_done = true;
      polygons = RingIndex::build(context, geometry);
    }
    return polygons ? &*polygons : nullptr;
  }

  const GEOSGeometry* area_of(const Context& context, const GEOSGeometry* geometry) {
    if (area_done) return area;
    area_done = true;
    switch (GEOSGeomTypeId_r(context.handle(), geometry)) {
      case GEOS_POLYGON:
        area = geometry;
        break;
      case GEOS_MULTIPOLYGON:
        if (parts_apart(context, geometry)) {
          area = geometry;
        } else {
          merged = adopt(context, GEOSUnaryUnion_r(context.handle(), geometry));
          area = merged.get();
        }
        break;
      default:
        break;
    }
    return area;
  }

  const RingIndex* area_index_of(const Context& context, const GEOSGeometry* geometry) {
    if (area_index_done) return area_index;
    area_index_done = true;
    const GEOSGeometry* outline = area_of(context, geometry);
    if (outline == geometry) {
      area_index = polygons_of(context, geometry);
    } else if (outline != nullptr) {
      merged_index = RingIndex::build(context, outline);
      if (merged_index) area_index = &*merged_index;
    }
    return area_index;
  }

  const GEOSPreparedGeometry* prepared_area_of(const Context& context,
                                               const GEOSGeometry* geometry) {
    if (!prepared_area_done) {
      prepared_area_done = true;
      prepared_area = prepare(context, area_of(context, geometry));
    }
    return prepared_area.get();
  }

  void find_probe(const Context& context, const GEOSGeometry* geometry) {
    if (probe_done) return;
    probe_done = true;
    probe = first_coordinate(context, geometry);
  }
};

GeometryRow::GeometryRow(Geometry geometry, int type, std::string id, Box bbox)
    : geometry_(std::move(geometry)), type_(type), id_(std::move(id)), bbox_(bbox) {}

GeometryRow::GeometryRow(GeometryRow&&) noexcept = default;
GeometryRow& GeometryRow::operator=(GeometryRow&&) noexcept = default;
GeometryRow::~GeometryRow() = default;

std::optional<GeometryRow> GeometryRow::make(const Context& context, Geometry geometry,
                                             std::string id) {
  std::optional<Box> box = bounding_box(context, geometry.get());
  if (!box) return std::nullopt;
  int type = GEOSGeomTypeId_r(context.handle(), geometry.get());
  return GeometryRow(std::move(geometry), type, std::move(id), *box);
}

GeometryRow::Relations& GeometryRow::relations() const {
  if (!relations_) relations_ = std::make_unique<Relations>();
  return *relations_;
}

bool GeometryRow::contains(const Context& context, const GeometryRow& other) const {
  if (!box_holds(bbox_, other.bbox_)) return false;
  if (type_ != GEOS_POLYGON && type_ != GEOS_MULTIPOLYGON) return false;
  switch (other.type_) {
    case GEOS_POINT: {
      // A point's rectangle is the point.
      const RingIndex* polygons = relations().polygons_of(context, geometry());
      return polygons != nullptr &&
             polygons->strictly_inside_some_polygon(context, other.bbox_.min_x, other.bbox_.min_y);
    }
    case GEOS_POLYGON:
    case GEOS_MULTIPOLYGON:
      return contains_area(context, other);
    default:
      return false;
  }
}

bool GeometryRow::contains_area(const Context& context, const GeometryRow& other) const {
  if (const RingIndex* rings = relations().area_index_of(context, geometry())) {
    // Where no ring of this area passes near the other's rectangle, the
    // rectangle, and with it the other area, lies wholly inside or wholly
    // outside: one of its coordinates tells which.
    if (!rings->may_cross(other.bbox_)) {
      Relations& probe = other.relations();
      probe.find_probe(context, other.geometry());
      if (probe.probe) {
        auto [x, y] = *probe.probe;
        return rings->strictly_inside_some_polygon(context, x, y);
      }
    }
    // Rings that cross or keep apart decide; rings that touch are left to
    // the intersection matrix.
    const RingIndex* inner = other.relations().area_index_of(context, other.geometry());
    if (inner != nullptr) {
      if (std::optional<bool> held = rings->holds_area(context, *inner)) return *held;
    }
  }
  const GEOSGeometry* inner = other.relations().area_of(context, other.geometry());
  const GEOSPreparedGeometry* outer = relations().prepared_area_of(context, geometry());
  return inner != nullptr && outer != nullptr &&
         GEOSPreparedContains_r(context.handle(), outer, inner) == 1;
}

GeometryRows::GeometryRows(const Context& context, const SodirTable& table,
                           std::string_view id_column)
    : context_(context),
      table_(table),
      id_column_(table.column_index(id_column)),
      wkt_column_(table.column_index("wkt_geometry")) {}

std::optional<GeometryRow> GeometryRows::next() {
  if (!wkt_column_) return std::nullopt;
  while (position_ < table_.rows.size()) {
    const CsvRow& row = table_.rows[position_++];
    std::optional<GeometryRow> result =
        geometry_row_of(context_, cell(row, id_column_), cell(row, wkt_column_));
    if (result) return result;
  }
  return std::nullopt;
}

std::optional<GeometryRow> geometry_row_of(const Context& context, std::string_view id_cell,
                                           std::string_view wkt_cell) {
  Geometry geometry = read_wkt(context, text::trim(wkt_cell));
  if (!geometry) return std::nullopt;
  return GeometryRow::make(context, std::move(geometry), std::string(text::trim(id_cell)));
}

std::vector<GeometryRow> parse_geometry_rows(const Context& context, const SodirTable& table,
                                             std::string_view id_column) {
  std::vector<GeometryRow> rows;
  GeometryRows walk(context, table, id_column);
  while (std::optional<GeometryRow> row = walk.next()) rows.push_back(std::move(*row));
  return rows;
}

std::vector<std::pair<size_t, size_t>> contained_pairs(const Context& context,
                                                       std::span<const GeometryRow> containers,
                                                       std::span<const GeometryRow> others) {
  std::vector<Box> boxes;
  boxes.reserve(others.size());
  for (const GeometryRow& other : others) boxes.push_back(other.bbox());
  BoxIndex index(boxes);
  std::vector<std::pair<size_t, size_t>> pairs;
  std::vector<size_t> candidates;
  for (size_t c = 0; c < containers.size(); ++c) {
    index.held_by(containers[c].bbox(), candidates);
    for (size_t o : candidates) {
      if (containers[c].contains(context, others[o])) pairs.emplace_back(c, o);
    }
  }
  return pairs;
}

}  // namespace sodir::geo
