#include "sodir/geo/geometry_row.h"

#include <utility>
#include <vector>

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

std::string_view cell(const CsvRow& row, std::optional<size_t> column) {
  if (!column || *column >= row.size()) return {};
  return text::trim(row[*column]);
}

}  // namespace

// What the exact tests need of a row, each made once, when first needed.
struct GeometryRow::Relations {
  bool area_done = false;
  Geometry merged;  // the union of a multipolygon's polygons
  const GEOSGeometry* area = nullptr;

  bool prepared_area_done = false;
  Prepared prepared_area;

  bool polygons_done = false;
  std::vector<Prepared> prepared_parts;               // a multipolygon's polygons
  std::vector<const GEOSPreparedGeometry*> polygons;  // each polygon, prepared

  // The geometry as an area: a polygon itself, a multipolygon as the union of
  // its polygons; null for other kinds or when the union fails.
  const GEOSGeometry* area_of(const Context& context, const GEOSGeometry* geometry) {
    if (area_done) return area;
    area_done = true;
    switch (GEOSGeomTypeId_r(context.handle(), geometry)) {
      case GEOS_POLYGON:
        area = geometry;
        break;
      case GEOS_MULTIPOLYGON:
        merged = adopt(context, GEOSUnaryUnion_r(context.handle(), geometry));
        area = merged.get();
        break;
      default:
        break;
    }
    return area;
  }

  const GEOSPreparedGeometry* prepared_area_of(const Context& context,
                                               const GEOSGeometry* geometry) {
    if (!prepared_area_done) {
      prepared_area_done = true;
      prepared_area = prepare(context, area_of(context, geometry));
    }
    return prepared_area.get();
  }

  // Each polygon of a polygon or multipolygon, prepared; empty for other kinds.
  const std::vector<const GEOSPreparedGeometry*>& polygons_of(const Context& context,
                                                              const GEOSGeometry* geometry) {
    if (polygons_done) return polygons;
    polygons_done = true;
    GEOSContextHandle_t handle = context.handle();
    int type = GEOSGeomTypeId_r(handle, geometry);
    if (type == GEOS_POLYGON) {
      if (const GEOSPreparedGeometry* whole = prepared_area_of(context, geometry)) {
        polygons.push_back(whole);
      }
    } else if (type == GEOS_MULTIPOLYGON) {
      int parts = GEOSGetNumGeometries_r(handle, geometry);
      for (int i = 0; i < parts; ++i) {
        Prepared part = prepare(context, GEOSGetGeometryN_r(handle, geometry, i));
        if (part) polygons.push_back(prepared_parts.emplace_back(std::move(part)).get());
      }
    }
    return polygons;
  }
};

GeometryRow::GeometryRow(Geometry geometry, std::string id, Box bbox)
    : geometry_(std::move(geometry)), id_(std::move(id)), bbox_(bbox) {}

GeometryRow::GeometryRow(GeometryRow&&) noexcept = default;
GeometryRow& GeometryRow::operator=(GeometryRow&&) noexcept = default;
GeometryRow::~GeometryRow() = default;

std::optional<GeometryRow> GeometryRow::make(const Context& context, Geometry geometry,
                                             std::string id) {
  std::optional<Box> box = bounding_box(context, geometry.get());
  if (!box) return std::nullopt;
  return GeometryRow(std::move(geometry), std::move(id), *box);
}

GeometryRow::Relations& GeometryRow::relations() const {
  if (!relations_) relations_ = std::make_unique<Relations>();
  return *relations_;
}

bool GeometryRow::strictly_holds_point(const Context& context, const GEOSGeometry* point) const {
  for (const GEOSPreparedGeometry* polygon : relations().polygons_of(context, geometry())) {
    if (GEOSPreparedContainsProperly_r(context.handle(), polygon, point) == 1) return true;
  }
  return false;
}

bool GeometryRow::contains(const Context& context, const GeometryRow& other) const {
  if (!box_holds(bbox_, other.bbox_)) return false;
  GEOSContextHandle_t handle = context.handle();
  int type = GEOSGeomTypeId_r(handle, geometry());
  if (type != GEOS_POLYGON && type != GEOS_MULTIPOLYGON) return false;
  switch (GEOSGeomTypeId_r(handle, other.geometry())) {
    case GEOS_POINT:
      return strictly_holds_point(context, other.geometry());
    case GEOS_POLYGON:
    case GEOS_MULTIPOLYGON: {
      const GEOSGeometry* inner = other.relations().area_of(context, other.geometry());
      if (inner == nullptr) return false;
      const GEOSPreparedGeometry* outer = relations().prepared_area_of(context, geometry());
      return outer != nullptr && GEOSPreparedContains_r(handle, outer, inner) == 1;
    }
    default:
      return false;
  }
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
    Geometry geometry = read_wkt(context_, cell(row, wkt_column_));
    if (!geometry) continue;
    std::optional<GeometryRow> result =
        GeometryRow::make(context_, std::move(geometry), std::string(cell(row, id_column_)));
    if (result) return result;
  }
  return std::nullopt;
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
