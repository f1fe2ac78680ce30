#ifndef PLOXEN_SODIR_GEO_DISTANCE_H_
#define PLOXEN_SODIR_GEO_DISTANCE_H_

// Planar distances between geometries.

#include "sodir/geo/context.h"

namespace sodir::geo {

// A point geometry at (x, y); null when GEOS fails.
Geometry make_point(const Context& context, double x, double y);

// The least planar distance between `a` and `b`: 0 when they meet (a point
// inside a polygon or on any of its rings, holes included); the distance to
// the nearest ring otherwise (a point in a hole is as far as that hole's
// ring). NaN when GEOS fails.
double distance(const Context& context, const GEOSGeometry* a, const GEOSGeometry* b);

}  // namespace sodir::geo

#endif  // PLOXEN_SODIR_GEO_DISTANCE_H_
