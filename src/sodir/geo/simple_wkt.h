#ifndef PLOXEN_SODIR_GEO_SIMPLE_WKT_H_
#define PLOXEN_SODIR_GEO_SIMPLE_WKT_H_

// A fast reader for the plain WKT texts that make up nearly every Sodir cell:
// POINT, POLYGON and MULTIPOLYGON with two plain decimal numbers per
// coordinate ("-12.5", "60"), closed rings of at least four coordinates, and
// ASCII white space. It builds the geometry the GEOS reader builds from the
// same text, several times faster; every other text is left to that reader.

#include <string_view>

#include "sodir/geo/context.h"

namespace sodir::geo {

// The geometry of `text` when it is such a plain text; null otherwise (which
// says nothing about whether it is WKT).
Geometry read_simple_wkt(const Context& context, std::string_view text);

}  // namespace sodir::geo

#endif  // PLOXEN_SODIR_GEO_SIMPLE_WKT_H_
