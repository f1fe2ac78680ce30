#include "sodir/geo/coords.h"

#include <cmath>

namespace sodir::geo {
namespace {

bool is_lon_lat(double x, double y) {
  return std::isfinite(x) && std::isfinite(y) && std::fabs(x) <= 180 && std::fabs(y) <= 90;
}

bool sequence_in_range(GEOSContextHandle_t handle, const GEOSCoordSequence* sequence) {
  unsigned int size = 0;
  if (sequence == nullptr || !GEOSCoordSeq_getSize_r(handle, sequence, &size)) return false;
  for (unsigned int i = 0; i < size; ++i) {
    double x = 0;
    double y = 0;
    if (!GEOSCoordSeq_getXY_r(handle, sequence, i, &x, &y) || !is_lon_lat(x, y)) return false;
  }
  return true;
}

bool geometry_in_range(GEOSContextHandle_t handle, const GEOSGeometry* geometry) {
  switch (GEOSGeomTypeId_r(handle, geometry)) {
    case GEOS_POINT:
    case GEOS_LINESTRING:
    case GEOS_LINEARRING:
      return sequence_in_range(handle, GEOSGeom_getCoordSeq_r(handle, geometry));
    case GEOS_POLYGON: {
      const GEOSGeometry* exterior = GEOSGetExteriorRing_r(handle, geometry);
      if (exterior == nullptr || !geometry_in_range(handle, exterior)) return false;
      int holes = GEOSGetNumInteriorRings_r(handle, geometry);
      if (holes < 0) return false;
      for (int i = 0; i < holes; ++i) {
        const GEOSGeometry* ring = GEOSGetInteriorRingN_r(handle, geometry, i);
        if (ring == nullptr || !geometry_in_range(handle, ring)) return false;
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
        if (part == nullptr || !geometry_in_range(handle, part)) return false;
      }
      return true;
    }
    default:
      return false;
  }
}

}  // namespace

bool in_lon_lat_range(const Context& context, const GEOSGeometry* geometry) {
  return geometry_in_range(context.handle(), geometry);
}

int coordinate_count(const Context& context, const GEOSGeometry* geometry) {
  return GEOSGetNumCoordinates_r(context.handle(), geometry);
}

}  // namespace sodir::geo
