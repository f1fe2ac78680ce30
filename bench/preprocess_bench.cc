// Runs the Sodir preprocessing once over a CSV cache directory with every
// valid-time copy requested, as a refresh would after its downloads.
// Usage: preprocess_bench <csv_dir>
// Prints "seconds <s>" and then one line per counter of the report.
// bench/preprocess.py builds the cache and times a pandas script beside it.
#include <cstdio>
#include <string_view>
#include <vector>

#include "sodir/preprocess/driver.h"
#include "sodir/preprocess/temporal.h"
#include "timing.h"

namespace {

void PrintCount(const char* name, std::optional<uint64_t> count) {
  if (count) {
    std::printf("%s %llu\n", name, static_cast<unsigned long long>(*count));
  } else {
    std::printf("%s None\n", name);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <csv_dir>\n", argv[0]);
    return 2;
  }
  std::vector<std::string_view> temporal;
  for (const auto& copy_rule : sodir::preprocess::TEMPORAL_SPECS) {
    temporal.push_back(copy_rule.table);
  }
  auto start = bench::Clock::now();
  auto report = sodir::preprocess::preprocess(argv[1], false, temporal, {});
  double seconds = bench::seconds_since(start);
  if (!report) {
    std::fprintf(stderr, "%s\n", sodir::message(report.error()).c_str());
    return 1;
  }
  std::printf("seconds %.6f\n", seconds);
  PrintCount("petreg_licence_pk", report->petreg_licence_pk);
  PrintCount("seismic_progress_fk", report->seismic_progress_fk);
  PrintCount("chrono_parent_fk", report->chrono_parent_fk);
  PrintCount("announced_block_fk", report->announced_block_fk);
  PrintCount("temporal_tables", report->temporal_tables);
  PrintCount("temporal_rows_kept", report->temporal_rows_kept);
  PrintCount("temporal_empty_kept", report->temporal_empty_kept);
  PrintCount("temporal_inverted_dropped", report->temporal_inverted_dropped);
  return 0;
}
