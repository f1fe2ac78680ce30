#ifndef PLOXEN_BENCH_TIMING_H_
#define PLOXEN_BENCH_TIMING_H_

// The clock, the median of repeated runs and the peak memory reading that the
// benchmark programs (bench/*_bench.cc) print.

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace bench {

using Clock = std::chrono::steady_clock;

// Wall seconds from `start` to now.
inline double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// The middle of `samples` (the upper middle one of an even count); there must
// be at least one.
inline double median(std::vector<double> samples) {
  std::sort(samples.begin(), samples.end());
  return samples[samples.size() / 2];
}

// This process's peak resident memory so far, in KiB.
inline long peak_rss_kib() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

}  // namespace bench

#endif  // PLOXEN_BENCH_TIMING_H_
