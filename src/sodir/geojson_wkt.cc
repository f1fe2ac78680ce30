#include "sodir/geojson_wkt.h"

#include <cstddef>
#include <string_view>

#include "util/float_text.h"

namespace sodir {
namespace {

using nlohmann::json;

constexpr std::string_view kSeparator = ", ";

// Appends "x y" when `position` is usable.
bool append_position(const json& position, std::string& out) {
  if (!position.is_array() || position.size() < 2) return false;
  const json& x = position[0];
  const json& y = position[1];
  if (!x.is_number() || !y.is_number()) return false;
  util::append_shortest_plain(x.get<double>(), out);
  out.push_back(' ');
  util::append_shortest_plain(y.get<double>(), out);
  return true;
}

// Appends the usable positions of the array `positions` joined by ", ";
// returns how many there were.
size_t append_positions(const json& positions, std::string& out) {
  size_t count = 0;
  for (const json& position : positions) {
    size_t mark = out.size();
    if (count > 0) out.append(kSeparator);
    if (append_position(position, out)) {
      ++count;
    } else {
      out.resize(mark);
    }
  }
  return count;
}

// Appends "(ring), (ring), ..." for the rings of `rings` that are arrays of
// at least 3 usable positions; returns how many there were.
size_t append_rings(const json& rings, std::string& out) {
  size_t count = 0;
  for (const json& ring : rings) {
    size_t mark = out.size();
    if (count > 0) out.append(kSeparator);
    out.push_back('(');
    if (ring.is_array() && append_positions(ring, out) >= 3) {
      out.push_back(')');
      ++count;
    } else {
      out.resize(mark);
    }
  }
  return count;
}

// Appends "((ring), ...), ((ring), ...)" for the polygons of `polygons` that
// are arrays keeping at least one ring; returns how many there were.
size_t append_polygons(const json& polygons, std::string& out) {
  size_t count = 0;
  for (const json& polygon : polygons) {
    size_t mark = out.size();
    if (count > 0) out.append(kSeparator);
    out.push_back('(');
    if (polygon.is_array() && append_rings(polygon, out) > 0) {
      out.push_back(')');
      ++count;
    } else {
      out.resize(mark);
    }
  }
  return count;
}

}  // namespace

std::optional<std::string> geojson_to_wkt(const json& geometry) {
  if (!geometry.is_object()) return std::nullopt;
  auto type_member = geometry.find("type");
  auto coordinates_member = geometry.find("coordinates");
  if (type_member == geometry.end() || !type_member->is_string()) return std::nullopt;
  if (coordinates_member == geometry.end()) return std::nullopt;
  const json& coordinates = *coordinates_member;
  if (!coordinates.is_array() || coordinates.empty()) return std::nullopt;
  const std::string& type = type_member->get_ref<const std::string&>();

  std::string out;
  size_t parts = 0;
  size_t needed = 1;
  if (type == "Point") {
    out = "POINT(";
    parts = append_position(coordinates, out) ? 1 : 0;
  } else if (type == "LineString") {
    out = "LINESTRING(";
    parts = append_positions(coordinates, out);
    needed = 2;
  } else if (type == "MultiPoint") {
    out = "MULTIPOINT(";
    parts = append_positions(coordinates, out);
  } else if (type == "Polygon") {
    out = "POLYGON(";
    parts = append_rings(coordinates, out);
  } else if (type == "MultiPolygon") {
    out = "MULTIPOLYGON(";
    parts = append_polygons(coordinates, out);
  } else {
    return std::nullopt;
  }
  if (parts < needed) return std::nullopt;
  out.push_back(')');
  return out;
}

}  // namespace sodir
