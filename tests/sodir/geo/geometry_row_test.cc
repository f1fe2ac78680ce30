/*
 * Tests GeometryRow in three ways. The first checks which id and WKT cells become rows. The second
 * checks how contains answers for points and areas against polygons and multipolygons. The third
 * checks that contained_pairs lists the same pairs as a double loop over contains. The contains
 * cases come from fixed tables of holes, notches, and shared, overlapping or separate parts, and
 * also from random star-shaped rings judged by box_holds plus a GEOS relate pattern. Each test
 * makes its own Context, and row_of turns test WKT into a row with the id "id".
 */
#include "sodir/geo/geometry_row.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "sodir/geo/wkt.h"

namespace sodir::geo {
namespace {

// Wraps GeometryRow::make for shapes the tests expect to be accepted, and reports a test failure
// when no row is made.
GeometryRow row_of(const Context& context, const std::string& wkt) {
  std::optional<GeometryRow> row = GeometryRow::make(context, read_wkt(context, wkt), "id");
  if (!row) ADD_FAILURE() << "no row for " << wkt;
  return std::move(*row);
}

// A 10 by 10 square with a 2 by 2 hole from (4 4) to (6 6).
constexpr const char* kHoled = "POLYGON((0 0,10 0,10 10,0 10,0 0),(4 4,6 4,6 6,4 6,4 4))";
constexpr const char* kSquare = "POLYGON((0 0,10 0,10 10,0 10,0 0))";
// A square with a V cut into its top edge down to (5 5).
constexpr const char* kNotched = "POLYGON((0 0,10 0,10 10,5 5,0 10,0 0))";
// Two 5 by 5 squares that meet along x = 5 and together cover 0..10 by 0..5.
constexpr const char* kSharedEdge =
    "MULTIPOLYGON(((0 0,5 0,5 5,0 5,0 0)),((5 0,10 0,10 5,5 5,5 0)))";
// The parts overlap in the strip 4 <= x <= 6, so points on one part's ring there still lie inside
// the other part.
constexpr const char* kOverlapping =
    "MULTIPOLYGON(((0 0,6 0,6 5,0 5,0 0)),((4 0,10 0,10 5,4 5,4 0)))";
// The parts leave a gap for 4 < x < 6.
constexpr const char* kApart = "MULTIPOLYGON(((0 0,4 0,4 5,0 5,0 0)),((6 0,10 0,10 5,6 5,6 0)))";

// The cases show that the id is trimmed and an empty id is kept. Empty, malformed or
// empty-geometry WKT, trailing text and deep nesting give no row.
TEST(GeometryRowOfTest, UsableCellsOnly) {
  Context context;
  // Over a megabyte of unclosed GEOMETRYCOLLECTION( openings, far deeper than any real cell, and
  // expected to give no row.
  std::string nested;
  while (nested.size() < (1 << 20)) nested += "GEOMETRYCOLLECTION(";
  struct Case {
    std::string id, wkt;
    std::optional<std::string> read_id;  // none: the row is passed over
  } cases[] = {
      {" 1 ", " POINT (2 60) ", "1"},
      {"2", "", std::nullopt},
      {"3", "not wkt", std::nullopt},
      {"4", "MULTIPOLYGON EMPTY", std::nullopt},
      {"5", "POINT(2 60) x", std::nullopt},
      {"6", nested, std::nullopt},
      {"", "POLYGON((2 60, 3 60, 3 61, 2 60))", ""},
      {"8", "GEOMETRYCOLLECTION(POINT EMPTY)", std::nullopt},
      {"9", "POLYGON((2 60, 3 60, 3 61))", "9"},  // left open, closed by the reader
  };
  // ASSERT_EQ stops the test at the first case whose acceptance differs, so *c.read_id is only
  // read when a row exists.
  for (const Case& c : cases) {
    std::optional<GeometryRow> row = geometry_row_of(context, c.id, c.wkt);
    ASSERT_EQ(row.has_value(), c.read_id.has_value()) << c.id;
    if (row) {
      EXPECT_EQ(row->id(), *c.read_id);
    }
  }
  // The ring (2 60),(3 60),(3 61) spans x 2..3 and y 60..61, so its box has min_x 2 and max_y 61.
  std::optional<GeometryRow> polygon =
      geometry_row_of(context, "", "POLYGON((2 60, 3 60, 3 61, 2 60))");
  ASSERT_TRUE(polygon);
  EXPECT_EQ(polygon->bbox().min_x, 2);
  EXPECT_EQ(polygon->bbox().max_y, 61);
}

// Contains is strict: a point on any ring is outside, and areas may touch the container's boundary
// but not pass out of its interior.
TEST(GeometryRowContainsTest, PairsOfOutlines) {
  Context context;
  // These are the doubles just above and below 1.0. fmt prints the shortest text that reads back
  // to the same value, so the last three cases test the box comparison at one-step precision.
  std::string above_one = fmt::format("{}", std::nextafter(1.0, 2.0));
  std::string below_one = fmt::format("{}", std::nextafter(1.0, 0.0));
  struct Case {
    std::string container;
    std::string other;
    bool contains;
  } cases[] = {
      // Points: strictly inside only.
      {kHoled, "POINT(2 2)", true},
      {kHoled, "POINT(5 5)", false},    // in the hole
      {kHoled, "POINT(4 5)", false},    // on the hole's ring
      {kHoled, "POINT(0 5)", false},    // on the outer ring
      {kHoled, "POINT(10 10)", false},  // on a corner
      // Holes that overlap, or lie outside the outer ring, still exclude
      // their points.
      {"POLYGON((0 0,10 0,10 10,0 10,0 0),(2 2,6 2,6 6,2 6,2 2),(4 4,8 4,8 8,4 8,4 4))",
       "POINT(5 5)", false},
      {"POLYGON((0 0,10 0,10 10,0 10,0 0),(2 2,6 2,6 6,2 6,2 2),(4 4,8 4,8 8,4 8,4 4))",
       "POINT(7 7)", false},
      {"POLYGON((0 0,4 0,4 4,0 4,0 0),(6 6,8 6,8 8,6 8,6 6))", "POINT(7 7)", false},
      {"POLYGON((0 0,4 0,4 4,0 4,0 0),(6 6,8 6,8 8,6 8,6 6))", "POINT(2 2)", true},
      // Polygons with a hole in the container.
      {kHoled, "POLYGON((1 1,3 1,3 3,1 3,1 1))", true},
      {kHoled, "POLYGON((3 3,5 3,5 5,3 5,3 3))", false},                       // overlaps the hole
      {kHoled, "POLYGON((1 1,9 1,9 9,1 9,1 1))", false},                       // covers the hole
      {kHoled, "POLYGON((1 1,9 1,9 9,1 9,1 1),(4 4,6 4,6 6,4 6,4 4))", true},  // a ring around it
      {kHoled, "POLYGON((4 4,6 4,6 6,4 6,4 4))", false},                       // the hole itself
      // Shared boundary.
      {kSquare, kSquare, true},
      {kSquare, "POLYGON((0 0,5 0,5 5,0 5,0 0))", true},
      {kNotched, "POLYGON((5 5,7 3,3 3,5 5))", true},       // touches the V's tip from inside
      {kNotched, "POLYGON((5 5,6 8,4 8,5 5))", false},      // sits in the V, touching its tip
      {kNotched, "POLYGON((4 6,6 6,6 7,4 7,4 6))", false},  // across the V
      // A multipolygon inside a polygon: every part must be.
      {kSquare, "MULTIPOLYGON(((1 1,2 1,2 2,1 2,1 1)),((3 3,4 3,4 4,3 4,3 3)))", true},
      // GEOS gives a ring without area an interior of its own.
      {kSquare, "POLYGON((1 1,2 2,3 3,1 1))", true},
      {kHoled, "MULTIPOLYGON(((1 1,2 2,3 3,1 1)),((7 7,8 8,9 9,7 7)))", true},
      {kHoled, "POLYGON((1 1,5 5,9 9,1 1))", false},
      {kHoled, "MULTIPOLYGON(((1 1,2 1,2 2,1 2,1 1)),((4.5 4.5,5.5 4.5,5.5 5.5,4.5 5.5,4.5 4.5)))",
       false},
      // Multipolygon containers: the area their parts cover.
      {kSharedEdge, "POLYGON((4 1,6 1,6 2,4 2,4 1))", true},
      {kSharedEdge, "POINT(5 2)", false},  // on the edge the parts share
      {kSharedEdge, "POINT(6 2)", true},
      {kSharedEdge, "MULTIPOLYGON(((1 1,2 1,2 2,1 1)),((4 3,6 3,6 4,4 4,4 3)))", true},
      {kOverlapping, "POLYGON((3 1,7 1,7 2,3 2,3 1))", true},
      {kOverlapping, "POINT(5 2)", true},  // inside both parts
      {kOverlapping, "POINT(6 2)", true},  // on one part's ring, inside the other
      {kOverlapping, kOverlapping, true},
      {kApart, "POLYGON((3 1,7 1,7 2,3 2,3 1))", false},  // spans the gap
      {kApart, "POINT(5 2)", false},
      {kApart, "POINT(7 2)", true},
      {kSquare, kSharedEdge, true},
      // Only areas contain, and only points and areas are contained.
      {"LINESTRING(0 0,10 10)", "POINT(5 5)", false},
      {"POINT(5 5)", "POINT(5 5)", false},
      {"GEOMETRYCOLLECTION(POLYGON((0 0,10 0,10 10,0 10,0 0)))", "POINT(5 5)", false},
      {kSquare, "LINESTRING(1 1,2 2)", false},
      {kSquare, "MULTIPOINT(1 1,2 2)", false},
      {kSquare, "GEOMETRYCOLLECTION(POINT(1 1))", false},
      // NaN coordinates fail the rectangle test.
      {kSquare, "POINT(NaN 5)", false},
      {"POLYGON((0 0,10 0,10 NaN,0 10,0 0))", "POINT(2 2)", false},
      // Rectangles one step apart.
      {"POLYGON((0 0,1 0,1 1,0 1,0 0))",
       fmt::format("POLYGON((0 0,{0} 0,{0} 1,0 1,0 0))", above_one), false},
      {"POLYGON((0 0,1 0,1 1,0 1,0 0))",
       fmt::format("POLYGON((0 0,{0} 0,{0} 1,0 1,0 0))", below_one), true},
      {fmt::format("POLYGON((0 0,{0} 0,{0} 1,0 1,0 0))", below_one),
       "POLYGON((0 0,1 0,1 1,0 1,0 0))", false},
  };
  // Each case builds fresh rows for both sides, so no state carries over between cases.
  for (const Case& c : cases) {
    GeometryRow container = row_of(context, c.container);
    GeometryRow other = row_of(context, c.other);
    EXPECT_EQ(container.contains(context, other), c.contains)
        << c.container << " contains " << c.other;
  }
}

// Repeated contains calls on the same rows must give the same answers, both the first time and
// later. The row must also still answer after a move.
TEST(GeometryRowContainsTest, RowsAnswerAlikeWhenReused) {
  Context context;
  GeometryRow container = row_of(context, kSharedEdge);
  GeometryRow across = row_of(context, "POLYGON((4 1,6 1,6 2,4 2,4 1))");
  GeometryRow on_edge = row_of(context, "POINT(5 2)");
  GeometryRow inside = row_of(context, "POINT(6 2)");
  for (int round = 0; round < 3; ++round) {
    EXPECT_TRUE(container.contains(context, across));
    EXPECT_FALSE(container.contains(context, on_edge));
    EXPECT_TRUE(container.contains(context, inside));
    // The reverse direction: a small polygon does not contain the multipolygon that holds it.
    EXPECT_FALSE(across.contains(context, container));
  }
  // The row is moved into a new GeometryRow, and the new object must still give the same answer.
  GeometryRow moved = std::move(container);
  EXPECT_TRUE(moved.contains(context, across));
}

// A closed star-shaped ring about (cx, cy).
std::string star(std::mt19937& random, double cx, double cy, double radius, int vertices) {
  // Each call makes its own distribution but draws from the shared engine, so the helper's output
  // depends on how many numbers were drawn before it.
  std::uniform_real_distribution<double> unit(0, 1);
  std::string ring = "(";
  std::string first;
  for (int k = 0; k < vertices; ++k) {
    // Vertex k gets an angle between k and k + 0.5 steps of 2*pi/vertices. Angles therefore rise
    // strictly and stay below 2*pi, and the ring is simple and star-shaped about (cx, cy).
    double angle = 2 * M_PI * (k + 0.5 * unit(random)) / vertices;
    // The vertex distance lies between 0.6 and 1.0 times radius. For radius 5 that is 3 to 5.
    double distance = radius * (0.6 + 0.4 * unit(random));
    std::string point =
        fmt::format("{} {}", cx + distance * std::cos(angle), cy + distance * std::sin(angle));
    // The first point's text is kept so the ring can be closed with the exact same coordinates.
    if (k == 0) first = point;
    ring += point + ",";
  }
  return ring + first + ")";
}

// Random areas are judged two ways. The row's contains is compared with a reference made of
// box_holds plus the GEOS pattern T*****FF*: interiors meet, and the container's exterior meets
// neither the interior nor the boundary of the other shape.
TEST(GeometryRowContainsTest, AreasAsTheIntersectionMatrixSays) {
  Context context;
  std::mt19937 random(11);
  std::uniform_real_distribution<double> unit(0, 1);
  // The shell stays 3 or more from (5 5) and the hole within 1.5, so the hole lies inside. The two
  // multipolygon parts reach at most 2.4 from centres 5 apart, so they never meet.
  std::vector<std::string> containers = {
      "POLYGON(" + star(random, 5, 5, 5, 200) + "," + star(random, 5, 5, 1.5, 30) + ")",
      "MULTIPOLYGON((" + star(random, 2.5, 5, 2.4, 100) + "),(" + star(random, 7.5, 5, 2.4, 80) +
          "))",
      kSquare,
      kHoled,
  };
  int contained = 0;
  int tested = 0;
  for (const std::string& wkt : containers) {
    GeometryRow container = row_of(context, wkt);
    for (int k = 0; k < 400; ++k) {
      // The radius lies between 0.05 and 1.55. The product of two uniforms favours small shapes,
      // which keeps both true and false answers common.
      double radius = 0.05 + 1.5 * unit(random) * unit(random);
      // The vertex count cycles through 5..44 with k.
      std::string inner = star(random, 10 * unit(random), 10 * unit(random), radius, 5 + k % 40);
      // Every third shape gets a second 8-vertex star placed anywhere. The two parts may overlap,
      // making the multipolygon invalid; such shapes are skipped below.
      if (k % 3 == 0) {
        inner = "MULTIPOLYGON((" + inner + "),(" +
                star(random, 10 * unit(random), 10 * unit(random), radius, 8) + "))";
      } else {
        inner = "POLYGON(" + inner + ")";
      }
      GeometryRow other = row_of(context, inner);
      bool expected = box_holds(container.bbox(), other.bbox()) &&
                      GEOSRelatePattern_r(context.handle(), container.geometry(), other.geometry(),
                                          "T*****FF*") == 1;
      // Invalid shapes are dropped only after expected is computed. The random draws stay the same
      // either way, so the sequence of shapes does not depend on validity.
      if (GEOSisValid_r(context.handle(), other.geometry()) != 1) continue;
      ++tested;
      contained += expected;
      EXPECT_EQ(container.contains(context, other), expected) << wkt.substr(0, 40) << " " << inner;
    }
  }
  // Requiring over 200 of each answer makes sure the random sample exercises both outcomes.
  EXPECT_GT(contained, 200);
  EXPECT_GT(tested - contained, 200);
}

TEST(ContainedPairsTest, SameAsNestedLoops) {
  Context context;
  std::mt19937 random(6);
  std::uniform_real_distribution<double> unit(0, 1);
  // An axis-aligned square whose lower-left corner lies in [0,10) squared and whose side lies in
  // [0, size).
  auto square = [&](double size) {
    double x = 10 * unit(random);
    double y = 10 * unit(random);
    double s = size * unit(random);
    return fmt::format("POLYGON(({0} {1},{2} {1},{2} {3},{0} {3},{0} {1}))", x, y, x + s, y + s);
  };
  ContextPool contexts;  // outlives the rows it prepares
  std::vector<GeometryRow> containers;
  std::vector<GeometryRow> others;
  // Of the 60 containers, every seventh (0, 7, ...) is a two-square multipolygon. Indexes 11, 22,
  // 33, 44 and 55 are a line, which contains nothing. The rest are squares. substr(7) drops the
  // leading "POLYGON" and keeps its "((...))".
  for (int i = 0; i < 60; ++i) {
    std::string wkt =
        i % 7 == 0    ? fmt::format("MULTIPOLYGON({},{})", square(4).substr(7), square(4).substr(7))
        : i % 11 == 0 ? "LINESTRING(0 0,10 10)"
                      : square(5);
    containers.push_back(row_of(context, wkt));
  }
  // The 300 others alternate between random points and squares with sides under 2.
  for (int i = 0; i < 300; ++i) {
    std::string wkt =
        i % 2 == 0 ? fmt::format("POINT({} {})", 10 * unit(random), 10 * unit(random)) : square(2);
    others.push_back(row_of(context, wkt));
  }
  // A NaN point is added, plus two identical points at (5 5). Both identical points must be
  // reported as separate pairs.
  others.push_back(row_of(context, "POINT(NaN 1)"));
  others.push_back(row_of(context, "POINT(5 5)"));
  others.push_back(row_of(context, "POINT(5 5)"));
  // Pairs are (container index, other index). The reference is built container by container in
  // index order, and the vectors are compared whole, so contained_pairs must give the same order
  // with no duplicates.
  std::vector<std::pair<size_t, size_t>> pairs = contained_pairs(contexts, containers, others);
  std::vector<std::pair<size_t, size_t>> expected;
  for (size_t c = 0; c < containers.size(); ++c) {
    for (size_t o = 0; o < others.size(); ++o) {
      if (containers[c].contains(context, others[o])) expected.emplace_back(c, o);
    }
  }
  EXPECT_GT(expected.size(), 100u);
  EXPECT_EQ(pairs, expected);
}

}  // namespace
}  // namespace sodir::geo
