#ifndef PLOXEN_SODIR_GEO_WALK_H_
#define PLOXEN_SODIR_GEO_WALK_H_

// A walk over the coordinate sequences of a geometry.

#include <geos_c.h>

namespace sodir::geo {

// Calls visit(sequence) with the coordinate sequence of each point, line
// string and ring of `geometry`: a polygon's exterior ring before its holes,
// a collection's parts in order. Returns false as soon as a visit does, a
// GEOS call fails or a geometry is of no known type; true once all are
// visited.
template <typename Visit>
bool for_each_sequence(GEOSContextHandle_t handle, const GEOSGeometry* geometry, Visit&& visit) {
  switch (GEOSGeomTypeId_r(handle, geometry)) {
    case GEOS_POINT:
    case GEOS_LINESTRING:
    case GEOS_LINEARRING:
      return visit(GEOSGeom_getCoordSeq_r(handle, geometry));
    case GEOS_POLYGON: {
      const GEOSGeometry* exterior = GEOSGetExteriorRing_r(handle, geometry);
      if (exterior == nullptr || !for_each_sequence(handle, exterior, visit)) return false;
      int holes = GEOSGetNumInteriorRings_r(handle, geometry);
      if (holes < 0) return false;
      for (int i = 0; i < holes; ++i) {
        const GEOSGeometry* ring = GEOSGetInteriorRingN_r(handle, geometry, i);
        if (ring == nullptr || !for_each_sequence(handle, ring, visit)) return false;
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
        if (part == nullptr || !for_each_sequence(handle, part, visit)) return false;
      }
      return true;
    }
    default:
      return false;
  }
}

}  // namespace sodir::geo

#endif  // PLOXEN_SODIR_GEO_WALK_H_
