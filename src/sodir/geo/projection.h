#ifndef PLOXEN_SODIR_GEO_PROJECTION_H_
#define PLOXEN_SODIR_GEO_PROJECTION_H_

// A flat local plane in metres about a reference point (equirectangular):
//   x' = (x * pi/180 - lon0) * R * cos(lat0)
//   y' = (y * pi/180 - lat0) * R
// with x, y in degrees (longitude, latitude), lon0, lat0 in radians and
// R = 6371008.8 m. The reference point maps to the origin.

#include "sodir/geo/context.h"

namespace sodir::geo {

inline constexpr double kEarthRadiusM = 6371008.8;
inline constexpr double kRadiansPerDegree = 0.017453292519943295;

// The reference point of a projection, cos(lat0) evaluated once.
struct LocalFrame {
  double lon0 = 0;  // radians
  double lat0 = 0;  // radians
  double cos_lat0 = 1;
};

LocalFrame local_frame(double lon0_rad, double lat0_rad);

// One coordinate in degrees, projected in place to metres in `frame`.
void project_coords(const LocalFrame& frame, double& x, double& y);

// A polygon or multipolygon in degrees projected to metres in `frame`: the
// same kind, its polygons, rings (exterior, then holes) and vertices in their
// order. Null for any other kind or when GEOS fails.
Geometry project_polygon(const Context& context, const GEOSGeometry* polygonal,
                         const LocalFrame& frame);

// Any geometry in degrees projected to metres about (lon0, lat0), in
// radians: the same kind and structure, every coordinate mapped. Null when
// GEOS fails.
Geometry project_local(const Context& context, const GEOSGeometry* geometry, double lon0_rad,
                       double lat0_rad);

// The same in `frame`.
Geometry project_local(const Context& context, const GEOSGeometry* geometry,
                       const LocalFrame& frame);

}  // namespace sodir::geo

#endif  // PLOXEN_SODIR_GEO_PROJECTION_H_
