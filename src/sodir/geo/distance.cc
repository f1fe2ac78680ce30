/*
 * Wraps GEOS point creation and planar distance. A failed distance call becomes NaN rather than an
 * error.
 */
#include "sodir/geo/distance.h"

#include <limits>

namespace sodir::geo {

Geometry make_point(const Context& context, double x, double y) {
  return adopt(context, GEOSGeom_createPointFromXY_r(context.handle(), x, y));
}

double distance(const Context& context, const GEOSGeometry* a, const GEOSGeometry* b) {
  double result = 0;
  if (!GEOSDistance_r(context.handle(), a, b, &result)) {
    // Any comparison with this NaN is false, so callers must test for it explicitly.
    return std::numeric_limits<double>::quiet_NaN();
  }
  return result;
}

}  // namespace sodir::geo
