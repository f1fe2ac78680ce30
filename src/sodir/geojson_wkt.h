#ifndef PLOXEN_SODIR_GEOJSON_WKT_H_
#define PLOXEN_SODIR_GEOJSON_WKT_H_

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace sodir {

// The WKT text of a GeoJSON geometry object (Point, LineString, MultiPoint,
// Polygon, MultiPolygon; `type` compared exactly), e.g. "POINT(5 60)",
// "POLYGON((0 0, 4 0, 0 4, 0 0), (1 1, 2 1, 1 2))". A position is usable when
// it is an array whose first two elements are numbers (x, then y; further
// elements ignored); unusable positions, rings that are not arrays or have
// fewer than 3 usable positions, and polygons that are not arrays or keep no
// ring are dropped. Coordinates are written as the shortest plain decimal that
// reads back to the same double (0.0000001, -0, 5). None for any other type,
// a value that is not an object, `coordinates` that is not a non-empty array,
// a point that is not usable, a line string of fewer than 2 usable positions,
// or a geometry of which nothing is left.
std::optional<std::string> geojson_to_wkt(const nlohmann::json& geometry);

}  // namespace sodir

#endif  // PLOXEN_SODIR_GEOJSON_WKT_H_
