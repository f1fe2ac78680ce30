#ifndef PLOXEN_HTTP_RATE_LIMITER_H_
#define PLOXEN_HTTP_RATE_LIMITER_H_

#include <chrono>
#include <mutex>
#include <optional>

namespace http {

// Spaces request starts: one lock around the start instant of the most
// recent request that passed. Shared by every copy of a client and every
// thread using it, and by the other clients built with it
// (DatasetClientConfig::limiter).
class RateLimiter {
 public:
  RateLimiter() = default;
  RateLimiter(const RateLimiter&) = delete;
  RateLimiter& operator=(const RateLimiter&) = delete;

  // Blocks, holding the lock, until at least `min_interval` has passed since
  // the previous recorded start, then records the current instant and returns
  // it. Callers thus start at least `min_interval` apart, in the order they
  // get the lock.
  std::chrono::steady_clock::time_point wait_for_slot(std::chrono::nanoseconds min_interval);

 private:
  std::mutex mu_;
  std::optional<std::chrono::steady_clock::time_point> last_start_;
};

}  // namespace http

#endif  // PLOXEN_HTTP_RATE_LIMITER_H_
