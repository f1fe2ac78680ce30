/*
 * Converts GeoJSON geometries to WKT text in two steps: the `coordinates` value, taken from either
 * a parsed value tree or a pull reader, is flattened into a node vector, and then Coordinates
 * walks that vector by index to write positions, rings and polygons. Each array node's `end`
 * points just past its last descendant, so siblings are reached by jumping to `end` with no
 * recursion during writing. WktConverter reuses its node vector across geometries: convert and
 * read clear it before capturing, and to_wkt reads only what the last capture left.
 */
#include "sodir/cache/geojson_wkt.h"

#include <cstddef>
#include <string_view>

#include "util/float_text.h"

namespace sodir::cache {
namespace {

using Node = WktConverter::Node;
using Kind = Node::Kind;
using Json = nlohmann::json;

constexpr std::string_view kSeparator = ", ";

// Walks flattened coordinates.
class Coordinates {
 public:
  // Holds a reference, so the node vector must outlive the walker and stay unchanged while it is
  // used.
  explicit Coordinates(const std::vector<Node>& nodes) : nodes_(nodes) {}

  bool is_array(size_t i) const { return nodes_[i].kind == Kind::kArray; }
  bool is_number(size_t i) const { return nodes_[i].kind == Kind::kNumber; }
  // The index of the first element of the array at `i`, and of the element
  // after the one at `i`; either is end(array) when there is none.
  size_t first_element(size_t i) const { return i + 1; }
  // An element's end index is where its next sibling starts. For [[1,2],[3,4]] the nodes are
  // array(end 7), array(end 4), 1, 2, array(end 7), 3, 4, so the pair at 1 is followed by the pair
  // at 4, and 7 closes the outer array.
  size_t next_element(size_t i) const { return nodes_[i].end; }
  size_t end(size_t i) const { return nodes_[i].end; }

  // Appends "x y" when the value at `i` is a usable position.
  bool append_position(size_t i, std::string& out) const {
    if (!is_array(i)) return false;
    size_t x = first_element(i);
    // A position needs at least two elements; x == end(i) also catches an empty array.
    if (x == end(i) || !is_number(x)) return false;
    size_t y = next_element(x);
    if (y == end(i) || !is_number(y)) return false;
    util::append_shortest_plain(nodes_[x].number, out);
    out.push_back(' ');
    util::append_shortest_plain(nodes_[y].number, out);
    return true;
  }

  // Appends the usable positions of the array at `i` joined by ", "; returns
  // how many there were.
  size_t append_positions(size_t i, std::string& out) const {
    size_t count = 0;
    for (size_t p = first_element(i); p != end(i); p = next_element(p)) {
      // mark lets a rejected position roll back both its own text and the separator written before
      // it, so dropped positions leave no stray ", ".
      size_t mark = out.size();
      if (count > 0) out.append(kSeparator);
      if (append_position(p, out)) {
        ++count;
      } else {
        out.resize(mark);
      }
    }
    return count;
  }

  // Appends "(ring), (ring)" for the elements of the array at `i` that are
  // arrays of at least 3 usable positions; returns how many there were.
  size_t append_rings(size_t i, std::string& out) const {
    size_t count = 0;
    for (size_t r = first_element(i); r != end(i); r = next_element(r)) {
      size_t mark = out.size();
      if (count > 0) out.append(kSeparator);
      out.push_back('(');
      // Ring text is appended before its count is known, so a ring with only two usable positions
      // is written and then cut back to mark.
      if (is_array(r) && append_positions(r, out) >= 3) {
        out.push_back(')');
        ++count;
      } else {
        out.resize(mark);
      }
    }
    return count;
  }

  // Appends "((ring)), ((ring), (ring))" for the elements of the array at `i`
  // that are arrays keeping at least one ring; returns how many there were.
  size_t append_polygons(size_t i, std::string& out) const {
    size_t count = 0;
    for (size_t p = first_element(i); p != end(i); p = next_element(p)) {
      size_t mark = out.size();
      if (count > 0) out.append(kSeparator);
      out.push_back('(');
      // A polygon keeps its place only if at least one of its rings survives; otherwise its "("
      // and separator are removed.
      if (is_array(p) && append_rings(p, out) > 0) {
        out.push_back(')');
        ++count;
      } else {
        out.resize(mark);
      }
    }
    return count;
  }

