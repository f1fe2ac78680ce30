#ifndef PLOXEN_SODIR_CACHE_GEOJSON_WKT_H_
#define PLOXEN_SODIR_CACHE_GEOJSON_WKT_H_

// GeoJSON geometry objects as WKT text.
//
// Point, LineString, MultiPoint, Polygon and MultiPolygon (`type` compared
// exactly) become e.g. "POINT(5 60)", "LINESTRING(0 0, 1 1)",
// "MULTIPOINT(1 2, 3 4)", "POLYGON((0 0, 4 0, 0 4, 0 0), (1 1, 2 1, 1 2))",
// "MULTIPOLYGON(((0 0, 1 0, 0 1)), ((5 5, 6 5, 5 6)))". A position is usable
// when it is an array whose first two elements are numbers (x, then y;
// further elements ignored); unusable positions, rings that are not arrays or
// have fewer than 3 usable positions, and polygons that are not arrays or keep
// no ring are dropped; rings are written as received (not closed, not
// re-oriented). Coordinates are the shortest plain decimal that reads back to
// the same double (0.0000001, -0, 5).
//
// No text (none) for any other type, a value that is not an object, a
// `coordinates` that is not a non-empty array, a point that is not usable, a
// line string of fewer than 2 usable positions, or a geometry of which
// nothing is left.

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "json/pull_reader.h"

namespace sodir::cache {

// The WKT text of the GeoJSON geometry `geometry`.
std::optional<std::string> geojson_to_wkt(const nlohmann::json& geometry);

// Converts geometries one after another, reusing its buffers.
class WktConverter {
 public:
  // geojson_to_wkt of a value tree.
  std::optional<std::string> convert(const nlohmann::json& geometry);

  // geojson_to_wkt of the value that `first` (just read from `in`) begins,
  // read to its end. False when the reader meets a fault in it.
  bool read(json::PullReader& in, json::Event first, std::optional<std::string>& wkt);

  // One value of `coordinates`, flattened: an array is followed by its
  // elements; `end` is the index just past the value and its elements.
  struct Node {
    enum class Kind : uint8_t { kArray, kNumber, kOther };
    Kind kind;
    uint32_t end;
    double number;
  };

 private:
  void capture(const nlohmann::json& value);
  bool capture(json::PullReader& in, json::Event first);
  std::optional<std::string> to_wkt(std::string_view type) const;

  std::vector<Node> nodes_;  // the coordinates of the geometry at hand
};

}  // namespace sodir::cache

#endif  // PLOXEN_SODIR_CACHE_GEOJSON_WKT_H_
