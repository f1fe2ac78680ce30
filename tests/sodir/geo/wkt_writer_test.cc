/*
 * Checks that write_wkt produces compact WKT. Each case is parsed with read_wkt under one shared
 * Context and the written text must match exactly: no space after commas or before an opening
 * parenthesis. The second test writes a multipolygon, reads it back and writes it again. It
 * requires exactly equal coordinates and identical text, so the number formatting must lose no
 * precision.
 */
#include "sodir/geo/wkt_writer.h"

#include <gtest/gtest.h>

#include <string>

#include "sodir/geo/wkt.h"

namespace sodir::geo {
namespace {

TEST(WriteWktTest, EveryKindInCompactForm) {
  Context context;
  // The cases cover every geometry kind and each EMPTY form. A Z point loses its third coordinate.
  // For numbers, negative zero keeps its sign, exponent forms expand to plain decimals, a value
  // one ulp above 60 keeps all its digits, and NaN and infinity print as NaN and Inf.
  struct Case {
    const char* wkt;
    const char* written;
  } cases[] = {
      {"POLYGON ((2 60, 2.5 60, 2.5 60.5, 2 60))", "POLYGON((2 60,2.5 60,2.5 60.5,2 60))"},
      {"POLYGON((0 0, 4 0, 0 4, 0 0), (1 1, 2 1, 1 2, 1 1))",
       "POLYGON((0 0,4 0,0 4,0 0),(1 1,2 1,1 2,1 1))"},
      {"MULTIPOLYGON (((2 60, 3 60, 3 61, 2 60)), ((4 60, 5 60, 5 61, 4 60), (4.2 60.1, 4.8 60.1, "
       "4.8 60.5, 4.2 60.1)))",
       "MULTIPOLYGON(((2 60,3 60,3 61,2 60)),((4 60,5 60,5 61,4 60),(4.2 60.1,4.8 60.1,4.8 "
       "60.5,4.2 60.1)))"},
      {"MULTIPOLYGON(((0 0, 1 0, 1 1, 0 0)), EMPTY)", "MULTIPOLYGON(((0 0,1 0,1 1,0 0)),EMPTY)"},
      {"POINT (2.5 60.25)", "POINT(2.5 60.25)"},
      {"POINT Z (2 60 100)", "POINT(2 60)"},
      {"LINESTRING (2 60, 3 61)", "LINESTRING(2 60,3 61)"},
      {"MULTIPOINT (2 60, 3 61)", "MULTIPOINT((2 60),(3 61))"},
      {"MULTILINESTRING ((2 60, 3 61), (4 60, 5 61))", "MULTILINESTRING((2 60,3 61),(4 60,5 61))"},
      {"GEOMETRYCOLLECTION (POINT (2 60), LINESTRING (2 60, 3 61))",
       "GEOMETRYCOLLECTION(POINT(2 60),LINESTRING(2 60,3 61))"},
      {"POLYGON EMPTY", "POLYGON EMPTY"},
      {"MULTIPOLYGON EMPTY", "MULTIPOLYGON EMPTY"},
      {"POINT EMPTY", "POINT EMPTY"},
      {"LINESTRING EMPTY", "LINESTRING EMPTY"},
      {"MULTIPOINT EMPTY", "MULTIPOINT EMPTY"},
      {"MULTILINESTRING EMPTY", "MULTILINESTRING EMPTY"},
      {"GEOMETRYCOLLECTION EMPTY", "GEOMETRYCOLLECTION EMPTY"},
      {"POINT (0.0001 -0)", "POINT(0.0001 -0)"},
      {"POINT (1e21 1e-7)", "POINT(1000000000000000000000 0.0000001)"},
      {"POINT (0.1 60.00000000000001)", "POINT(0.1 60.00000000000001)"},
      {"POINT (NaN inf)", "POINT(NaN Inf)"},
  };
  for (const Case& c : cases) {
    Geometry geometry = read_wkt(context, c.wkt);
    // ASSERT returns from the test at the first unreadable case, so write_wkt is never handed a
    // null geometry.
    ASSERT_TRUE(geometry) << c.wkt;
    EXPECT_EQ(write_wkt(context, geometry.get()), c.written) << c.wkt;
  }
}

TEST(WriteWktTest, ReadsBackToTheSameCoordinates) {
  Context context;
  // The coordinates need many digits to survive: 1e-300 and a longitude a few ulps above -180,
  // each repeated to close its ring.
  std::string text =
      "MULTIPOLYGON(((2.123456789012345 60.1,3.3 60.7,1e-300 61,2.123456789012345 "
      "60.1)),((-179.99999999999997 -89.5,5 60,5 61,-179.99999999999997 -89.5)))";
  Geometry geometry = read_wkt(context, text);
  ASSERT_TRUE(geometry);
  std::string written = write_wkt(context, geometry.get());
  Geometry again = read_wkt(context, written);
  ASSERT_TRUE(again);
  // A tolerance of 0 makes GEOSEqualsExact_r require identical coordinates, not merely the same
  // shape.
  EXPECT_EQ(GEOSEqualsExact_r(context.handle(), geometry.get(), again.get(), 0), 1);
  // Writing the reparsed geometry must give the same text, so write and read reach a fixed point
  // after one pass.
  EXPECT_EQ(write_wkt(context, again.get()), written);
}

}  // namespace
}  // namespace sodir::geo
