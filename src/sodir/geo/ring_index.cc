/*
 * Answers point-in-area and area-in-area questions for a polygon or multipolygon. build flattens
 * its rings into one segment list, each segment tagged with its ring and each ring with its
 * polygon, and joins the rings' rectangles into box_. Two indexes over the segments are built on
 * first use and then kept: horizontal bands for the ray-crossing point test, and a uniform grid
 * for box queries used by may_cross and contact. holds_area first asks contact whether any rings
 * meet, then decides containment from one vertex of each ring.
 */
#include "sodir/geo/ring_index.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace sodir::geo {
namespace {

// Band and grid sizes are kept so that the filed entries stay within this
// many per segment.
constexpr size_t kEntriesPerSegment = 8;

// The side of (px, py) from the line through a towards b: 1 left, -1 right,
// 0 on it; exact. A floating-point filter decides most cases, GEOS's robust
// test the rest.
int orientation(const Context& context, double ax, double ay, double bx, double by, double px,
                double py) {
  double left = (ax - px) * (by - py);
  double right = (ay - py) * (bx - px);
  double determinant = left - right;
  // Shewchuk's first error bound for this form, (3 + 16e) e.
  double bound = 3.3306690738754716e-16 * (std::fabs(left) + std::fabs(right));
  if (determinant > bound) return 1;
  if (-determinant > bound) return -1;
  // Only determinants within the rounding bound, whose sign rounding could flip, reach GEOS's
  // robust predicate.
  return GEOSOrientationIndex_r(context.handle(), ax, ay, bx, by, px, py);
}

bool boxes_meet(const Box& a, const Box& b) {
  // Closed rectangles: boxes that only touch meet, and any NaN comparison makes the result false.
  return a.max_x >= b.min_x && b.max_x >= a.min_x && a.max_y >= b.min_y && b.max_y >= a.min_y;
}

Box segment_box(double x1, double y1, double x2, double y2) {
  auto [min_x, max_x] = std::minmax(x1, x2);
  auto [min_y, max_y] = std::minmax(y1, y2);
  return {min_x, min_y, max_x, max_y};
}

Box joined(const Box& a, const Box& b) {
  return {std::min(a.min_x, b.min_x), std::min(a.min_y, b.min_y), std::max(a.max_x, b.max_x),
          std::max(a.max_y, b.max_y)};
}

bool in_box(const Box& box, double x, double y) {
  return x >= box.min_x && x <= box.max_x && y >= box.min_y && y <= box.max_y;
}

// Equal slices of [low, high], `count` of them (one when the range is empty
// or not finite); slice_of is monotone in its argument.
struct Slices {
  double low = 0;
  double per_unit = 0;
  size_t count = 1;

  // Example: low 0, high 10, wanted 5 gives per_unit 0.5, so v = 3.9 falls in slice 1 and v = 10
  // falls in slice 4.
  Slices(double low_end, double high_end, size_t wanted) : low(low_end) {
    double width = high_end - low_end;
    if (width > 0 && std::isfinite(width) && wanted > 1) {
      count = wanted;
      per_unit = static_cast<double>(wanted) / width;
    }
  }
  size_t slice_of(double v) const {
    double slice = std::floor((v - low) * per_unit);
    // NaN, negative values and values below `low` go to slice 0, and values past the range go to
    // the last slice. When count is 1, per_unit is 0 and every finite v lands in slice 0.
    if (!(slice > 0)) return 0;
    return slice >= static_cast<double>(count - 1) ? count - 1 : static_cast<size_t>(slice);
  }
};

// Files items into cells: start[c] to start[c + 1] of `items` hold cell c.
// `cells_of(i, add)` calls add(cell) for each cell of item i.
template <typename CellsOf>
void file_items(size_t items, size_t cells, CellsOf&& cells_of, std::vector<uint32_t>& start,
                std::vector<uint32_t>& filed) {
  // A counting sort in two passes, so cells_of must report the same cells both times. Example:
  // item 0 in cells 0 and 1 and item 1 in cell 1 give start = [0, 1, 3] and filed = [0, 0, 1].
  // Items in each cell stay in increasing order.
  start.assign(cells + 1, 0);
  for (size_t i = 0; i < items; ++i) cells_of(i, [&](size_t cell) { ++start[cell + 1]; });
  for (size_t c = 1; c < start.size(); ++c) start[c] += start[c - 1];
  filed.resize(start.back());
  std::vector<uint32_t> fill(start.begin(), start.end() - 1);
  for (size_t i = 0; i < items; ++i) {
    cells_of(i, [&](size_t cell) { filed[fill[cell]++] = static_cast<uint32_t>(i); });
  }
}

// Where a ray from a point towards +x meets one ring, as GEOS counts it.
struct Crossings {
  // The number of segments of the ring that the ray crosses to the right of the point.
  uint32_t count = 0;
  // Set when the point lies on a vertex or a segment of the ring; that decides the ring without
  // regard to count.
  bool on_ring = false;
};

}  // namespace

