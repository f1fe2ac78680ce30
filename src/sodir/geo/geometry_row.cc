#include "sodir/geo/geometry_row.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "sodir/geo/prepared.h"
#include "sodir/geo/wkt.h"
#include "text/white_space.h"
#include "util/worker_pool.h"

namespace sodir::geo {
namespace {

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

// Makes GEOS compute now the envelopes it caches in `geometry` and its parts
// on first use.
void compute_envelopes(GEOSContextHandle_t handle, const GEOSGeometry* geometry) {
  if (geometry == nullptr) return;
  double x = 0;
  GEOSGeom_getXMin_r(handle, geometry, &x);
  int type = GEOSGeomTypeId_r(handle, geometry);
  if (type == GEOS_POLYGON) {
    compute_envelopes(handle, GEOSGetExteriorRing_r(handle, geometry));
    int holes = GEOSGetNumInteriorRings_r(handle, geometry);
    for (int h = 0; h < holes; ++h) {
      compute_envelopes(handle, GEOSGetInteriorRingN_r(handle, geometry, h));
    }
  } else if (type == GEOS_MULTIPOINT || type == GEOS_MULTILINESTRING ||
             type == GEOS_MULTIPOLYGON || type == GEOS_GEOMETRYCOLLECTION) {
    int parts = GEOSGetNumGeometries_r(handle, geometry);
    for (int i = 0; i < parts; ++i) {
      compute_envelopes(handle, GEOSGetGeometryN_r(handle, geometry, i));
    }
  }
}

// A polygon as the point test sees it: its exterior ring as a polygon of its
// own and each hole as another, all prepared. A polygon without holes is its
// own shell.
struct PolygonParts {
  std::vector<Geometry> rings;  // shell and holes made as polygons
  Prepared shell;
  std::vector<Prepared> holes;
};

std::optional<PolygonParts> polygon_parts(const Context& context, const GEOSGeometry* polygon) {
  GEOSContextHandle_t handle = context.handle();
  int holes = GEOSGetNumInteriorRings_r(handle, polygon);
  if (holes < 0) return std::nullopt;
  PolygonParts parts;
  if (holes == 0) {
    parts.shell = prepare(context, polygon);
    if (!parts.shell) return std::nullopt;
    return parts;
  }
  Geometry shell = polygon_of_ring(context, GEOSGetExteriorRing_r(handle, polygon));
  parts.shell = prepare(context, shell.get());
  if (!parts.shell) return std::nullopt;
  parts.rings.push_back(std::move(shell));
  for (int h = 0; h < holes; ++h) {
    Geometry hole = polygon_of_ring(context, GEOSGetInteriorRingN_r(handle, polygon, h));
    Prepared prepared = prepare(context, hole.get());
    if (!prepared) return std::nullopt;
    parts.rings.push_back(std::move(hole));
    parts.holes.push_back(std::move(prepared));
  }
  return parts;
}

// Whether `point` lies strictly inside the polygon: in its shell's interior,
// and neither inside nor on any hole.
bool strictly_inside(const Context& context, const PolygonParts& polygon,
                     const GEOSGeometry* point) {
  GEOSContextHandle_t handle = context.handle();
  if (GEOSPreparedContains_r(handle, polygon.shell.get(), point) != 1) return false;
  for (const Prepared& hole : polygon.holes) {
    if (GEOSPreparedIntersects_r(handle, hole.get(), point) != 0) return false;
  }
  return true;
}

bool has_holes(const Context& context, const GEOSGeometry* polygonal) {
  GEOSContextHandle_t handle = context.handle();
  if (GEOSGeomTypeId_r(handle, polygonal) == GEOS_POLYGON) {
    return GEOSGetNumInteriorRings_r(handle, polygonal) != 0;
  }
  int parts = GEOSGetNumGeometries_r(handle, polygonal);
  for (int i = 0; i < parts; ++i) {
    const GEOSGeometry* polygon = GEOSGetGeometryN_r(handle, polygonal, i);
    if (polygon == nullptr || GEOSGetNumInteriorRings_r(handle, polygon) != 0) return true;
  }
  return parts < 0;
}

}  // namespace

// What the exact tests need of a row, each made once, when first needed.
// Geometries come before what is prepared from them, so that they outlive it.
struct GeometryRow::Relations {
  // The row as an area: a polygon itself, a multipolygon as the union of its
  // polygons (or as it stands when they keep apart); null for other kinds or
  // when the union fails.
  bool area_done = false;
  Geometry merged;
  const GEOSGeometry* area = nullptr;

