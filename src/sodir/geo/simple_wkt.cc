/*
 * Reads POINT, POLYGON and MULTIPOLYGON texts with a small recursive-descent Parser that fills
 * plain vectors of interleaved x and y. It then builds GEOS geometries from them bottom-up:
 * coordinate sequences into linear rings, rings into polygons, polygons into one multipolygon. The
 * parser keeps a single position into the text, and each token reader skips white space before it,
 * except that the second number of a coordinate needs white space right in front. Any text outside
 * this narrow grammar yields null, so the caller can hand it to the full GEOS reader.
 */
#include "sodir/geo/simple_wkt.h"

#include <charconv>
#include <vector>

#include "text/ascii_case.h"
#include "text/char_class.h"

namespace sodir::geo {
namespace {

// Only these four ASCII characters count; a form feed or vertical tab makes the text fail here.
bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// A closed ring's coordinates, x and y interleaved.
using Ring = std::vector<double>;

// One polygon: its exterior ring, then its holes.
using Polygon = std::vector<Ring>;

class Parser {
 public:
  explicit Parser(std::string_view text) : text_(text) {}

  // The leading type word, upper-cased; empty when there is none.
  std::string word() {
    skip_space();
    size_t start = pos_;
    while (pos_ < text_.size() && text::is_ascii_letter(text_[pos_])) ++pos_;
    // Letters only, so "POINT Z (1 2 3)" gives "POINT" and the following take('(') fails on the
    // 'Z'.
    return text::ascii_uppercase(text_.substr(start, pos_ - start));
  }

  bool point(double& x, double& y) {
    return take('(') && number(x) && space_then_number(y) && take(')');
  }

  bool polygon(Polygon& rings) {
    if (!take('(')) return false;
    // Each ring is added before it is parsed and a comma asks for another; "()" fails because
    // ring() needs its own '('.
    do {
      if (!ring(rings.emplace_back())) return false;
    } while (take(','));
    return take(')');
  }

  bool multipolygon(std::vector<Polygon>& polygons) {
    if (!take('(')) return false;
    do {
      if (!polygon(polygons.emplace_back())) return false;
    } while (take(','));
    return take(')');
  }

  // Whether nothing but white space is left.
  bool at_end() {
    skip_space();
    return pos_ == text_.size();
  }

 private:
  void skip_space() {
    while (pos_ < text_.size() && is_space(text_[pos_])) ++pos_;
  }

  bool take(char c) {
    skip_space();
    if (pos_ == text_.size() || text_[pos_] != c) return false;
    ++pos_;
    return true;
  }

  // A plain decimal: an optional "-", digits, and digits after a point.
  bool number(double& value) {
    skip_space();
    size_t start = pos_;
    if (pos_ < text_.size() && text_[pos_] == '-') ++pos_;
    size_t digits = pos_;
    while (pos_ < text_.size() && text::is_ascii_digit(text_[pos_])) ++pos_;
    // A sign needs digits after it and the point needs digits before it, so "-" and ".5" fail.
    if (pos_ == digits) return false;
    if (pos_ < text_.size() && text_[pos_] == '.') {
      size_t fraction = ++pos_;
      while (pos_ < text_.size() && text::is_ascii_digit(text_[pos_])) ++pos_;
      // "5." fails: the point must be followed by at least one digit.
      if (pos_ == fraction) return false;
    }
    // The number must end at white space, a comma, ')' or the end of the text, so "1e5", "1.2.3"
    // and "5abc" fail instead of being read in part.
    if (pos_ < text_.size() && !is_space(text_[pos_]) && text_[pos_] != ',' && text_[pos_] != ')') {
      return false;
    }
    // from_chars gets exactly the scanned characters, the '-' included; a value beyond the range
    // of double sets an error code and the text fails.
    auto [end, ec] = std::from_chars(text_.data() + start, text_.data() + pos_, value);
    return ec == std::errc() && end == text_.data() + pos_;
  }

