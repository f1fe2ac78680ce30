#ifndef PLOXEN_SODIR_GEO_GEOMETRY_ROW_H_
#define PLOXEN_SODIR_GEO_GEOMETRY_ROW_H_

// Outlines of Sodir rows and which lies inside which.
//
// A GeometryRow is the geometry of one table row (read from the text of its
// `wkt_geometry` cell), the row's id and the geometry's bounding rectangle,
// computed once (geometry_row_of makes one from its cells). Whether
// one row's geometry lies inside another's is decided by the rectangles
// first, then by GEOS's prepared geometries: point location for points, the
// intersection matrix's "contains" for areas.

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "sodir/geo/box.h"
#include "sodir/geo/context.h"
#include "sodir/geo/context_pool.h"

namespace sodir::geo {

class GeometryRow {
 public:
  // The row of `geometry`, which `context` made; none when the geometry is
  // null or has no coordinate (no rectangle).
  static std::optional<GeometryRow> make(const Context& context, Geometry geometry, std::string id);

  GeometryRow(GeometryRow&&) noexcept;
  GeometryRow& operator=(GeometryRow&&) noexcept;
  ~GeometryRow();

  const GEOSGeometry* geometry() const { return geometry_.get(); }
  const std::string& id() const { return id_; }
  const Box& bbox() const { return bbox_; }

  // Whether `other`'s geometry lies inside this one's; `context` made both.
  // Not symmetric. The rectangles come first: `other`'s must lie within this
  // one's (touching allowed, a NaN fails). Then this geometry must be a
  // polygon or a multipolygon, and
  //  - a point lies inside when it is in the strict interior of the polygon,
  //    or of one polygon of the multipolygon (not on any ring, not in a hole);
  //  - a polygon or multipolygon lies inside when no point of it is outside
  //    this geometry and the interiors meet (DE-9IM T*****FF*), a shared
  //    boundary being allowed. A multipolygon on either side is related as
  //    the union of its polygons, computed once per row when first needed, so
  //    that parts that overlap or share an edge act as the area they cover
  //    (polygons whose rectangles keep apart already cover just that area and
  //    are related as they stand);
  //  - nothing else lies inside.
  // A GEOS failure counts as not inside. What a row needs for these tests is
  // made on its first test and kept (in `context`, which must outlive the
  // row), so a row must not be tested from two threads at once, unless it is
  // the inner row of every such test and prepare_as_inner has run.
  bool contains(const Context& context, const GeometryRow& other) const;

  // Makes now what tests of this row inside others need, and the envelopes
  // GEOS caches in a geometry, so that several threads may then test this
  // row inside different containers at once.
  void prepare_as_inner(const Context& context) const;

  // Frees what tests have made of this row (prepared geometries, the union of
  // its parts); later tests make them again.
  void release_prepared() const;

 private:
  struct Relations;

  GeometryRow(Geometry geometry, int type, std::string id, Box bbox);
  Relations& relations() const;

  Geometry geometry_;
  int type_;  // GEOS type id of the geometry
  std::string id_;
  Box bbox_;
  mutable std::unique_ptr<Relations> relations_;  // made on the first exact test
};

// The GeometryRow of one row from its id and `wkt_geometry` cells, both
// trimmed first; none when the text is empty or no WKT, or the geometry has
// no coordinate.
std::optional<GeometryRow> geometry_row_of(const Context& context, std::string_view id_cell,
                                           std::string_view wkt_cell);

// The pairs (container position, other position) for which
// containers[c].contains(others[o]), in the order of the nested loops "for
// each container, for each other": by container, then by other. Only the
// others whose rectangles lie within a container's are tested, the
// containers in parallel, each thread with its context of `contexts`, which
// must outlive the others. What a container's tests made is freed once it is
// done with, so that memory holds the prepared geometry of a few containers
// at a time.
std::vector<std::pair<size_t, size_t>> contained_pairs(ContextPool& contexts,
                                                       std::span<const GeometryRow> containers,
                                                       std::span<const GeometryRow> others);

}  // namespace sodir::geo

#endif  // PLOXEN_SODIR_GEO_GEOMETRY_ROW_H_