  bool prepared_area_done = false;
  Prepared prepared_area;

  // The row's own polygons, to locate points: the prepared area itself when
  // it is the row's geometry and has no holes (its interior is then that of
  // one polygon at each point); else each polygon, split into shell and
  // holes.
  bool points_done = false;
  const GEOSPreparedGeometry* point_area = nullptr;
  std::vector<PolygonParts> polygons;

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

  const GEOSPreparedGeometry* prepared_area_of(const Context& context,
                                               const GEOSGeometry* geometry) {
    if (!prepared_area_done) {
      prepared_area_done = true;
      prepared_area = prepare(context, area_of(context, geometry));
    }
    return prepared_area.get();
  }

  bool strictly_holds(const Context& context, const GEOSGeometry* geometry,
                      const GEOSGeometry* point) {
    if (!points_done) find_polygons(context, geometry);
    if (point_area != nullptr) {
      return GEOSPreparedContains_r(context.handle(), point_area, point) == 1;
    }
    return std::ranges::any_of(polygons, [&](const PolygonParts& polygon) {
      return strictly_inside(context, polygon, point);
    });
  }

  void find_polygons(const Context& context, const GEOSGeometry* geometry) {
    points_done = true;
    GEOSContextHandle_t handle = context.handle();
    if (area_of(context, geometry) == geometry && !has_holes(context, geometry)) {
      point_area = prepared_area_of(context, geometry);
      return;
    }
    bool single = GEOSGeomTypeId_r(handle, geometry) == GEOS_POLYGON;
    int parts = single ? 1 : GEOSGetNumGeometries_r(handle, geometry);
    for (int i = 0; i < parts; ++i) {
      const GEOSGeometry* polygon = single ? geometry : GEOSGetGeometryN_r(handle, geometry, i);
      if (polygon == nullptr) continue;
      if (std::optional<PolygonParts> split = polygon_parts(context, polygon)) {
        polygons.push_back(std::move(*split));
      }
    }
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
    case GEOS_POINT:
      return relations().strictly_holds(context, geometry(), other.geometry());
    case GEOS_POLYGON:
    case GEOS_MULTIPOLYGON: {
      const GEOSGeometry* inner = other.relations().area_of(context, other.geometry());
      const GEOSPreparedGeometry* outer = relations().prepared_area_of(context, geometry());
      return inner != nullptr && outer != nullptr &&
             GEOSPreparedContains_r(context.handle(), outer, inner) == 1;
    }
    default:
      return false;
  }
}

void GeometryRow::prepare_as_inner(const Context& context) const {
  compute_envelopes(context.handle(), geometry());
  if (type_ == GEOS_POLYGON || type_ == GEOS_MULTIPOLYGON) {
    const GEOSGeometry* area = relations().area_of(context, geometry());
    if (area != geometry()) compute_envelopes(context.handle(), area);
  }
}

void GeometryRow::release_prepared() const { relations_.reset(); }

std::optional<GeometryRow> geometry_row_of(const Context& context, std::string_view id_cell,
                                           std::string_view wkt_cell) {
  Geometry geometry = read_wkt(context, text::trim(wkt_cell));
  if (!geometry) return std::nullopt;
  return GeometryRow::make(context, std::move(geometry), std::string(text::trim(id_cell)));
}

std::vector<std::pair<size_t, size_t>> contained_pairs(ContextPool& contexts,
                                                       std::span<const GeometryRow> containers,
                                                       std::span<const GeometryRow> others) {
  std::vector<Box> boxes;
  boxes.reserve(others.size());
  for (const GeometryRow& other : others) boxes.push_back(other.bbox());
  BoxIndex index(boxes);
  util::run_in_parallel(others.size(),
                        [&](size_t o) { others[o].prepare_as_inner(contexts.local()); });
  std::vector<std::vector<size_t>> held(containers.size());
  util::run_in_parallel(containers.size(), [&](size_t c) {
    const Context& context = contexts.local();
    std::vector<size_t> candidates;
    index.held_by(containers[c].bbox(), candidates);
    for (size_t o : candidates) {
      if (containers[c].contains(context, others[o])) held[c].push_back(o);
    }
    containers[c].release_prepared();
  });
  std::vector<std::pair<size_t, size_t>> pairs;
  for (size_t c = 0; c < containers.size(); ++c) {
    for (size_t o : held[c]) pairs.emplace_back(c, o);
  }
  return pairs;
}

}  // namespace sodir::geo