// The segments by the horizontal bands their y ranges meet.
struct RingIndex::Bands {
  Slices y;
  std::vector<uint32_t> start;  // band b holds segments[start[b], [b + 1])
  std::vector<uint32_t> segments;
};

// The segments by the cells of a grid over box_ that their rectangles meet.
struct RingIndex::Grid {
  Slices x;
  Slices y;
  std::vector<uint32_t> start;  // cell (row, column) is row * x.count + column
  std::vector<uint32_t> segments;
};

RingIndex::RingIndex() = default;
RingIndex::RingIndex(RingIndex&&) noexcept = default;
RingIndex& RingIndex::operator=(RingIndex&&) noexcept = default;
RingIndex::~RingIndex() = default;

std::optional<RingIndex> RingIndex::build(const Context& context, const GEOSGeometry* polygonal) {
  GEOSContextHandle_t handle = context.handle();
  int type = GEOSGeomTypeId_r(handle, polygonal);
  if (type != GEOS_POLYGON && type != GEOS_MULTIPOLYGON) return std::nullopt;
  RingIndex index;
  int parts = type == GEOS_POLYGON ? 1 : GEOSGetNumGeometries_r(handle, polygonal);
  if (parts < 0) return std::nullopt;
  for (int p = 0; p < parts; ++p) {
    const GEOSGeometry* polygon =
        type == GEOS_POLYGON ? polygonal : GEOSGetGeometryN_r(handle, polygonal, p);
    if (polygon == nullptr) return std::nullopt;
    if (GEOSisEmpty_r(handle, polygon) == 1) continue;
    // Only non-empty polygons get an id, and every ring of one polygon shares it. Shell then holes
    // are added in turn, so each polygon's rings sit together in rings_ with the shell first.
    uint32_t id = index.polygons_++;
    if (!index.add_ring(context, GEOSGetExteriorRing_r(handle, polygon), id)) return std::nullopt;
    int holes = GEOSGetNumInteriorRings_r(handle, polygon);
    if (holes < 0) return std::nullopt;
    for (int h = 0; h < holes; ++h) {
      if (!index.add_ring(context, GEOSGetInteriorRingN_r(handle, polygon, h), id)) {
        return std::nullopt;
      }
    }
  }
  // box_ is the join of all ring rectangles; with no ring it keeps its default, and the queries
  // check segments_ first.
  if (!index.rings_.empty()) index.box_ = index.rings_.front().box;
  for (const Ring& ring : index.rings_) index.box_ = joined(index.box_, ring.box);
  return index;
}

bool RingIndex::add_ring(const Context& context, const GEOSGeometry* ring, uint32_t polygon) {
  GEOSContextHandle_t handle = context.handle();
  if (ring == nullptr) return false;
  const GEOSCoordSequence* sequence = GEOSGeom_getCoordSeq_r(handle, ring);
  unsigned int size = 0;
  if (sequence == nullptr || !GEOSCoordSeq_getSize_r(handle, sequence, &size)) return false;
  // An empty ring adds neither a Ring nor any segment.
  if (size == 0) return true;
  std::vector<double> xy(size * 2);
  if (!GEOSCoordSeq_copyToBuffer_r(handle, sequence, xy.data(), 0, 0)) return false;
  uint32_t id = static_cast<uint32_t>(rings_.size());
  // The ring keeps its first vertex, which holds_area uses as the ring's sample point, and its
  // rectangle starts at that vertex.
  Ring& added = rings_.emplace_back(Ring{polygon, xy[0], xy[1], {xy[0], xy[1], xy[0], xy[1]}});
  segments_.reserve(segments_.size() + size - 1);
  // Consecutive vertices make the segments, and the closing vertex, which repeats the first,
  // yields the closing segment.
  for (unsigned int i = 0; i + 1 < size; ++i) {
    const Segment& segment =
        segments_.emplace_back(Segment{xy[2 * i], xy[2 * i + 1], xy[2 * i + 2], xy[2 * i + 3], id});
    added.box = joined(added.box, segment_box(segment.x1, segment.y1, segment.x2, segment.y2));
  }
  return true;
}

