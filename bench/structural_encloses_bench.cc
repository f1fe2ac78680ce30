// Times the structural-element tables on a synthetic CSV cache.
// Usage: structural_encloses_bench <csv_dir> [rounds]
// Runs the derived-table pass for _derived_structural_elements,
// _derived_structural_encloses and _derived_play_encloses together `rounds`
// times (it writes the three tables into csv_dir), then each of them alone.
// Prints "pass_seconds <median>", "row<N>_seconds <median>" for rows 15 to
// 17, and the pass counters as "counter <name> <value>".
// bench/structural_encloses.py makes the cache and runs pandas + shapely
// beside it.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "sodir/derived/mod.h"
#include "timing.h"

namespace {

// The median seconds of `rounds` passes over `requested`; exits on an error.
double time_pass(const std::filesystem::path& dir, std::vector<std::string_view> requested,
                 int rounds, sodir::derived::DerivedCounters& counters) {
  std::vector<double> samples;
  for (int i = 0; i < rounds; ++i) {
    auto start = bench::Clock::now();
    auto result = sodir::derived::run_registry(dir, requested);
    samples.push_back(bench::seconds_since(start));
    if (!result) {
      std::fprintf(stderr, "%s\n", sodir::message(result.error()).c_str());
      std::exit(1);
    }
    counters = std::move(*result);
  }
  return bench::median(samples);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s <csv_dir> [rounds]\n", argv[0]);
    return 2;
  }
  std::filesystem::path dir = argv[1];
  int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 1;
  const std::string_view rows[] = {"_derived_structural_elements", "_derived_structural_encloses",
                                   "_derived_play_encloses"};

  sodir::derived::DerivedCounters counters;
  double pass = time_pass(dir, {std::begin(rows), std::end(rows)}, rounds, counters);
  std::printf("pass_seconds %.6f\n", pass);
  for (size_t i = 0; i < std::size(rows); ++i) {
    sodir::derived::DerivedCounters ignored;
    std::printf("row%zu_seconds %.6f\n", 15 + i, time_pass(dir, {rows[i]}, rounds, ignored));
  }
  for (const auto& [name, value] : counters.counts) {
    std::printf("counter %s %llu\n", name.c_str(), static_cast<unsigned long long>(value));
  }
  return 0;
}