 private:
  const std::vector<Node>& nodes_;
};

// Reads past the rest of the value that `first` begins.
bool skip_rest(json::PullReader& in, json::Event first) {
  // A scalar is fully read by `first` itself, while a container still has its contents to consume.
  if (first == json::Event::kBeginArray || first == json::Event::kBeginObject) {
    return in.skip_container();
  }
  // An error event means the reader has already failed, so the value cannot be passed over.
  return first != json::Event::kError;
}

}  // namespace

std::optional<std::string> geojson_to_wkt(const Json& geometry) {
  WktConverter converter;
  return converter.convert(geometry);
}

std::optional<std::string> WktConverter::convert(const Json& geometry) {
  if (!geometry.is_object()) return std::nullopt;
  auto type = geometry.find("type");
  auto coordinates = geometry.find("coordinates");
  if (type == geometry.end() || !type->is_string() || coordinates == geometry.end()) {
    return std::nullopt;
  }
  // Cleared so that to_wkt sees only this geometry's coordinates.
  nodes_.clear();
  capture(*coordinates);
  return to_wkt(type->get_ref<const std::string&>());
}

bool WktConverter::read(json::PullReader& in, json::Event first, std::optional<std::string>& wkt) {
  // Reset first so that every early return leaves no text from an earlier geometry.
  wkt.reset();
  // A non-object value gives no text but is still consumed, which keeps the caller's reader in
  // step with the document.
  if (first != json::Event::kBeginObject) return skip_rest(in, first);
  std::optional<std::string> type;
  bool has_coordinates = false;
  for (json::Event event = in.next(); event != json::Event::kEndObject; event = in.next()) {
    if (event != json::Event::kName) return false;
    std::string_view name = in.name();
    if (name == "type") {
      json::Event value = in.next();
      // A repeated type member replaces the earlier one, and a type that is not a string clears
      // it, so no text is produced.
      type.reset();
      if (value == json::Event::kString) type.emplace(in.string());
      if (!skip_rest(in, value)) return false;
    } else if (name == "coordinates") {
      // A repeated coordinates member discards the nodes of the earlier one.
      nodes_.clear();
      has_coordinates = true;
      if (!capture(in, in.next())) return false;
    } else if (!in.skip_value()) {
      return false;
    }
  }
  // Members may come in any order, so conversion waits until the object has closed.
  if (type && has_coordinates) wkt = to_wkt(*type);
  return true;
}

void WktConverter::capture(const Json& value) {
  size_t index = nodes_.size();
  if (value.is_array()) {
    // The node's index is saved before its children are pushed, so `end` can be set after the
    // recursion has added all descendants.
    nodes_.push_back({Kind::kArray, 0, 0});
    for (const Json& element : value) capture(element);
  } else if (value.is_number()) {
    nodes_.push_back({Kind::kNumber, 0, value.get<double>()});
  } else {
    nodes_.push_back({Kind::kOther, 0, 0});
  }
  nodes_[index].end = static_cast<uint32_t>(nodes_.size());
}

bool WktConverter::capture(json::PullReader& in, json::Event first) {
  std::vector<size_t> open;  // the arrays not yet closed, innermost last
  json::Event event = first;
  for (;;) {
    size_t index = nodes_.size();
    switch (event) {
      case json::Event::kError:
        return false;
      case json::Event::kBeginArray:
        nodes_.push_back({Kind::kArray, 0, 0});
        open.push_back(index);
        break;
      case json::Event::kEndArray:
        // Closing an array sets its end to the next free index, just past its last descendant.
        nodes_[open.back()].end = static_cast<uint32_t>(index);
        open.pop_back();
        break;
      case json::Event::kInt64:
        // A scalar has no descendants, so it ends one past itself.
        nodes_.push_back({Kind::kNumber, static_cast<uint32_t>(index + 1),
                          static_cast<double>(in.int64_value())});
        break;
      case json::Event::kUint64:
        nodes_.push_back({Kind::kNumber, static_cast<uint32_t>(index + 1),
                          static_cast<double>(in.uint64_value())});
        break;
      case json::Event::kDouble:
        nodes_.push_back({Kind::kNumber, static_cast<uint32_t>(index + 1), in.double_value()});
        break;
      default:
        // Strings, booleans, nulls and objects become kOther nodes, which no position accepts; an
        // object is skipped whole.
        nodes_.push_back({Kind::kOther, static_cast<uint32_t>(index + 1), 0});
        if (!skip_rest(in, event)) return false;
        break;
    }
    // The loop ends after a top-level scalar or after the outermost array closes.
    if (open.empty()) return true;
    event = in.next();
  }
}

std::optional<std::string> WktConverter::to_wkt(std::string_view type) const {
  // The root must be an array with at least one element; end == 1 is an array with no elements.
  if (nodes_.empty() || nodes_[0].kind != Kind::kArray || nodes_[0].end == 1) return std::nullopt;
  Coordinates coordinates(nodes_);
  std::string out;
  size_t parts = 0;
  // Every type needs at least one part, except LineString, which needs two.
  size_t needed = 1;
  if (type == "Point") {
    out = "POINT(";
    // A Point's coordinates are themselves the single position, so the root node is read directly.
    parts = coordinates.append_position(0, out) ? 1 : 0;
  } else if (type == "LineString") {
    out = "LINESTRING(";
    parts = coordinates.append_positions(0, out);
    needed = 2;
  } else if (type == "MultiPoint") {
    out = "MULTIPOINT(";
    parts = coordinates.append_positions(0, out);
  } else if (type == "Polygon") {
    out = "POLYGON(";
    parts = coordinates.append_rings(0, out);
  } else if (type == "MultiPolygon") {
    out = "MULTIPOLYGON(";
    parts = coordinates.append_polygons(0, out);
  } else {
    return std::nullopt;
  }
  // For example, a LineString with one usable position gives parts 1 < needed 2 and yields no
  // text.
  if (parts < needed) return std::nullopt;
  out.push_back(')');
  out.shrink_to_fit();  // callers keep many of these
  return out;
}

}  // namespace sodir::cache