const RingIndex::Bands& RingIndex::bands() const {
  if (bands_) return *bands_;
  // The start is one band per four segments, halved while the bands hold more than
  // kEntriesPerSegment entries per segment. Example: 1000 segments try 250 bands, then 125, and so
  // on.
  size_t count = std::max<size_t>(1, segments_.size() / 4);
  for (;;) {
    Slices y(box_.min_y, box_.max_y, count);
    size_t entries = 0;
    for (const Segment& s : segments_) {
      auto [low, high] = std::minmax(s.y1, s.y2);
      // slice_of is monotone, so high's band is never below low's band, and the count of bands is
      // never negative.
      entries += y.slice_of(high) - y.slice_of(low) + 1;
    }
    if (y.count == 1 || entries <= kEntriesPerSegment * segments_.size()) {
      bands_ = std::make_unique<Bands>(Bands{y, {}, {}});
      break;
    }
    count /= 2;
  }
  const Slices& y = bands_->y;
  file_items(
      segments_.size(), y.count,
      [&](size_t i, auto&& add) {
        auto [low, high] = std::minmax(segments_[i].y1, segments_[i].y2);
        for (size_t b = y.slice_of(low), last = y.slice_of(high); b <= last; ++b) add(b);
      },
      bands_->start, bands_->segments);
  return *bands_;
}

const RingIndex::Grid& RingIndex::grid() const {
  if (grid_) return *grid_;
  // Roughly one cell per segment: 10000 segments give a 100 × 100 grid before any halving, and
  // sides are capped at 1024.
  size_t side = static_cast<size_t>(std::ceil(std::sqrt(static_cast<double>(segments_.size()))));
  side = std::clamp<size_t>(side, 1, 1024);
  auto cells_of = [this](const Slices& x, const Slices& y, size_t i, auto&& add) {
    const Segment& s = segments_[i];
    Box box = segment_box(s.x1, s.y1, s.x2, s.y2);
    size_t first_column = x.slice_of(box.min_x);
    size_t last_column = x.slice_of(box.max_x);
    for (size_t row = y.slice_of(box.min_y), last = y.slice_of(box.max_y); row <= last; ++row) {
      for (size_t column = first_column; column <= last_column; ++column) {
        add(row * x.count + column);
      }
    }
  };
  for (;;) {
    Slices x(box_.min_x, box_.max_x, side);
    Slices y(box_.min_y, box_.max_y, side);
    size_t entries = 0;
    for (size_t i = 0; i < segments_.size(); ++i) cells_of(x, y, i, [&](size_t) { ++entries; });
    if (side == 1 || entries <= kEntriesPerSegment * segments_.size()) {
      grid_ = std::make_unique<Grid>(Grid{x, y, {}, {}});
      break;
    }
    side /= 2;
  }
  const Grid& grid = *grid_;
  file_items(
      segments_.size(), grid.x.count * grid.y.count,
      [&](size_t i, auto&& add) { cells_of(grid.x, grid.y, i, add); }, grid_->start,
      grid_->segments);
  return *grid_;
}

bool RingIndex::strictly_inside_some_polygon(const Context& context, double x, double y) const {
  // The comparisons also reject a NaN y. A point outside the index's y range cannot have an odd
  // count for any ring.
  if (segments_.empty() || !(y >= box_.min_y && y <= box_.max_y)) return false;
  // Crossings of the ray towards +x with each ring, as GEOS counts them.
  constexpr size_t kInline = 16;
  // Up to 16 rings are counted without a heap allocation, and both arrays start at zero.
  std::array<Crossings, kInline> inline_crossings{};
  std::vector<Crossings> heap_crossings;
  Crossings* crossings = inline_crossings.data();
  if (rings_.size() > kInline) {
    heap_crossings.resize(rings_.size());
    crossings = heap_crossings.data();
  }
  const Bands& index = bands();
  // Every segment whose y range takes in y is filed in this band, so no crossing is missed.
  size_t band = index.y.slice_of(y);
  for (uint32_t k = index.start[band]; k < index.start[band + 1]; ++k) {
    const Segment& s = segments_[index.segments[k]];
    // A segment wholly left of the point cannot meet the ray towards +x.
    if (s.x1 < x && s.x2 < x) continue;
    Crossings& ring = crossings[s.ring];
    // Every vertex ends some segment, and that segment is in this band and not wholly to the left,
    // so checking only end vertices finds each vertex the point sits on.
    if (x == s.x2 && y == s.y2) {
      ring.on_ring = true;
    } else if (s.y1 == y && s.y2 == y) {
      if (x >= std::min(s.x1, s.x2) && x <= std::max(s.x1, s.x2)) ring.on_ring = true;
    } else if ((s.y1 > y && s.y2 <= y) || (s.y2 > y && s.y1 <= y)) {
      int side = orientation(context, s.x1, s.y1, s.x2, s.y2, x, y);
      if (side == 0) {
        ring.on_ring = true;
      } else if ((s.y2 < s.y1 ? -side : side) == 1) {
        ++ring.count;
      }
    }
  }
  // A polygon holds the point when its shell has it inside and no hole has
  // it inside or on its ring.
  for (size_t r = 0; r < rings_.size();) {
    // This relies on each polygon's rings being contiguous with the shell first: odd on the shell,
    // and even and off the ring for every hole.
    bool holds = !crossings[r].on_ring && crossings[r].count % 2 == 1;
    uint32_t polygon = rings_[r].polygon;
    for (++r; r < rings_.size() && rings_[r].polygon == polygon; ++r) {
      if (crossings[r].on_ring || crossings[r].count % 2 == 1) holds = false;
    }
    if (holds) return true;
  }
  return false;
}

