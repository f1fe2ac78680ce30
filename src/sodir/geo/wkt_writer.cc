/*
 * Writes a GEOS geometry as compact WKT by recursion: append_tagged writes the kind word and then
 * either " EMPTY" or the body, and append_body wraps coordinates, rings or members in parentheses.
 * Members of a GEOMETRYCOLLECTION go back through append_tagged, while members of the multi kinds
 * are written as bare bodies or the word EMPTY. Every helper appends to the one output string and
 * returns false at the first GEOS failure or unknown type, and write_wkt then drops whatever had
 * been written.
 */
#include "sodir/geo/wkt_writer.h"

#include <cmath>
#include <string_view>
#include <vector>

#include "util/float_text.h"

namespace sodir::geo {
namespace {

void append_number(double value, std::string& out) {
  if (std::isnan(value)) {
    // The three special values get fixed words so that only finite values reach
    // util::append_shortest_plain.
    out += "NaN";
  } else if (std::isinf(value)) {
    out += value < 0 ? "-Inf" : "Inf";
  } else {
    util::append_shortest_plain(value, out);
  }
}

// "x y,x y,..." of a point, line or ring, without parentheses.
bool append_coordinates(GEOSContextHandle_t handle, const GEOSGeometry* geometry,
                        std::string& out) {
  const GEOSCoordSequence* sequence = GEOSGeom_getCoordSeq_r(handle, geometry);
  unsigned int size = 0;
  if (sequence == nullptr || !GEOSCoordSeq_getSize_r(handle, sequence, &size)) return false;
  std::vector<double> xy(size * 2);
  // The copy asks for neither z nor m, so only x and y are written; an empty sequence skips the
  // copy and writes nothing.
  if (size > 0 && !GEOSCoordSeq_copyToBuffer_r(handle, sequence, xy.data(), 0, 0)) return false;
  for (unsigned int i = 0; i < size; ++i) {
    // A comma without a space separates coordinates and a single space separates x from y: "2 60,3
    // 60".
    if (i > 0) out += ',';
    append_number(xy[2 * i], out);
    out += ' ';
    append_number(xy[2 * i + 1], out);
  }
  return true;
}

// "(ring),(ring)" of a non-empty polygon, exterior first.
bool append_rings(GEOSContextHandle_t handle, const GEOSGeometry* polygon, std::string& out) {
  const GEOSGeometry* exterior = GEOSGetExteriorRing_r(handle, polygon);
  if (exterior == nullptr) return false;
  out += '(';
  if (!append_coordinates(handle, exterior, out)) return false;
  out += ')';
  int holes = GEOSGetNumInteriorRings_r(handle, polygon);
  if (holes < 0) return false;
  for (int i = 0; i < holes; ++i) {
    const GEOSGeometry* ring = GEOSGetInteriorRingN_r(handle, polygon, i);
    if (ring == nullptr) return false;
    out += ",(";
    if (!append_coordinates(handle, ring, out)) return false;
    out += ')';
  }
  return true;
}

// Declared ahead because append_body and append_tagged call each other for geometry collections.
bool append_tagged(GEOSContextHandle_t handle, const GEOSGeometry* geometry, std::string& out);

// The parenthesised body of a non-empty geometry: "(2 60)" for a point,
// "((2 60,3 60,3 61,2 60))" for a polygon, and so on.
bool append_body(GEOSContextHandle_t handle, const GEOSGeometry* geometry, std::string& out) {
  int type = GEOSGeomTypeId_r(handle, geometry);
  // Every type opens with '(' and closes with ')' at the end, so a point gives "(2 60)" and the
  // members of a multipoint nest: "MULTIPOINT((2 60),(3 61))".
  out += '(';
  switch (type) {
    case GEOS_POINT:
    case GEOS_LINESTRING:
    case GEOS_LINEARRING:
      if (!append_coordinates(handle, geometry, out)) return false;
      break;
    case GEOS_POLYGON:
      if (!append_rings(handle, geometry, out)) return false;
      break;
    case GEOS_MULTIPOINT:
    case GEOS_MULTILINESTRING:
    case GEOS_MULTIPOLYGON:
    case GEOS_GEOMETRYCOLLECTION: {
      int parts = GEOSGetNumGeometries_r(handle, geometry);
      if (parts < 0) return false;
      for (int i = 0; i < parts; ++i) {
        const GEOSGeometry* part = GEOSGetGeometryN_r(handle, geometry, i);
        if (part == nullptr) return false;
        if (i > 0) out += ',';
        // Members of a GEOMETRYCOLLECTION may differ in kind, so each carries its own word;
        // members of a multi kind get only their body or the bare word EMPTY.
        if (type == GEOS_GEOMETRYCOLLECTION) {
          if (!append_tagged(handle, part, out)) return false;
        } else if (GEOSisEmpty_r(handle, part) == 1) {
          out += "EMPTY";
        } else if (!append_body(handle, part, out)) {
          return false;
        }
      }
      break;
    }
    default:
      return false;
  }
  out += ')';
  return true;
}

std::string_view kind_word(int type) {
  switch (type) {
    case GEOS_POINT:
      return "POINT";
    case GEOS_LINESTRING:
      return "LINESTRING";
    case GEOS_LINEARRING:
      return "LINEARRING";
    case GEOS_POLYGON:
      return "POLYGON";
    case GEOS_MULTIPOINT:
      return "MULTIPOINT";
    case GEOS_MULTILINESTRING:
      return "MULTILINESTRING";
    case GEOS_MULTIPOLYGON:
      return "MULTIPOLYGON";
    case GEOS_GEOMETRYCOLLECTION:
      return "GEOMETRYCOLLECTION";
    default:
      // An empty view stands for an unknown type, which append_tagged turns into failure.
      return {};
  }
}

bool append_tagged(GEOSContextHandle_t handle, const GEOSGeometry* geometry, std::string& out) {
  std::string_view kind = kind_word(GEOSGeomTypeId_r(handle, geometry));
  if (kind.empty()) return false;
  out += kind;
  // The kind word comes first, so an empty geometry reads "POINT EMPTY"; a result other than 1
  // falls through to append_body.
  if (GEOSisEmpty_r(handle, geometry) == 1) {
    out += " EMPTY";
    return true;
  }
  return append_body(handle, geometry, out);
}

}  // namespace

std::string write_wkt(const Context& context, const GEOSGeometry* geometry) {
  std::string out;
  // A null geometry and a failed walk both give the empty string, never a partial text.
  if (geometry == nullptr || !append_tagged(context.handle(), geometry, out)) return {};
  return out;
}

}  // namespace sodir::geo
