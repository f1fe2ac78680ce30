#ifndef PLOXEN_SODIR_GEO_BOX_H_
#define PLOXEN_SODIR_GEO_BOX_H_

// Bounding rectangles of geometries and a sorted index over many of them.

#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "sodir/geo/context.h"

namespace sodir::geo {

// An axis-aligned rectangle; a point's has zero size. A bound is NaN when a
// coordinate of the geometry is.
struct Box {
  double min_x = 0;
  double min_y = 0;
  double max_x = 0;
  double max_y = 0;
};

// The smallest rectangle that holds every coordinate of `geometry` (every
// ring, every part); none when the geometry has no coordinate at all or GEOS
// fails. A NaN coordinate makes the bounds it takes part in NaN.
std::optional<Box> bounding_box(const Context& context, const GEOSGeometry* geometry);

// Whether `inner` lies within `outer`, edges touching or coinciding: four
// comparisons, each false when a NaN takes part.
inline bool box_holds(const Box& outer, const Box& inner) {
  return inner.min_x >= outer.min_x && inner.min_y >= outer.min_y && outer.max_x >= inner.max_x &&
         outer.max_y >= inner.max_y;
}

// Rectangles filed in a grid by their lower-left corner, to find those that a
// rectangle holds without comparing it with every one.
class BoxIndex {
 public:
  // An index over `boxes`, which must outlive it; rectangles with a NaN bound
  // are left out (they lie within nothing).
  explicit BoxIndex(std::span<const Box> boxes);

  // Replaces `out` by the positions of the rectangles that `outer` holds
  // (box_holds), in ascending order.
  void held_by(const Box& outer, std::vector<size_t>& out) const;

 private:
  size_t column_of(double x) const;
  size_t row_of(double y) const;

  std::span<const Box> boxes_;
  double min_x_ = 0;
  double min_y_ = 0;
  double x_scale_ = 0;  // columns per unit of x
  double y_scale_ = 0;
  size_t columns_ = 1;
  size_t rows_ = 1;
  std::vector<uint32_t> cell_start_;  // cell c holds cell_boxes_[cell_start_[c], [c + 1])
  std::vector<uint32_t> cell_boxes_;
};

}  // namespace sodir::geo

#endif  // PLOXEN_SODIR_GEO_BOX_H_
