#ifndef PLOXEN_SODIR_GEO_LOCAL_DISTANCE_H_
#define PLOXEN_SODIR_GEO_LOCAL_DISTANCE_H_

// Distances from many points to one polygonal outline, each measured in the
// local plane about the point (sodir/geo/projection.h), without projecting
// and scanning the whole outline for every point.
//
// The answer is the one of projecting the outline about the point
// (project_polygon) and taking GEOSDistance_r to the origin: 0 when the
// point lies inside a polygon or on any of its rings, else the distance to
// the nearest ring, holes included. The point is located against the
// outline's rings in degrees with GEOS's own rule (inside the shell and in no
// hole, or on a ring); otherwise only the ring segments that may hold the
// nearest point (bounding boxes no farther than some vertex) are projected
// with the same formula and measured with GEOSDistance_r, which gives the
// same number as the whole outline would: the same projected segments and
// the same minimum. A point within about 1e-9 m of a ring may be told 0
// where the whole projected outline would give that tiny distance.

#include <memory>
#include <optional>
#include <vector>

#include "sodir/geo/context.h"
#include "sodir/geo/projection.h"

namespace sodir::geo {

class LocalDistanceIndex {
 public:
  // The index of a polygon or multipolygon (degrees); none for another kind
  // or when GEOS fails.
  static std::optional<LocalDistanceIndex> build(const Context& context,
                                                 const GEOSGeometry* polygonal);

  LocalDistanceIndex(LocalDistanceIndex&&) noexcept;
  LocalDistanceIndex& operator=(LocalDistanceIndex&&) noexcept;
  ~LocalDistanceIndex();

  // The distance in metres from (longitude, latitude), in degrees, to the
  // outline in `frame`, the frame about that point. NaN when GEOS fails.
  double distance_from(const Context& context, const LocalFrame& frame, double longitude,
                       double latitude) const;

 private:
  struct Ring;
  struct Polygon {
    size_t shell;               // index into rings_
    std::vector<size_t> holes;  // indexes into rings_
  };

  LocalDistanceIndex() = default;
  bool add_polygon(const Context& context, const GEOSGeometry* polygon);
  bool covers(const Context& context, double x, double y) const;

  std::vector<Ring> rings_;
  std::vector<Polygon> polygons_;
};

}  // namespace sodir::geo

#endif  // PLOXEN_SODIR_GEO_LOCAL_DISTANCE_H_
