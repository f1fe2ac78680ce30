#ifndef PLOXEN_SODIR_GEO_WKT_WRITER_H_
#define PLOXEN_SODIR_GEO_WKT_WRITER_H_

// Writing geometries as compact WKT text, the form of the merged outlines in
// the derived Sodir tables:
//   POLYGON((2 60,3 60,3 61,2 60),(2.2 60.2,2.4 60.2,2.2 60.4,2.2 60.2))
//   MULTIPOLYGON(((2 60,3 60,3 61,2 60)),((4 60,5 60,5 61,4 60)))
//   POINT(2 60)  LINESTRING(2 60,3 61)  MULTIPOINT((2 60),(3 61))
//   MULTILINESTRING((2 60,3 61),(4 60,5 61))  GEOMETRYCOLLECTION(POINT(2 60))
// Each number is the shortest decimal text that reads back to the same
// double, never with an exponent and without a fraction part when whole
// (60, 5.25, 0.0001); NaN and infinities, which the reader accepts, are
// written NaN, Inf and -Inf. A geometry without coordinates is "<KIND>
// EMPTY", and an empty member of a collection is "EMPTY". Only x and y are
// written.

#include <string>

#include "sodir/geo/context.h"

namespace sodir::geo {

// The WKT text of `geometry`; empty when GEOS fails to give its parts.
std::string write_wkt(const Context& context, const GEOSGeometry* geometry);

}  // namespace sodir::geo

#endif  // PLOXEN_SODIR_GEO_WKT_WRITER_H_
