// Times the discovery volume pass on a cache directory.
// Usage: discovery_volumes_bench <csv_dir> [rounds]
// Runs the pass `rounds` times (default 3) and prints "seconds <median>" and
// "counts <discovery> <field_fallback> <null>". bench/discovery_volumes.py
// generates the cache and runs the pandas baseline beside it.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "sodir/volume/pass.h"
#include "timing.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s <csv_dir> [rounds]\n", argv[0]);
    return 2;
  }
  int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
  std::vector<double> samples;
  sodir::volume::VolumeCounts counts;
  for (int i = 0; i < rounds; ++i) {
    auto start = bench::Clock::now();
    auto result = sodir::volume::derive_discovery_volumes(argv[1]);
    double seconds = bench::seconds_since(start);
    if (!result) {
      std::fprintf(stderr, "%s\n", sodir::message(result.error()).c_str());
      return 1;
    }
    counts = *result;
    samples.push_back(seconds);
  }
  std::printf("seconds %.6f\n", bench::median(samples));
  std::printf("counts %llu %llu %llu\n", static_cast<unsigned long long>(counts.discovery),
              static_cast<unsigned long long>(counts.field_fallback),
              static_cast<unsigned long long>(counts.null));
  return 0;
}