  // The second number of a coordinate, which white space must separate.
  bool space_then_number(double& value) {
    // Only the character right after the first number is checked, so "1,2" fails while "1   2"
    // passes.
    return pos_ < text_.size() && is_space(text_[pos_]) && number(value);
  }

  bool ring(Ring& xy) {
    if (!take('(')) return false;
    do {
      double x = 0;
      double y = 0;
      if (!number(x) || !space_then_number(y)) return false;
      xy.push_back(x);
      xy.push_back(y);
    } while (take(','));
    if (!take(')')) return false;
    // Rings the GEOS reader would close or refuse are left to it.
    size_t n = xy.size();
    // At least four coordinates (eight doubles), the first equal to the last: "(0 0, 1 0, 0 1, 0
    // 0)" gives n = 8 with xy[0] == xy[6] and xy[1] == xy[7].
    return n >= 8 && xy[0] == xy[n - 2] && xy[1] == xy[n - 1];
  }

  std::string_view text_;
  size_t pos_ = 0;
};

// The sequence is copied with neither z nor m, holding xy.size() / 2 coordinates; a failed copy
// gives a null result.
Geometry make_ring(const Context& context, const Ring& xy) {
  GEOSContextHandle_t handle = context.handle();
  GEOSCoordSequence* sequence =
      GEOSCoordSeq_copyFromBuffer_r(handle, xy.data(), static_cast<unsigned>(xy.size() / 2), 0, 0);
  if (sequence == nullptr) return adopt(context, nullptr);
  return adopt(context, GEOSGeom_createLinearRing_r(handle, sequence));
}

Geometry make_polygon(const Context& context, const Polygon& rings) {
  std::vector<Geometry> built;
  for (const Ring& ring : rings) {
    built.push_back(make_ring(context, ring));
    // The first ring that GEOS fails to build makes the whole polygon null.
    if (!built.back()) return adopt(context, nullptr);
  }
  // The polygon owns its rings from the call on.
  GEOSGeometry* shell = built[0].release();
  std::vector<GEOSGeometry*> holes;
  for (size_t i = 1; i < built.size(); ++i) holes.push_back(built[i].release());
  return adopt(context, GEOSGeom_createPolygon_r(context.handle(), shell, holes.data(),
                                                 static_cast<unsigned>(holes.size())));
}

Geometry make_multipolygon(const Context& context, const std::vector<Polygon>& polygons) {
  std::vector<Geometry> built;
  for (const Polygon& polygon : polygons) {
    built.push_back(make_polygon(context, polygon));
    if (!built.back()) return adopt(context, nullptr);
  }
  std::vector<GEOSGeometry*> members;
  // There is at least one polygon here, since multipolygon() parses one before it can succeed.
  for (Geometry& polygon : built) members.push_back(polygon.release());
  return adopt(context,
               GEOSGeom_createCollection_r(context.handle(), GEOS_MULTIPOLYGON, members.data(),
                                           static_cast<unsigned>(members.size())));
}

}  // namespace

Geometry read_simple_wkt(const Context& context, std::string_view text) {
  Parser parser(text);
  std::string kind = parser.word();
  if (kind == "POINT") {
    double x = 0;
    double y = 0;
    if (!parser.point(x, y) || !parser.at_end()) return adopt(context, nullptr);
    return adopt(context, GEOSGeom_createPointFromXY_r(context.handle(), x, y));
  }
  if (kind == "POLYGON") {
    Polygon rings;
    if (!parser.polygon(rings) || !parser.at_end()) return adopt(context, nullptr);
    return make_polygon(context, rings);
  }
  if (kind == "MULTIPOLYGON") {
    std::vector<Polygon> polygons;
    if (!parser.multipolygon(polygons) || !parser.at_end()) return adopt(context, nullptr);
    return make_multipolygon(context, polygons);
  }
  return adopt(context, nullptr);
}

}  // namespace sodir::geo
