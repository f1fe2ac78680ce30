/*
 * Measures the metres from one point to a polygon or multipolygon outline while doing little work
 * per point. build splits the outline into rings: each ring keeps its vertices in degrees, one box
 * per run of kChunkSegments segments, and itself prepared as a polygon, and each Polygon entry
 * records which rings are its shell and holes. distance_from first asks covers whether the point
 * is on or inside the outline. If not, a bound taken from sampled vertices discards far chunks and
 * then far segments, and only the runs of segments that remain are projected about the point and
 * measured with GEOS.
 */
#include "sodir/geo/local_distance.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "sodir/geo/box.h"
#include "sodir/geo/distance.h"
#include "sodir/geo/prepared.h"

namespace sodir::geo {
namespace {

// Segments per bounding box of the first pruning step.
constexpr size_t kChunkSegments = 32;

// Slack on the pruning bound: far above the rounding of the projection and of
// the bound itself, far below anything a distance is written with.
constexpr double kRelativeSlack = 1e-9;
// Together with kRelativeSlack: a nearest sampled vertex at 1000 m gives a bound of 1000 × (1 +
// 1e-9) + 1e-6, about 1000.000002 m.
constexpr double kAbsoluteSlackM = 1e-6;

// The result of locating a point against one ring's polygon; Boundary means the point lies on the
// ring itself.
enum class Where { Exterior, Boundary, Interior };

// Squared distances in the local plane, from degree offsets.
struct LocalScale {
  // Metres per degree of longitude, R·π/180·|cos(lat0)|, the factor project_coords applies to x; a
  // difference of degrees therefore scales as the projection would move the two points apart, up
  // to rounding.
  double per_degree_x;
  // Metres per degree of latitude, with no cosine, as in project_coords.
  double per_degree_y;

  // Squares are kept so that pruning compares without a square root. Example: dx = 0.01°, dy = 0
  // at lat0 = 60° gives x ≈ 0.01 × 111195 × 0.5 ≈ 556 m, about 309 000 m².
  double squared(double dx, double dy) const {
    double x = per_degree_x * dx;
    double y = per_degree_y * dy;
    return x * x + y * y;
  }
};

}  // namespace

// `prepared` is declared after `area` so that it is destroyed first, because a prepared geometry
// must not outlive the geometry it was made from.
struct LocalDistanceIndex::Ring {
  std::vector<double> xy;   // vertices in degrees, x and y interleaved
  // Chunk k covers segments 32k to 32k + 31 and shares its last vertex with chunk k + 1; 99
  // segments give 4 chunks, the last holding segments 96 to 98.
  std::vector<Box> chunks;  // the box of each run of kChunkSegments segments
  Geometry area;            // the ring as a polygon without holes
  Prepared prepared;        // `area` prepared for locating points

  size_t vertex_count() const { return xy.size() / 2; }

