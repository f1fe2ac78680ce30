/*
 * Checks bounding_box over geometries read by read_wkt, box_holds for inclusive box containment,
 * and BoxIndex::held_by against a plain scan that calls box_holds on every box. The cases fix how
 * empty parts, hole rings, nested collections and NaN coordinates affect each result.
 */
#include "sodir/geo/box.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "sodir/geo/wkt.h"

namespace sodir::geo {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(BoundingBoxTest, EveryCoordinateOfEveryPart) {
  Context context;
  struct Case {
    const char* wkt;
    Box box;
  } cases[] = {
      {"POINT(2 60)", {2, 60, 2, 60}},
      {"LINESTRING(3 61, 2 60.5)", {2, 60.5, 3, 61}},
      {"POLYGON((2 60, 3 60, 3 61, 2 60))", {2, 60, 3, 61}},
      {"MULTIPOLYGON(((2 60, 3 60, 3 61, 2 60)), ((-4 -1, -3 -1, -3 0, -4 -1)), EMPTY)",
       {-4, -1, 3, 61}},
      {"GEOMETRYCOLLECTION(POINT EMPTY, MULTIPOINT(7 8, 9 10), LINESTRING(0 9, 1 9))",
       {0, 8, 9, 10}},
  };
  // Empty parts are skipped, and every member of a collection or multi-geometry widens the box.
  for (const Case& c : cases) {
    Geometry geometry = read_wkt(context, c.wkt);
    ASSERT_TRUE(geometry) << c.wkt;
    std::optional<Box> box = bounding_box(context, geometry.get());
    ASSERT_TRUE(box) << c.wkt;
    EXPECT_EQ(box->min_x, c.box.min_x) << c.wkt;
    EXPECT_EQ(box->min_y, c.box.min_y) << c.wkt;
    EXPECT_EQ(box->max_x, c.box.max_x) << c.wkt;
    EXPECT_EQ(box->max_y, c.box.max_y) << c.wkt;
  }
}

TEST(BoundingBoxTest, NoneWithoutCoordinatesAndNaNPoisons) {
  Context context;
  for (const char* wkt : {"POINT EMPTY", "MULTIPOLYGON EMPTY", "GEOMETRYCOLLECTION(POINT EMPTY)"}) {
    Geometry geometry = read_wkt(context, wkt);
    ASSERT_TRUE(geometry) << wkt;
    EXPECT_FALSE(bounding_box(context, geometry.get())) << wkt;
  }
  // A NaN in a hole's y coordinate makes both y bounds NaN while the x bounds stay finite, which
  // shows that holes are scanned too.
  Geometry hole_nan = read_wkt(context, "POLYGON((0 0, 10 0, 10 10, 0 0), (1 1, 2 1, 2 NaN, 1 1))");
  std::optional<Box> box = bounding_box(context, hole_nan.get());
  ASSERT_TRUE(box);
  EXPECT_EQ(box->min_x, 0);
  EXPECT_TRUE(std::isnan(box->min_y));
  EXPECT_TRUE(std::isnan(box->max_y));
}

// Edges are inclusive, so equal boxes and a zero-size box inside both hold. A bound one step
// beyond the outer box fails, and a NaN on either side fails.
TEST(BoxHoldsTest, TouchingPassesAndNaNFails) {
  double above_one = std::nextafter(1.0, 2.0);
  double below_one = std::nextafter(1.0, 0.0);
  struct Case {
    Box outer;
    Box inner;
    bool holds;
  } cases[] = {
      {{0, 0, 1, 1}, {0, 0, 1, 1}, true},
      {{0, 0, 1, 1}, {0.5, 0.5, 0.5, 0.5}, true},
      {{0, 0, 1, 1}, {0, 0, below_one, 1}, true},
      {{0, 0, 1, 1}, {0, 0, above_one, 1}, false},
      {{0, 0, 1, 1}, {0, 0, 1, above_one}, false},
      {{0, 0, 1, 1}, {-0.0, std::nextafter(0.0, -1.0), 1, 1}, false},
      {{0, 0, below_one, 1}, {0, 0, 1, 1}, false},
      {{0, 0, 1, 1}, {kNaN, 0, 1, 1}, false},
      {{0, 0, kNaN, 1}, {0, 0, 1, 1}, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(box_holds(c.outer, c.inner), c.holds)
        << c.inner.min_x << " " << c.inner.min_y << " " << c.inner.max_x;
  }
}

TEST(BoxIndexTest, HeldByMatchesEveryComparisonInOrder) {
  // The fixed seed keeps the 2000 boxes and 200 queries the same on every run; i % 3 makes every
  // third box a zero-size point.
  std::mt19937 random(17);
  std::uniform_real_distribution<double> coordinate(0, 100);
  std::uniform_real_distribution<double> size(0, 10);
  std::vector<Box> boxes;
  for (int i = 0; i < 2000; ++i) {
    double x = coordinate(random);
    double y = coordinate(random);
    boxes.push_back({x, y, x + size(random) * (i % 3), y + size(random) * (i % 3)});
  }
  // A box with NaN must never be reported, which matches box_holds.
  boxes[5] = {kNaN, 1, 2, 3};
  boxes[6] = boxes[7] = {10, 10, 20, 20};  // duplicates both kept
  BoxIndex index(boxes);
  std::vector<size_t> held;
  for (int query = 0; query < 200; ++query) {
    double x = coordinate(random);
    double y = coordinate(random);
    Box outer{x, y, x + 3 * size(random), y + 3 * size(random)};
    // The first query equals the duplicated box exactly, so an inclusive match must return both
    // duplicates.
    if (query == 0) outer = {10, 10, 20, 20};
    std::vector<size_t> expected;
    for (size_t i = 0; i < boxes.size(); ++i) {
      if (box_holds(outer, boxes[i])) expected.push_back(i);
    }
    // held is reused across queries, so held_by must replace its contents, and the indices must
    // come back ascending as in the scan.
    index.held_by(outer, held);
    EXPECT_EQ(held, expected) << query;
  }
  // An outer box with NaN holds nothing.
  index.held_by({kNaN, 0, 100, 100}, held);
  EXPECT_TRUE(held.empty());
}

}  // namespace
}  // namespace sodir::geo
