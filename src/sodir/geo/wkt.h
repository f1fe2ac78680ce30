#ifndef PLOXEN_SODIR_GEO_WKT_H_
#define PLOXEN_SODIR_GEO_WKT_H_

// Reading the WKT cells of the Sodir tables ("POINT (2.5 60)",
// "MULTIPOLYGON (((...)))").

#include <string_view>

#include "sodir/geo/context.h"

namespace sodir::geo {

// Parentheses nested deeper than this are no Sodir geometry.
inline constexpr int kMaxWktNesting = 32;

// Whether `text` may go to the WKT reader: no NUL byte, parentheses nested at
// most kMaxWktNesting deep and never closed before they open, and nothing but
// white space after the geometry (after the parenthesis that closes the
// outermost one, or after the word EMPTY of a geometry without coordinates:
// "POINT EMPTY", "POINT Z EMPTY"). GEOS alone would read "POINT(1 2) junk" as
// a point and recurse without bound into deeply nested collections.
bool passes_wkt_prescan(std::string_view text);

// The geometry that `text` describes, with rings left open closed; null when
// the text fails the pre-scan or is not WKT.
Geometry read_wkt(const Context& context, std::string_view text);

}  // namespace sodir::geo

#endif  // PLOXEN_SODIR_GEO_WKT_H_
