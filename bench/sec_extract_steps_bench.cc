// Runs one extraction step over a prepared workdir and prints its time and
// the process's peak resident memory. bench/sec_extract_steps.py prepares the
// workdirs, runs the Python baselines beside it and prints the ratios.
//
//   sec_extract_steps_bench <step> <workdir> <form> [workers]
//
// <step> is xbrl, 13f, schedule13, proxy, eightk, tenk or xml; xml-parse, the
// XML step's parsing alone (no rows); or spin: 2048 tasks of pure arithmetic
// on the worker pool, which shows how many cores the machine gives the pool
// at the moment. Every filing
// directory under raw/filings counts as a filing of form <form>. With
// `workers`, the worker pool runs at most that many tasks at once.
// Prints "<step> <seconds> <peak RSS KiB> <files_read> <parse_errors> <rows>".
#include <oneapi/tbb/global_control.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sec/extract/filing_documents.h"
#include "sec/extract/forms/ownership_xml.h"
#include "sec/extract/run_context.h"
#include "sec/extract/steps.h"
#include "sec/extract/tables.h"
#include "timing.h"
#include "util/worker_pool.h"

namespace {

namespace fs = std::filesystem;
using namespace sec::extract;

[[noreturn]] void fail(const std::string& what) {
  std::fprintf(stderr, "%s\n", what.c_str());
  std::exit(1);
}

// Busy work of a few milliseconds per task, nothing shared.
FormStats spin() {
  std::vector<double> sums(2048);
  util::run_in_parallel(sums.size(), [&](size_t i) {
    volatile double sum = 0;
    for (int k = 0; k < 300'000; ++k) sum = sum + k * 1e-9;
    sums[i] = sum;
  });
  return FormStats{.files_read = sums.size()};
}

// Parses every XML document of the indexed filings as the XML step does,
// writing nothing.
FormStats parse_xml_only(const RunContext& run) {
  std::vector<fs::path> paths =
      walk_filing_documents(run.workdir / "raw" / "filings",
                            [](std::string_view name) { return name.ends_with(".xml"); });
  std::vector<char> parsed(paths.size());
  util::run_in_parallel(paths.size(), [&](size_t i) {
    parsed[i] = parse_ownership_xml(paths[i], nullptr).has_value();
  });
  FormStats stats;
  for (char ok : parsed) ++(ok ? stats.files_read : stats.parse_errors);
  return stats;
}

sec::SecResult<FormStats> run_step(std::string_view step, RunContext& run) {
  if (step == "spin") return spin();
  if (step == "xml-parse") return parse_xml_only(run);
  if (step == "xbrl") return extract_financials(run);
  if (step == "13f") return extract_13f(run);
  if (step == "schedule13") return extract_schedule13(run);
  if (step == "proxy") return extract_proxy(run);
  if (step == "eightk") return extract_eight_k(run);
  if (step == "tenk") return extract_ten_k(run);
  if (step == "xml") {
    auto stats = extract_ownership_xml(run);
    if (!stats) return std::unexpected(stats.error());
    FormStats all;
    for (const FormStats* kind :
         {&stats->form3, &stats->form4, &stats->form5, &stats->form144, &stats->formd}) {
      all.files_read += kind->files_read;
      all.parse_errors += kind->parse_errors;
      all.rows_written += kind->rows_written;
    }
    return all;
  }
  fail("unknown step " + std::string(step));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) fail("usage: sec_extract_steps_bench <step> <workdir> <form> [workers]");
  std::string_view step = argv[1];
  fs::path workdir = argv[2];
  std::string form = argv[3];
  std::optional<tbb::global_control> workers;
  if (argc > 4) {
    workers.emplace(tbb::global_control::max_allowed_parallelism, std::atoi(argv[4]));
  }

  auto start = bench::Clock::now();
  FilingForms forms;
  for (const std::string& accession : fetched_accessions(workdir / "raw" / "filings")) {
    forms.emplace(accession, IndexedFiling{form, ""});
  }
  ExtractFilter filter;
  auto sink = TableSink::open(workdir);
  if (!sink) fail(sec::message(sink.error()));
  IdentitySets identities;
  RunContext run{workdir, filter, forms, *sink, identities, "2024-05-01T12:34:56Z"};
  sec::SecResult<FormStats> stats;
  {
    util::WorkerPoolScope pool;
    stats = run_step(step, run);
  }
  if (!stats) fail(sec::message(stats.error()));
  if (auto flushed = sink->flush_all(); !flushed) fail(sec::message(flushed.error()));
  if (auto committed = sink->commit_all(); !committed) fail(sec::message(committed.error()));
  double seconds = bench::seconds_since(start);
  std::printf("%s %.6f %ld %llu %llu %llu\n", std::string(step).c_str(), seconds,
              bench::peak_rss_kib(), static_cast<unsigned long long>(stats->files_read),
              static_cast<unsigned long long>(stats->parse_errors),
              static_cast<unsigned long long>(stats->rows_written));
  return 0;
}
