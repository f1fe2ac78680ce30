/*
 * Tests read_simple_wkt, a reader for plain POINT, POLYGON and MULTIPOLYGON text with decimal
 * coordinates. Whatever it builds must match the GEOS WKT reader in type, exact coordinates and
 * written WKT. Any other input, including exponents, signs other than a leading minus, EMPTY, Z
 * values, unclosed or short rings, and trailing text, must give an empty result. A random test
 * writes 300 outlines with up to 17 decimals and compares both readers on each.
 */
#include "sodir/geo/simple_wkt.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "sodir/geo/wkt_writer.h"

namespace sodir::geo {
namespace {

// Reads with the context's GEOS reader directly, for comparison against read_simple_wkt.
Geometry read_with_geos(const Context& context, const std::string& text) {
  return adopt(context, GEOSWKTReader_read_r(context.handle(), context.wkt_reader(), text.c_str()));
}

// Kind, structure and every coordinate bit for bit.
void expect_same(const Context& context, const GEOSGeometry* ours, const GEOSGeometry* theirs,
                 const std::string& text) {
  // In a helper, ASSERT returns from this function only, so a null geometry ends this comparison
  // and the calling loop continues.
  ASSERT_NE(ours, nullptr) << text;
  ASSERT_NE(theirs, nullptr) << text;
  EXPECT_EQ(GEOSGeomTypeId_r(context.handle(), ours), GEOSGeomTypeId_r(context.handle(), theirs))
      << text;
  // A tolerance of 0 demands identical coordinates in identical order.
  EXPECT_EQ(GEOSEqualsExact_r(context.handle(), ours, theirs, 0), 1) << text;
  // The written WKT of both geometries must also match, as one more check on top of the type and
  // exact-equality tests.
  EXPECT_EQ(write_wkt(context, ours), write_wkt(context, theirs)) << text;
}

TEST(ReadSimpleWktTest, BuildsWhatGeosBuilds) {
  Context context;
  for (std::string text : {
           "POINT (2.5 60.25)",
           "point(-0 -0.0)",
           " POINT\t(2\n60)\r\n",
           "POLYGON ((2 60, 3 60, 3 61, 2 60))",
           "Polygon((0 0,10 0,10 10,0 10,0 0),(4 4,6 4,6 6,4 6,4 4))",
           "MULTIPOLYGON (((2 60, 3 60, 3 61, 2 60)), ((4 60, 5 60, 5 61, 4 60), (4.2 60.1, 4.8 "
           "60.1, 4.8 60.5, 4.2 60.1)))",
           "POLYGON ((0.1 0.2, 0.30000000000000004 0.2, 123456789.123456789 1e0, 0.1 0.2))",
       }) {
    Geometry ours = read_simple_wkt(context, text);
    // The last polygon would match GEOS, but its exponent "1e0" lies outside the accepted number
    // forms, so the simple reader must refuse it.
    if (text.find("1e0") != std::string::npos) {
      EXPECT_FALSE(ours) << text;
      continue;
    }
    expect_same(context, ours.get(), read_with_geos(context, text).get(), text);
  }
}

TEST(ReadSimpleWktTest, LeavesEverythingElseToGeos) {
  Context context;
  // Each text breaks one rule of the subset: a missing or empty body, extra dimensions, a number
  // form with a plus sign, a bare dot, an exponent, NaN or inf, stray or non-ASCII trailing bytes,
  // a ring that is open, short or unclosed, unbalanced parentheses, or a kind outside the subset.
  for (const char* text : {"",
                           "POINT",
                           "POINT EMPTY",
                           "POLYGON EMPTY",
                           "MULTIPOLYGON EMPTY",
                           "MULTIPOLYGON (((2 60, 3 60, 3 61, 2 60)), EMPTY)",
                           "POINT Z (1 2 3)",
                           "POINT (1 2 3)",
                           "POINT (1)",
                           "POINT(1,2)",
                           "POINT (+1 2)",
                           "POINT (1. 2)",
                           "POINT (.5 2)",
                           "POINT (1e5 2)",
                           "POINT (NaN 2)",
                           "POINT (inf 2)",
                           "POINT (1 2) x",
                           "POINT (1 2))",
                           "POINT (1 2\xc2\xa0)",
                           "POINT (1-2 3)",
                           "POINT (1 2a)",
                           "POLYGON ((2 60, 3 60, 3 61))",          // left open
                           "POLYGON ((2 60, 3 60, 2 60))",          // three coordinates
                           "POLYGON ((2 60, 3 60, 3 61, 2 60.5))",  // not closed
                           "POLYGON ((2 60, 3 60, 3 61, 2 60)",
                           "POLYGON (2 60, 3 60, 3 61, 2 60)",
                           "LINESTRING (2 60, 3 61)",
                           "MULTIPOINT (2 60, 3 61)",
                           "GEOMETRYCOLLECTION (POINT (2 60))",
                           "MULTIPOLYGON ((2 60, 3 60, 3 61, 2 60))",
                           "POLYGONX ((2 60, 3 60, 3 61, 2 60))"}) {
    EXPECT_FALSE(read_simple_wkt(context, text)) << text;
  }
}

TEST(ReadSimpleWktTest, RandomOutlinesMatchGeosBitForBit) {
  Context context;
  std::mt19937_64 random(42);
  std::uniform_real_distribution<double> coordinate(-180, 180);
  std::uniform_int_distribution<int> decimals(0, 17);
  auto number = [&] {
    double value = coordinate(random);
    // Fixed notation never prints an exponent. With 0 decimals it prints no point either, so every
    // coordinate stays in the accepted form.
    return fmt::format("{:.{}f}", value, decimals(random));
  };
  auto ring = [&] {
    std::vector<std::string> xy;
    // Each ring has 3..22 random coordinates plus a copy of the first to close it. The rings may
    // cross themselves, which only matters for validity, not for reading.
    int n = 3 + static_cast<int>(random() % 20);
    for (int i = 0; i < n; ++i) xy.push_back(number() + " " + number());
    xy.push_back(xy.front());
    return "(" + fmt::format("{}", fmt::join(xy, ", ")) + ")";
  };
  auto polygon = [&] {
    std::string rings = ring();
    // Each polygon gets zero to two extra rings as holes.
    for (int holes = static_cast<int>(random() % 3); holes > 0; --holes) rings += "," + ring();
    return "(" + rings + ")";
  };
  for (int i = 0; i < 300; ++i) {
    std::string text =
        i % 2 == 0 ? "POLYGON " + polygon() : "MULTIPOLYGON (" + polygon() + ", " + polygon() + ")";
    expect_same(context, read_simple_wkt(context, text).get(), read_with_geos(context, text).get(),
                text);
  }
}

}  // namespace
}  // namespace sodir::geo
