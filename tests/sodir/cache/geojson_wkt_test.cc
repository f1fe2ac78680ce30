/*
 * Checks GeoJSON-to-WKT conversion in its two forms: geojson_to_wkt on a parsed value tree, and
 * WktConverter fed by a json::PullReader's event stream. The Wkt helper runs both on the same text
 * and requires equal results, so each case tests both paths at once. The cases show which geometry
 * types are supported and that bad coordinates or parts are skipped rather than failing. A
 * geometry with nothing usable left gives no result, while syntax errors inside the geometry
 * surface through the reader's failed state.
 */
#include "sodir/cache/geojson_wkt.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "json/reader.h"

namespace sodir::cache {
namespace {

// The WKT of a geometry given as JSON text, converted from the value tree and
// from the pull reader's events, which must agree.
std::optional<std::string> Wkt(std::string_view geometry_json) {
  auto value = json::parse(geometry_json);
  EXPECT_TRUE(value.has_value()) << geometry_json;
  if (!value) return std::nullopt;
  std::optional<std::string> from_tree = geojson_to_wkt(*value);

  json::PullReader in(geometry_json);
  WktConverter converter;
  // Seeded with a sentinel, so the comparison fails if read never assigns the output, including
  // when the result should be nullopt.
  std::optional<std::string> from_events = "<unset>";
  // read is handed the reader together with the first event, which the caller pulls with
  // in.next().
  EXPECT_TRUE(converter.read(in, in.next(), from_events)) << geometry_json;
  EXPECT_TRUE(in.finish()) << geometry_json;
  EXPECT_EQ(from_events, from_tree) << geometry_json;
  return from_tree;
}

TEST(GeojsonToWktTest, Shapes) {
  struct Case {
    const char* geometry;
    const char* wkt;
  } cases[] = {
      {R"({"type":"Point","coordinates":[5,60]})", "POINT(5 60)"},
      {R"({"type":"Point","coordinates":[5.25,60.5,100]})", "POINT(5.25 60.5)"},
      {R"({"type":"LineString","coordinates":[[0,0],["a",3],[1,1]]})", "LINESTRING(0 0, 1 1)"},
      {R"({"type":"MultiPoint","coordinates":[[1,2],[3,4]]})", "MULTIPOINT(1 2, 3 4)"},
      {R"({"type":"MultiPoint","coordinates":[[1],[3,4]]})", "MULTIPOINT(3 4)"},
      {R"({"type":"Polygon","coordinates":[[[0,0],[4,0],[0,4],[0,0]],[[1,1],[2,1],[1,2]]]})",
       "POLYGON((0 0, 4 0, 0 4, 0 0), (1 1, 2 1, 1 2))"},
      {R"({"type":"Polygon","coordinates":[[[0,0],[1,0]],7,[[1,1],[2,1],[1,2]]]})",
       "POLYGON((1 1, 2 1, 1 2))"},
      {R"({"type":"MultiPolygon","coordinates":[[[[0,0],[1,0],[0,1]]],
          [[[5,5],[6,5],[5,6]],[[5.1,5.1],[5.2,5.1],[5.1,5.2]]]]})",
       "MULTIPOLYGON(((0 0, 1 0, 0 1)), ((5 5, 6 5, 5 6), (5.1 5.1, 5.2 5.1, 5.1 5.2)))"},
      {R"({"type":"MultiPolygon","coordinates":[3,[[[0,0],[1,0],[0,1]]],[[[0,0],[1,1]]]]})",
       "MULTIPOLYGON(((0 0, 1 0, 0 1)))"},
      {R"({"type":"Point","coordinates":[1e-7,1e21]})", "POINT(0.0000001 1000000000000000000000)"},
      {R"({"type":"Point","coordinates":[-0.0,-2.25],"bbox":[1]})", "POINT(-0 -2.25)"},
      {R"({"coordinates":[[1,2],[3,4]],"bbox":[0,0,1,1],"type":"LineString"})",
       "LINESTRING(1 2, 3 4)"},
      {R"({"type":"Polygon","type":"MultiPoint","coordinates":7,"coordinates":[[1,2]]})",
       "MULTIPOINT(1 2)"},
      {R"({"type":"MultiPoint","coordinates":[[1,2,{"z":[3]}],[{"x":1},2],[3,4]]})",
       "MULTIPOINT(1 2, 3 4)"},
      {R"({"type":"Point","coordinates":[2.6649946410000408,61.666206212000038]})",
       "POINT(2.6649946410000407 61.66620621200004)"},
  };
  // A third coordinate is dropped. Positions that are too short or start with non-numbers are
  // skipped, and rings with fewer than three positions are skipped. Members such as bbox are
  // ignored, and with repeated keys the last one counts. Numbers print in shortest round-trip form
  // without an exponent, so 1e21 prints as twenty-two digits and -0.0 as -0.
  for (const Case& c : cases) EXPECT_EQ(Wkt(c.geometry), c.wkt) << c.geometry;
}

TEST(GeojsonToWktTest, NothingUsableGivesNone) {
  for (const char* geometry : {
           R"({"type":"Point","coordinates":[5]})",
           R"({"type":"Point","coordinates":[5,"60"]})",
           R"({"type":"LineString","coordinates":[[0,0],[1]]})",
           R"({"type":"MultiPoint","coordinates":[[1],null]})",
           R"({"type":"Polygon","coordinates":[[[0,0],[1,0]],[[1,1],[2,1]]]})",
           R"({"type":"Polygon","coordinates":[5]})",
           R"({"type":"MultiPolygon","coordinates":[[[[0,0],[1,0]]]]})",
           R"({"type":"Point","coordinates":[]})",
           R"({"coordinates":[5,60]})",
           R"({"type":"point","coordinates":[5,60]})",
           R"({"type":"MultiLineString","coordinates":[[[0,0],[1,1]]]})",
           R"({"type":"GeometryCollection","coordinates":[[0,0]]})",
           R"({"type":7,"coordinates":[5,60]})",
           R"({"type":"Point","coordinates":{"x":5}})",
           R"([5,60])",
           R"(null)",
           R"("Point")",
           R"({"type":"Point","coordinates":[5,60],"type":null})",
           R"({"type":"Point","coordinates":[5,60],"coordinates":[]})",
       }) {
    // Each gives nullopt: too few or mistyped coordinates, a line or rings too short after
    // skipping, an unsupported or wrongly cased type (including MultiLineString and
    // GeometryCollection), a non-object, or a later repeated key (a null type, empty coordinates)
    // overriding a valid earlier one.
    EXPECT_EQ(Wkt(geometry), std::nullopt) << geometry;
  }
}

TEST(GeojsonToWktTest, ReaderFaultsInsideTheGeometryAreReported) {
  // Truncated text and a stray closing bracket are syntax errors: read or finish returns false and
  // the reader reports failed.
  for (const char* text : {R"({"type":"Point","coordinates":[5,)", R"({"type":"Point",)",
                           R"({"coordinates":[[1,2],[3,4]]],"type":"MultiPoint"})"}) {
    json::PullReader in(text);
    WktConverter converter;
    std::optional<std::string> wkt;
    EXPECT_FALSE(converter.read(in, in.next(), wkt) && in.finish()) << text;
    EXPECT_TRUE(in.failed()) << text;
  }
}

}  // namespace
}  // namespace sodir::cache
