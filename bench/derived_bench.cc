// Runs the derived-table pass once over a CSV cache for the named tables.
// Usage: derived_bench <csv_dir> <derived table name>...
// Prints "seconds <s>" and then one line per counter of the pass.
// bench/derived.py builds the cache and times pandas beside it.
#include <cstdio>
#include <string_view>
#include <vector>

#include "sodir/derived/mod.h"
#include "timing.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s <csv_dir> <derived table name>...\n", argv[0]);
    return 2;
  }
  std::vector<std::string_view> names(argv + 2, argv + argc);
  auto start = bench::Clock::now();
  auto counters = sodir::derived::run_registry(argv[1], names);
  double seconds = bench::seconds_since(start);
  if (!counters) {
    std::fprintf(stderr, "%s\n", sodir::message(counters.error()).c_str());
    return 1;
  }
  std::printf("seconds %.6f\n", seconds);
  for (const auto& [name, count] : counters->counts) {
    std::printf("%s %llu\n", name.c_str(), static_cast<unsigned long long>(count));
  }
  return 0;
}
