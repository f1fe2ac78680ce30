/*
 * Implements the equirectangular local plane. project_coords maps one coordinate, and the geometry
 * functions apply it to every vertex through GEOS's XY transform, which keeps the geometry's kind
 * and structure.
 */
#include "sodir/geo/projection.h"

#include <cmath>

namespace sodir::geo {
namespace {

int project_callback(double* x, double* y, void* frame) {
  project_coords(*static_cast<const LocalFrame*>(frame), *x, *y);
  // GEOS treats 1 as success, and the mapping itself cannot fail.
  return 1;
}

Geometry transform(const Context& context, const GEOSGeometry* geometry, const LocalFrame& frame) {
  // GEOS takes user data as a non-const pointer; project_callback only reads the frame back as
  // const.
  void* user_data = const_cast<LocalFrame*>(&frame);
  return adopt(context,
               GEOSGeom_transformXY_r(context.handle(), geometry, project_callback, user_data));
}

}  // namespace

LocalFrame local_frame(double lon0_rad, double lat0_rad) {
  // cos(lat0) is computed once here, and every projected vertex reuses it.
  return {lon0_rad, lat0_rad, std::cos(lat0_rad)};
}

void project_coords(const LocalFrame& frame, double& x, double& y) {
  // Example: one degree of latitude above lat0 maps to y' ≈ 111195 m, and at lat0 = 60° one degree
  // of longitude maps to about 55598 m.
  x = (x * kRadiansPerDegree - frame.lon0) * kEarthRadiusM * frame.cos_lat0;
  y = (y * kRadiansPerDegree - frame.lat0) * kEarthRadiusM;
}

Geometry project_polygon(const Context& context, const GEOSGeometry* polygonal,
                         const LocalFrame& frame) {
  int kind = GEOSGeomTypeId_r(context.handle(), polygonal);
  if (kind != GEOS_POLYGON && kind != GEOS_MULTIPOLYGON) return adopt(context, nullptr);
  return transform(context, polygonal, frame);
}

Geometry project_local(const Context& context, const GEOSGeometry* geometry, double lon0_rad,
                       double lat0_rad) {
  return transform(context, geometry, local_frame(lon0_rad, lat0_rad));
}

Geometry project_local(const Context& context, const GEOSGeometry* geometry,
                       const LocalFrame& frame) {
  return transform(context, geometry, frame);
}

}  // namespace sodir::geo
