#ifndef PLOXEN_SODIR_GEO_RING_INDEX_H_
#define PLOXEN_SODIR_GEO_RING_INDEX_H_

// The rings of a polygon or multipolygon cut into segments, filed (on first
// use) by horizontal bands to locate points against the polygons, and in a
// grid to find the segments near a rectangle or another ring. The exact
// answers rest on GEOS's orientation test. Not for two threads at once.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "sodir/geo/box.h"
#include "sodir/geo/context.h"

namespace sodir::geo {

class RingIndex {
 public:
  // The index of a polygon or multipolygon (empty polygons add nothing);
  // none for another kind or when GEOS fails.
  static std::optional<RingIndex> build(const Context& context, const GEOSGeometry* polygonal);

  RingIndex(RingIndex&&) noexcept;
  RingIndex& operator=(RingIndex&&) noexcept;
  ~RingIndex();

  // Whether (x, y) lies strictly inside one of the polygons: inside its
  // exterior ring and outside each of its holes, on none of its rings, by the
  // rule of GEOS's ray crossing counter.
  bool strictly_inside_some_polygon(const Context& context, double x, double y) const;

  // Whether some ring segment's rectangle meets `box` (touching included).
  // False means that no ring passes through the box, which then lies wholly
  // inside the area or wholly outside it.
  bool may_cross(const Box& box) const;

  // Whether the area of these polygons holds the area of `inner`'s, both
  // taken by the parity of their rings: true when every point of `inner`'s
  // lies strictly inside this area, false when some point of `inner`'s
  // (of its rings) lies outside it or one of this area's rings passes
  // through `inner`'s. Decided exactly when no two rings touch; none when a
  // ring of one touches or runs along a ring of the other without crossing
  // it, which the intersection matrix must settle.
  std::optional<bool> holds_area(const Context& context, const RingIndex& inner) const;

 private:
  struct Segment {
    double x1, y1, x2, y2;
    uint32_t ring;
  };
  struct Ring {
    uint32_t polygon;  // rings come polygon by polygon, exterior ring first
    double x, y;       // the first vertex
    Box box;
  };
  enum class Contact { kApart, kCrossing, kTouching };
  struct Bands;
  struct Grid;

  RingIndex();
  bool add_ring(const Context& context, const GEOSGeometry* ring, uint32_t polygon);
  const Bands& bands() const;
  const Grid& grid() const;
  Contact contact(const Context& context, const RingIndex& other) const;
  // Calls visit(segment) for the segments filed in the grid cells that `box`
  // meets (a segment may come more than once) until it returns true; true
  // then.
  template <typename Visit>
  bool any_near(const Box& box, Visit&& visit) const;

  std::vector<Segment> segments_;
  std::vector<Ring> rings_;
  uint32_t polygons_ = 0;
  Box box_;  // of every segment
  mutable std::unique_ptr<Bands> bands_;
  mutable std::unique_ptr<Grid> grid_;
};

}  // namespace sodir::geo

#endif  // PLOXEN_SODIR_GEO_RING_INDEX_H_
