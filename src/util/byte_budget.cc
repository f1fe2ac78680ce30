/*
 * Records a started piece: taken grows even beyond the limit, and peak keeps the highest total.
 */
#include "util/byte_budget.h"

#include <algorithm>

namespace util {

void ByteBudget::take(uint64_t bytes) {
  taken_ += bytes;
  peak_ = std::max(peak_, taken_);
}

}  // namespace util
