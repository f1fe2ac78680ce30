/*
 * Computes the bounding rectangle of a GEOS geometry by feeding every coordinate of every sequence
 * into running Bounds. BoxIndex files rectangles in a uniform grid keyed by their lower-left
 * corners. It stores them in two arrays: per-cell start offsets and the rectangle positions
 * grouped by cell. held_by scans only the block of cells between the corners of the outer
 * rectangle, then confirms each candidate with box_holds.
 */
#include "sodir/geo/box.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "sodir/geo/walk.h"

namespace sodir::geo {
namespace {

// Running bounds; a NaN coordinate poisons the bounds it takes part in.
struct Bounds {
  // Starting at +inf and -inf lets the first coordinate set all four bounds. `any` tells a
  // geometry without coordinates apart from this starting box.
  Box box{std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity(),
          -std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()};
  bool any = false;

  void add(double x, double y) {
    box.min_x = lower(box.min_x, x);
    box.min_y = lower(box.min_y, y);
    box.max_x = upper(box.max_x, x);
    box.max_y = upper(box.max_y, y);
    any = true;
  }
  // std::min and std::max give an order-dependent result with NaN. The explicit test makes a NaN
  // stick once it has reached a bound.
  static double lower(double bound, double v) {
    return std::isnan(bound) || std::isnan(v) ? std::numeric_limits<double>::quiet_NaN()
                                              : std::min(bound, v);
  }
  static double upper(double bound, double v) {
    return std::isnan(bound) || std::isnan(v) ? std::numeric_limits<double>::quiet_NaN()
                                              : std::max(bound, v);
  }
};

bool add_sequence(GEOSContextHandle_t handle, const GEOSCoordSequence* sequence, Bounds& bounds) {
  unsigned int size = 0;
  if (sequence == nullptr || !GEOSCoordSeq_getSize_r(handle, sequence, &size)) return false;
  // An empty sequence adds nothing and is not a failure. A geometry made only of empty parts ends
  // with any false and so has no box.
  if (size == 0) return true;
  if (size == 1) {
    double x = 0;
    double y = 0;
    if (!GEOSCoordSeq_getXY_r(handle, sequence, 0, &x, &y)) return false;
    bounds.add(x, y);
    return true;
  }
  // With neither Z nor M requested, the buffer holds x and y interleaved, so coordinate i is
  // xy[2i], xy[2i+1].
  std::vector<double> xy(size * 2);
  if (!GEOSCoordSeq_copyToBuffer_r(handle, sequence, xy.data(), 0, 0)) return false;
  for (unsigned int i = 0; i < size; ++i) bounds.add(xy[2 * i], xy[2 * i + 1]);
  return true;
}

// Adds every coordinate of `geometry` (holes included: a NaN in them still
// counts).
bool add_geometry(GEOSContextHandle_t handle, const GEOSGeometry* geometry, Bounds& bounds) {
  return for_each_sequence(handle, geometry, [&](const GEOSCoordSequence* sequence) {
    return add_sequence(handle, sequence, bounds);
  });
}

bool has_nan(const Box& box) {
  return std::isnan(box.min_x) || std::isnan(box.min_y) || std::isnan(box.max_x) ||
         std::isnan(box.max_y);
}

}  // namespace

std::optional<Box> bounding_box(const Context& context, const GEOSGeometry* geometry) {
  Bounds bounds;
  // No box for a null geometry, a failed GEOS call or a geometry without any coordinate.
  if (geometry == nullptr || !add_geometry(context.handle(), geometry, bounds) || !bounds.any) {
    return std::nullopt;
  }
  return bounds.box;
}

BoxIndex::BoxIndex(std::span<const Box> boxes) : boxes_(boxes) {
  std::vector<uint32_t> filed;
  double max_x = -std::numeric_limits<double>::infinity();
  double max_y = max_x;
  min_x_ = min_y_ = std::numeric_limits<double>::infinity();
  // Only lower-left corners are filed, so max_x and max_y track the largest min_x and min_y, not
  // the largest max bounds.
  for (size_t i = 0; i < boxes.size(); ++i) {
    if (has_nan(boxes[i])) continue;
    filed.push_back(static_cast<uint32_t>(i));
    min_x_ = std::min(min_x_, boxes[i].min_x);
    min_y_ = std::min(min_y_, boxes[i].min_y);
    max_x = std::max(max_x, boxes[i].min_x);
    max_y = std::max(max_y, boxes[i].min_y);
  }
  // About one corner per cell; an axis without extent (or with an infinite
  // one) gets one cell.
  size_t side = static_cast<size_t>(std::ceil(std::sqrt(static_cast<double>(filed.size()))));
  // For 10 filed rectangles, side is ceil(sqrt(10)) = 4. That gives a 4 by 4 grid when both
  // extents are positive and finite.
  side = std::clamp<size_t>(side, 1, 4096);
  double width = max_x - min_x_;
  double height = max_y - min_y_;
  // With zero or infinite width, columns_ stays 1 and x_scale_ stays 0, so every x maps to column
  // 0.
  if (width > 0 && std::isfinite(width)) {
    columns_ = side;
    x_scale_ = static_cast<double>(side) / width;
  }
  if (height > 0 && std::isfinite(height)) {
    rows_ = side;
    y_scale_ = static_cast<double>(side) / height;
  }
  // Counting sort with row-major cells. Each count goes into slot c + 1, so after the prefix sum
  // cell_start_[c] is where cell c begins. Counts 2, 0, 3 become [0, 2, 2, 5].
  cell_start_.assign(columns_ * rows_ + 1, 0);
  for (uint32_t i : filed) {
    ++cell_start_[row_of(boxes[i].min_y) * columns_ + column_of(boxes[i].min_x) + 1];
  }
  for (size_t c = 1; c < cell_start_.size(); ++c) cell_start_[c] += cell_start_[c - 1];
  cell_boxes_.resize(filed.size());
  // fill holds each cell's next free slot. Since `filed` is ascending, positions within one cell
  // stay ascending.
  std::vector<uint32_t> fill(cell_start_.begin(), cell_start_.end() - 1);
  for (uint32_t i : filed) {
    cell_boxes_[fill[row_of(boxes[i].min_y) * columns_ + column_of(boxes[i].min_x)]++] = i;
  }
}

size_t BoxIndex::column_of(double x) const {
  // With min_x_ = 0 and x_scale_ = 0.5 over 4 columns, x = 7.9 gives floor(3.95) = 3, and x = 100
  // gives 49, which is clamped to 3.
  double column = std::floor((x - min_x_) * x_scale_);
  // Catches negative offsets and NaN, such as 0 times an infinite offset when the scale is 0; both
  // map to cell 0.
  if (!(column > 0)) return 0;
  return column >= static_cast<double>(columns_ - 1) ? columns_ - 1 : static_cast<size_t>(column);
}

size_t BoxIndex::row_of(double y) const {
  double row = std::floor((y - min_y_) * y_scale_);
  if (!(row > 0)) return 0;
  return row >= static_cast<double>(rows_ - 1) ? rows_ - 1 : static_cast<size_t>(row);
}

void BoxIndex::held_by(const Box& outer, std::vector<size_t>& out) const {
  out.clear();
  // A NaN bound or an index with no filed rectangle yields an empty result.
  if (has_nan(outer) || cell_boxes_.empty()) return;
  // A held rectangle has its lower-left corner within `outer`; the cells
  // are monotone in x and y, so those corners lie in this block of cells.
  size_t last_row = row_of(outer.max_y);
  size_t last_column = column_of(outer.max_x);
  for (size_t row = row_of(outer.min_y); row <= last_row; ++row) {
    size_t first = row * columns_ + column_of(outer.min_x);
    size_t last = row * columns_ + last_column;
    // Cells are row-major, so columns first to last of one row are contiguous. One range from
    // cell_start_[first] to cell_start_[last + 1] covers them all.
    for (uint32_t k = cell_start_[first]; k < cell_start_[last + 1]; ++k) {
      if (box_holds(outer, boxes_[cell_boxes_[k]])) out.push_back(cell_boxes_[k]);
    }
  }
  // Positions ascend within each cell but not across cells, so the result is sorted at the end.
  std::ranges::sort(out);
}

}  // namespace sodir::geo
