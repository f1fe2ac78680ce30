/*
 * Spaces request starts by sleeping, under the limiter's lock, until min_interval has passed since
 * the last recorded start.
 */
#include "http/rate_limiter.h"

#include <thread>

namespace http {

std::chrono::steady_clock::time_point RateLimiter::wait_for_slot(
    std::chrono::nanoseconds min_interval) {
  std::lock_guard<std::mutex> lock(mu_);
  if (last_start_) {
    auto elapsed = std::chrono::steady_clock::now() - *last_start_;
    // A negative difference counts as zero, so the sleep never exceeds min_interval.
    if (elapsed < std::chrono::nanoseconds::zero()) elapsed = {};
    if (elapsed < min_interval) std::this_thread::sleep_for(min_interval - elapsed);
  }
  last_start_ = std::chrono::steady_clock::now();
  return *last_start_;
}

}  // namespace http
