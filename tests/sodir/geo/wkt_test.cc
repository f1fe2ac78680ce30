/*
 * Tests passes_wkt_prescan and read_wkt. The prescan accepts whitespace around the text and
 * nesting of at most 32 parentheses. It refuses trailing text, NUL bytes, stray closers and a bare
 * type word, and leaves unbalanced openers to the reader. read_wkt must read a point and a
 * multipolygon, close rings given open, refuse text that is not WKT, and refuse deeply nested
 * collections.
 */
#include "sodir/geo/wkt.h"

#include <gtest/gtest.h>

#include <string>

#include "sodir/geo/coords.h"

namespace sodir::geo {
namespace {

// The prescan passes text on only when the reader could take it, so several bad forms are stopped
// before any parsing.
TEST(WktPrescanTest, NestingAndTrailingText) {
  struct Case {
    std::string text;
    bool passes;
  } cases[] = {
      {"POINT(2 60)", true},
      {"  POINT (2 60) \t\r\n", true},
      {"POINT(2 60)\xc2\xa0", true},
      {"POINT(2 60) x", false},
      {"POINT(2 60),", false},
      {"POINT(2 60))", false},
      {")POINT(2 60)", false},
      {"POINT(2 60", true},  // left to the reader, which refuses it
      {std::string("POINT(2 60)\0", 12), false},
      {std::string("POINT(2\0 60)", 12), false},
      {"POINT EMPTY", true},
      {"point z empty", true},
      {"POLYGON ZM EMPTY ", true},
      {"POINT EMPTY junk", false},
      {"POINT EMPTY EMPTY", false},
      {"POINT", false},
      {"", false},
      {std::string(32, '(') + std::string(32, ')'), true},
      {std::string(33, '(') + std::string(33, ')'), false},
  };
  // The 32 and 33 pair cases fix the nesting limit at exactly 32 levels.
  for (const Case& c : cases) EXPECT_EQ(passes_wkt_prescan(c.text), c.passes) << c.text;
}

TEST(ReadWktTest, ReadsSodirCells) {
  Context context;
  Geometry point = read_wkt(context, "POINT (2.5 60.25)");
  ASSERT_TRUE(point);
  EXPECT_EQ(GEOSGeomTypeId_r(context.handle(), point.get()), GEOS_POINT);
  double x = 0;
  GEOSGeomGetX_r(context.handle(), point.get(), &x);
  EXPECT_EQ(x, 2.5);

  Geometry multi =
      read_wkt(context, "MULTIPOLYGON (((2 60, 3 60, 3 61, 2 60)), ((4 60, 5 60, 5 61, 4 60)))");
  ASSERT_TRUE(multi);
  EXPECT_EQ(GEOSGeomTypeId_r(context.handle(), multi.get()), GEOS_MULTIPOLYGON);
}

TEST(ReadWktTest, ClosesOpenRings) {
  Context context;
  Geometry polygon = read_wkt(context, "POLYGON((2 59, 3 59, 3 60))");
  ASSERT_TRUE(polygon);
  // The three given coordinates get a closing copy of the first, giving four.
  EXPECT_EQ(coordinate_count(context, polygon.get()), 4);
  // A ring of two distinct points is read, closed, with three coordinates.
  Geometry thin = read_wkt(context, "POLYGON((2 59, 3 59, 2 59))");
  ASSERT_TRUE(thin);
  EXPECT_EQ(coordinate_count(context, thin.get()), 3);
}

TEST(ReadWktTest, RefusesWhatIsNotWkt) {
  Context context;
  for (std::string text :
       {"", "POINT(2 60) x", "POINT(2 60", "PONT(2 60)", "POINT(a b)", "hello"}) {
    EXPECT_FALSE(read_wkt(context, text)) << text;
  }
}

TEST(ReadWktTest, DeepNestingIsRefusedWithoutRecursion) {
  Context context;
  std::string nested;
  while (nested.size() < (1 << 20)) nested += "GEOMETRYCOLLECTION(";
  nested += "POINT(2 60)";
  // Each "GEOMETRYCOLLECTION(" is 19 characters and the appended point text is shorter than that,
  // so size / 19 equals the number of openers. The parentheses therefore balance, at a depth far
  // beyond 32.
  nested += std::string(nested.size() / 19, ')');
  EXPECT_FALSE(read_wkt(context, nested));
}

}  // namespace
}  // namespace sodir::geo
