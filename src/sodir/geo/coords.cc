/*
 * Tests that each coordinate of each sequence of a geometry is a finite longitude and latitude,
 * and counts coordinates through GEOS.
 */
#include "sodir/geo/coords.h"

#include <cmath>

#include "sodir/geo/walk.h"

namespace sodir::geo {
namespace {

bool is_lon_lat(double x, double y) {
  // Bounds are inclusive: (180, -90) passes, and 180.0001 fails.
  return std::isfinite(x) && std::isfinite(y) && std::fabs(x) <= 180 && std::fabs(y) <= 90;
}

bool sequence_in_range(GEOSContextHandle_t handle, const GEOSCoordSequence* sequence) {
  unsigned int size = 0;
  // A null sequence or a failed size query counts as out of range, so the whole geometry fails.
  if (sequence == nullptr || !GEOSCoordSeq_getSize_r(handle, sequence, &size)) return false;
  for (unsigned int i = 0; i < size; ++i) {
    double x = 0;
    double y = 0;
    // Stops at the first coordinate that GEOS cannot read or that lies out of range.
    if (!GEOSCoordSeq_getXY_r(handle, sequence, i, &x, &y) || !is_lon_lat(x, y)) return false;
  }
  return true;
}

bool geometry_in_range(GEOSContextHandle_t handle, const GEOSGeometry* geometry) {
  return for_each_sequence(handle, geometry, [&](const GEOSCoordSequence* sequence) {
    return sequence_in_range(handle, sequence);
  });
}

}  // namespace

bool in_lon_lat_range(const Context& context, const GEOSGeometry* geometry) {
  return geometry_in_range(context.handle(), geometry);
}

int coordinate_count(const Context& context, const GEOSGeometry* geometry) {
  return GEOSGetNumCoordinates_r(context.handle(), geometry);
}

}  // namespace sodir::geo
