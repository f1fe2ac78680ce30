#include "sodir/geo/box.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace sodir::geo {
namespace {

// Running bounds; a NaN coordinate poisons the bounds it takes part in.
struct Bounds {
  Box box{std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity(),
          -std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()};
  bool any = false;

  void add(double x, double y) {
    box.min_x = lower(box.min_x, x);
    box.min_y = lower(box.min_y, y);
    box.max_x = upper(box.max_x, x);
    box.max_y = upper(box.max_y, y);
    any = true;
  }
  static double lower(double bound, double v) {
    return std::isnan(bound) || std::isnan(v) ? std::numeric_limits<double>::quiet_NaN()
                                              : std::min(bound, v);
  }
  static double upper(double bound, double v) {
    return std::isnan(bound) || std::isnan(v) ? std::numeric_limits<double>::quiet_NaN()
                                              : std::max(bound, v);
  }
};

bool add_sequence(GEOSContextHandle_t handle, const GEOSCoordSequence* sequence, Bounds& bounds) {
  unsigned int size = 0;
  if (sequence == nullptr || !GEOSCoordSeq_getSize_r(handle, sequence, &size)) return false;
  if (size == 0) return true;
  if (size == 1) {
    double x = 0;
    double y = 0;
    if (!GEOSCoordSeq_getXY_r(handle, sequence, 0, &x, &y)) return false;
    bounds.add(x, y);
    return true;
  }
  std::vector<double> xy(size * 2);
  if (!GEOSCoordSeq_copyToBuffer_r(handle, sequence, xy.data(), 0, 0)) return false;
  for (unsigned int i = 0; i < size; ++i) bounds.add(xy[2 * i], xy[2 * i + 1]);
  return true;
}

bool add_geometry(GEOSContextHandle_t handle, const GEOSGeometry* geometry, Bounds& bounds) {
  switch (GEOSGeomTypeId_r(handle, geometry)) {
    case GEOS_POINT:
    case GEOS_LINESTRING:
    case GEOS_LINEARRING:
      return add_sequence(handle, GEOSGeom_getCoordSeq_r(handle, geometry), bounds);
    case GEOS_POLYGON: {
      // The holes lie within the exterior ring, but a NaN in them still counts.
      const GEOSGeometry* exterior = GEOSGetExteriorRing_r(handle, geometry);
      if (exterior == nullptr || !add_geometry(handle, exterior, bounds)) return false;
      int holes = GEOSGetNumInteriorRings_r(handle, geometry);
      if (holes < 0) return false;
      for (int i = 0; i < holes; ++i) {
        const GEOSGeometry* ring = GEOSGetInteriorRingN_r(handle, geometry, i);
        if (ring == nullptr || !add_geometry(handle, ring, bounds)) return false;
      }
      return true;
    }
    case GEOS_MULTIPOINT:
    case GEOS_MULTILINESTRING:
    case GEOS_MULTIPOLYGON:
    case GEOS_GEOMETRYCOLLECTION: {
      int parts = GEOSGetNumGeometries_r(handle, geometry);
      if (parts < 0) return false;
      for (int i = 0; i < parts; ++i) {
        const GEOSGeometry* part = GEOSGetGeometryN_r(handle, geometry, i);
        if (part == nullptr || !add_geometry(handle, part, bounds)) return false;
      }
      return true;
    }
    default:
      return false;
  }
}

bool has_nan(const Box& box) {
  return std::isnan(box.min_x) || std::isnan(box.min_y) || std::isnan(box.max_x) ||
         std::isnan(box.max_y);
}

}  // namespace

std::optional<Box> bounding_box(const Context& context, const GEOSGeometry* geometry) {
  Bounds bounds;
  if (geometry == nullptr || !add_geometry(context.handle(), geometry, bounds) || !bounds.any) {
    return std::nullopt;
  }
  return bounds.box;
}

BoxIndex::BoxIndex(std::span<const Box> boxes) : boxes_(boxes) {
  by_min_x_.reserve(boxes.size());
  for (size_t i = 0; i < boxes.size(); ++i) {
    if (!has_nan(boxes[i])) by_min_x_.emplace_back(boxes[i].min_x, i);
  }
  std::ranges::sort(by_min_x_);
}

void BoxIndex::held_by(const Box& outer, std::vector<size_t>& out) const {
  out.clear();
  if (has_nan(outer)) return;
  auto it = std::ranges::lower_bound(by_min_x_, outer.min_x, {}, &std::pair<double, size_t>::first);
  for (; it != by_min_x_.end() && it->first <= outer.max_x; ++it) {
    if (box_holds(outer, boxes_[it->second])) out.push_back(it->second);
  }
  std::ranges::sort(out);
}

}  // namespace sodir::geo