  // Where (x, y) lies relative to the ring; none when GEOS fails.
  std::optional<Where> locate(const Context& context, const GEOSGeometry* point) const {
    // GEOS returns 2 on an exception. A point that meets the polygon but is not properly inside it
    // can only lie on the ring, hence Boundary.
    char meets = GEOSPreparedIntersects_r(context.handle(), prepared.get(), point);
    if (meets == 2) return std::nullopt;
    if (meets == 0) return Where::Exterior;
    char inside = GEOSPreparedContainsProperly_r(context.handle(), prepared.get(), point);
    if (inside == 2) return std::nullopt;
    return inside ? Where::Interior : Where::Boundary;
  }
};

LocalDistanceIndex::LocalDistanceIndex(LocalDistanceIndex&&) noexcept = default;
LocalDistanceIndex& LocalDistanceIndex::operator=(LocalDistanceIndex&&) noexcept = default;
LocalDistanceIndex::~LocalDistanceIndex() = default;

// A multipolygon whose parts are all empty yields an index with no rings, and distance_from on
// that index returns NaN. One failing part rejects the whole outline.
std::optional<LocalDistanceIndex> LocalDistanceIndex::build(const Context& context,
                                                            const GEOSGeometry* polygonal) {
  GEOSContextHandle_t handle = context.handle();
  LocalDistanceIndex index;
  int kind = GEOSGeomTypeId_r(handle, polygonal);
  if (kind == GEOS_POLYGON) {
    if (!index.add_polygon(context, polygonal)) return std::nullopt;
  } else if (kind == GEOS_MULTIPOLYGON) {
    int parts = GEOSGetNumGeometries_r(handle, polygonal);
    for (int i = 0; i < parts; ++i) {
      const GEOSGeometry* part = GEOSGetGeometryN_r(handle, polygonal, i);
      if (part == nullptr || !index.add_polygon(context, part)) return std::nullopt;
    }
  } else {
    return std::nullopt;
  }
  return index;
}

bool LocalDistanceIndex::add_polygon(const Context& context, const GEOSGeometry* polygon) {
  GEOSContextHandle_t handle = context.handle();
  // An empty polygon adds neither rings nor a Polygon entry.
  char empty = GEOSisEmpty_r(handle, polygon);
  if (empty == 2) return false;
  if (empty == 1) return true;  // locates nothing and has no segment

  // Copies one ring's x and y, boxes its chunks, prepares the ring as a hole-free polygon, and
  // returns its position in rings_, which Polygon entries refer to. Rings added before a later
  // failure stay in place, but build then drops the whole index.
  auto add_ring = [&](const GEOSGeometry* ring_geometry) -> std::optional<size_t> {
    const GEOSCoordSequence* sequence = GEOSGeom_getCoordSeq_r(handle, ring_geometry);
    unsigned int size = 0;
    if (sequence == nullptr || !GEOSCoordSeq_getSize_r(handle, sequence, &size)) {
      return std::nullopt;
    }
    Ring ring;
    ring.xy.resize(2 * size_t{size});
    if (size > 0 && !GEOSCoordSeq_copyToBuffer_r(handle, sequence, ring.xy.data(), 0, 0)) {
      return std::nullopt;
    }
    // A ring of n vertices has n - 1 segments because its last vertex repeats its first.
    size_t segments = size > 0 ? size - 1 : 0;
    for (size_t first = 0; first < segments; first += kChunkSegments) {
      // The box starts at the chunk's first vertex and grows over vertices first + 1 to last, so
      // it takes in both ends of every segment in the chunk.
      size_t last = std::min(first + kChunkSegments, segments);  // last vertex of the chunk
      Box box{ring.xy[2 * first], ring.xy[2 * first + 1], ring.xy[2 * first],
              ring.xy[2 * first + 1]};
      for (size_t v = first + 1; v <= last; ++v) {
        box.min_x = std::min(box.min_x, ring.xy[2 * v]);
        box.max_x = std::max(box.max_x, ring.xy[2 * v]);
        box.min_y = std::min(box.min_y, ring.xy[2 * v + 1]);
        box.max_y = std::max(box.max_y, ring.xy[2 * v + 1]);
      }
      ring.chunks.push_back(box);
    }
    // If polygon_of_ring fails, `area` is null and prepare returns null, so the check below fails
    // the ring.
    ring.area = polygon_of_ring(context, ring_geometry);
    ring.prepared = prepare(context, ring.area.get());
    if (!ring.prepared) return std::nullopt;
    rings_.push_back(std::move(ring));
    return rings_.size() - 1;
  };

  const GEOSGeometry* exterior = GEOSGetExteriorRing_r(handle, polygon);
  if (exterior == nullptr) return false;
  auto shell = add_ring(exterior);
  if (!shell) return false;
  // The shell's index is stored first, and the holes follow in GEOS order.
  Polygon entry{*shell, {}};
  int holes = GEOSGetNumInteriorRings_r(handle, polygon);
  if (holes < 0) return false;
  for (int i = 0; i < holes; ++i) {
    const GEOSGeometry* interior = GEOSGetInteriorRingN_r(handle, polygon, i);
    auto hole = interior ? add_ring(interior) : std::nullopt;
    if (!hole) return false;
    entry.holes.push_back(*hole);
  }
  polygons_.push_back(std::move(entry));
  return true;
}

bool LocalDistanceIndex::covers(const Context& context, double x, double y) const {
  // GEOS's point location in a polygon: on the shell, or inside it and then
  // on a hole's ring or in no hole (the first hole that is met decides).
  Geometry point = make_point(context, x, y);
  // When no point can be made, the point counts as not covered, and the caller goes on to measure
  // a distance.
  if (!point) return false;
  for (const Polygon& polygon : polygons_) {
    auto shell = rings_[polygon.shell].locate(context, point.get());
    // A GEOS failure on a ring is taken as the point being outside that ring, so the search
    // continues with the next polygon.
    if (!shell || *shell == Where::Exterior) continue;
    if (*shell == Where::Boundary) return true;
    bool inside = true;
    for (size_t hole : polygon.holes) {
      auto where = rings_[hole].locate(context, point.get());
      if (!where || *where == Where::Exterior) continue;
      if (*where == Where::Boundary) return true;
      inside = false;
      break;
    }
    if (inside) return true;
  }
  return false;
}

double LocalDistanceIndex::distance_from(const Context& context, const LocalFrame& frame,
                                         double longitude, double latitude) const {
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  if (covers(context, longitude, latitude)) return 0;

  const double per_degree = kRadiansPerDegree * kEarthRadiusM;
  // |cos(lat0)| keeps the x factor non-negative, so the squared distances order the same way as
  // the projected distances.
  const LocalScale scale{per_degree * std::fabs(frame.cos_lat0), per_degree};
  auto box_squared = [&](const Box& box) {
    // The offset from the point to the nearest side of the box, zero on an axis where the point
    // lies within the box's range. Example: a box from 10° to 11° of longitude with the point at
    // 12° gives dx = 1°.
    double dx = std::max({0.0, box.min_x - longitude, longitude - box.max_x});
    double dy = std::max({0.0, box.min_y - latitude, latitude - box.max_y});
    return scale.squared(dx, dy);
  };

  // Some vertex's distance bounds the nearest segment's from above.
  double nearest_vertex = std::numeric_limits<double>::infinity();
  for (const Ring& ring : rings_) {
    // Only the first vertex of each chunk is sampled (0, 32, 64, …). Any vertex gives an upper
    // bound, so sampling fewer only loosens the bound and never drops the nearest segment.
    for (size_t v = 0; v < ring.vertex_count(); v += kChunkSegments) {
      nearest_vertex = std::min(
          nearest_vertex, scale.squared(ring.xy[2 * v] - longitude, ring.xy[2 * v + 1] - latitude));
    }
  }
  // No ring has a vertex, so there is nothing to measure.
  if (!std::isfinite(nearest_vertex)) return kNaN;
  // The slack keeps rounding in the scaled distances from pruning away the segment that holds the
  // true minimum.
  double bound = std::sqrt(nearest_vertex) * (1 + kRelativeSlack) + kAbsoluteSlackM;
  double bound_squared = bound * bound;

  // The runs of consecutive segments whose boxes lie within the bound.
  std::vector<GEOSGeometry*> runs;
  auto release_runs = [&] {
    for (GEOSGeometry* run : runs) GEOSGeom_destroy_r(context.handle(), run);
  };
  for (const Ring& ring : rings_) {
    size_t segments = ring.vertex_count() > 0 ? ring.vertex_count() - 1 : 0;
    size_t run_start = 0;
    size_t run_end = 0;  // one past the run's last segment; empty when equal to run_start
    // Turns segments run_start to run_end - 1 into one linestring of their run_end - run_start + 1
    // vertices. Example: kept segments 3, 4, 5 give vertices 3 to 6.
    auto flush = [&]() -> bool {
      if (run_end == run_start) return true;
      size_t vertices = run_end - run_start + 1;
      GEOSCoordSequence* sequence = GEOSCoordSeq_copyFromBuffer_r(
          context.handle(), ring.xy.data() + 2 * run_start, static_cast<unsigned>(vertices), 0, 0);
      GEOSGeometry* line =
          sequence ? GEOSGeom_createLineString_r(context.handle(), sequence) : nullptr;
      if (line == nullptr) return false;
      runs.push_back(line);
      run_start = run_end;
      return true;
    };
    for (size_t chunk = 0; chunk < ring.chunks.size(); ++chunk) {
      // A chunk's box contains all of its segments, so none of them can be nearer than the box.
      if (box_squared(ring.chunks[chunk]) > bound_squared) continue;
      size_t last = std::min((chunk + 1) * kChunkSegments, segments);
      for (size_t s = chunk * kChunkSegments; s < last; ++s) {
        const double* a = &ring.xy[2 * s];
        Box box{std::min(a[0], a[2]), std::min(a[1], a[3]), std::max(a[0], a[2]),
                std::max(a[1], a[3])};
        if (box_squared(box) > bound_squared) continue;
        // A gap since the last kept segment closes the current run. Example: after segments 3 to 5
        // are kept, segment 9 flushes vertices 3 to 6 and starts a new run at 9. At a ring's start
        // the run is empty, so flush only returns true.
        if (s != run_end) {
          if (!flush()) {
            release_runs();
            return kNaN;
          }
          run_start = s;
        }
        run_end = s + 1;
      }
    }
    // The run state is declared per ring, so a run never joins segments of two rings.
    if (!flush()) {
      release_runs();
      return kNaN;
    }
  }
  // When no segment survives, there is no geometry to measure, so the result is NaN.
  if (runs.empty()) return kNaN;

  // The collection takes ownership of the run lines. From here they are freed with `near`, so
  // release_runs must not be called again.
  Geometry near =
      adopt(context, GEOSGeom_createCollection_r(context.handle(), GEOS_MULTILINESTRING,
                                                 runs.data(), static_cast<unsigned>(runs.size())));
  if (!near) return kNaN;  // GEOS has taken the runs and let them go
  // The frame is centred on the point itself, so the point projects to the origin, and the
  // distance to the origin is the distance in metres.
  Geometry projected = project_local(context, near.get(), frame);
  Geometry origin = make_point(context, 0, 0);
  if (!projected || !origin) return kNaN;
  return distance(context, projected.get(), origin.get());
}

}  // namespace sodir::geo