template <typename Visit>
bool RingIndex::any_near(const Box& box, Visit&& visit) const {
  // A query box that misses box_ cannot meet any segment.
  if (segments_.empty() || !boxes_meet(box, box_)) return false;
  const Grid& cells = grid();
  size_t first_column = cells.x.slice_of(box.min_x);
  size_t last_column = cells.x.slice_of(box.max_x);
  for (size_t row = cells.y.slice_of(box.min_y), last = cells.y.slice_of(box.max_y); row <= last;
       ++row) {
    // Cells are numbered row by row, so columns first to last of one row are contiguous in
    // `segments`. A segment filed in several cells can be visited more than once, so visit must
    // give the same answer on a repeat.
    uint32_t end = cells.start[row * cells.x.count + last_column + 1];
    for (uint32_t k = cells.start[row * cells.x.count + first_column]; k < end; ++k) {
      if (visit(segments_[cells.segments[k]])) return true;
    }
  }
  return false;
}

bool RingIndex::may_cross(const Box& box) const {
  return any_near(box, [&box](const Segment& s) {
    // True when some segment's rectangle meets the box, which can hold even when the segment does
    // not.
    return boxes_meet(box, segment_box(s.x1, s.y1, s.x2, s.y2));
  });
}

RingIndex::Contact RingIndex::contact(const Context& context, const RingIndex& other) const {
  Contact found = Contact::kApart;
  // Each of other's segments is checked against this index's segments near its rectangle. A
  // crossing ends the search at once, and a touch is only recorded.
  for (const Segment& o : other.segments_) {
    Box box = segment_box(o.x1, o.y1, o.x2, o.y2);
    bool crossing = any_near(box, [&](const Segment& s) {
      Box own = segment_box(s.x1, s.y1, s.x2, s.y2);
      if (!boxes_meet(box, own)) return false;
      int o1 = orientation(context, s.x1, s.y1, s.x2, s.y2, o.x1, o.y1);
      int o2 = orientation(context, s.x1, s.y1, s.x2, s.y2, o.x2, o.y2);
      int o3 = orientation(context, o.x1, o.y1, o.x2, o.y2, s.x1, s.y1);
      int o4 = orientation(context, o.x1, o.y1, o.x2, o.y2, s.x2, s.y2);
      // Each segment has its endpoints strictly on opposite sides of the other, so their interiors
      // cross at one point.
      if (o1 * o2 < 0 && o3 * o4 < 0) return true;
      // An endpoint collinear with the other segment and inside its rectangle lies on it. Example:
      // s from (0,0) to (2,0) and o from (1,0) to (1,1) give o1 = 0 with (1,0) in s's box, which
      // is a touch.
      if ((o1 == 0 && in_box(own, o.x1, o.y1)) || (o2 == 0 && in_box(own, o.x2, o.y2)) ||
          (o3 == 0 && in_box(box, s.x1, s.y1)) || (o4 == 0 && in_box(box, s.x2, s.y2))) {
        found = Contact::kTouching;
      }
      return false;
    });
    if (crossing) return Contact::kCrossing;
  }
  return found;
}

std::optional<bool> RingIndex::holds_area(const Context& context, const RingIndex& inner) const {
  switch (contact(context, inner)) {
    case Contact::kCrossing:
      return false;
    case Contact::kTouching:
      // A touch leaves containment undecided here, and the caller must decide it by other means.
      return std::nullopt;
    case Contact::kApart:
      break;
  }
  // No ring meets another: each ring of one lies wholly inside the other's
  // area or wholly outside it, as its first vertex does.
  for (const Ring& ring : inner.rings_) {
    // With no contact, every inner ring lies wholly on one side of this area, so its first vertex
    // tells which side.
    if (!strictly_inside_some_polygon(context, ring.x, ring.y)) return false;
  }
  for (const Ring& ring : rings_) {
    // A ring of this index, such as a hole, found strictly inside the inner area means the inner
    // area covers ground this one lacks.
    if (box_holds(inner.box_, ring.box) &&
        inner.strictly_inside_some_polygon(context, ring.x, ring.y)) {
      return false;
    }
  }
  // An inner index with no ring counts as not held.
  return !inner.rings_.empty();
}

}  // namespace sodir::geo
