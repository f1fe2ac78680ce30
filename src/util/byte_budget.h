#ifndef PLOXEN_UTIL_BYTE_BUDGET_H_
#define PLOXEN_UTIL_BYTE_BUDGET_H_

#include <cstdint>

namespace util {

// A bound on the bytes that pieces of work in flight hold together: a piece
// takes its size before it starts and gives it back once done. A piece fits
// when the others leave room for it, or when nothing is taken at all, so that
// one piece larger than the whole budget still runs, alone. Used by one
// thread; not safe for use from two threads at once.
class ByteBudget {
 public:
  explicit ByteBudget(uint64_t limit) : limit_(limit) {}

  // Whether a piece of `bytes` may start now.
  bool fits(uint64_t bytes) const {
    return taken_ == 0 || (taken_ <= limit_ && bytes <= limit_ - taken_);
  }

  // Takes `bytes` for a piece that starts (whether or not it fit).
  void take(uint64_t bytes);

  // Gives back `bytes` of a piece that is done.
  void give_back(uint64_t bytes) { taken_ -= bytes; }

  uint64_t limit() const { return limit_; }
  uint64_t taken() const { return taken_; }
  // The most bytes taken at once so far.
  uint64_t peak() const { return peak_; }

 private:
  uint64_t limit_;
  uint64_t taken_ = 0;
  uint64_t peak_ = 0;
};

}  // namespace util

#endif  // PLOXEN_UTIL_BYTE_BUDGET_H_
