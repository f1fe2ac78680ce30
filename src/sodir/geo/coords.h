#ifndef PLOXEN_SODIR_GEO_COORDS_H_
#define PLOXEN_SODIR_GEO_COORDS_H_

// Tests over every coordinate of a geometry.

#include "sodir/geo/context.h"

namespace sodir::geo {

// Whether every coordinate of `geometry` (every ring of every polygon, every
// part of a collection) is a finite longitude and latitude: |x| <= 180 and
// |y| <= 90. A geometry without coordinates passes.
bool in_lon_lat_range(const Context& context, const GEOSGeometry* geometry);

// The number of coordinates of `geometry`, closing points of rings included;
// -1 when GEOS fails.
int coordinate_count(const Context& context, const GEOSGeometry* geometry);

}  // namespace sodir::geo

#endif  // PLOXEN_SODIR_GEO_COORDS_H_
