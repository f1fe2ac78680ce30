// Native side of bench/sec_extract.py.
// Usage:
//   sec_extract_bench read_submission <document> <rounds>
//     prints "read_submission <bytes> <median ns>"
//   sec_extract_bench inflate <archive>
//     opens the archive and reads every entry; prints
//     "inflate <entries> <bytes> <seconds to open> <seconds to read the entries>"
//   sec_extract_bench run <workdir>
//     a forced extraction run; prints "run <companies> <seconds>"
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "sec/extract/driver.h"
#include "sec/extract/submission.h"
#include "sec/extract/zip_archive.h"
#include "timing.h"
#include "util/read_file.h"

namespace {

using bench::Clock;
using bench::seconds_since;

[[noreturn]] void fail(const std::string& what) {
  std::fprintf(stderr, "%s\n", what.c_str());
  std::exit(1);
}

int time_read_submission(const char* path, int rounds) {
  std::optional<std::string> document = util::read_file(path);
  if (!document) fail(std::string("cannot read ") + path);
  std::vector<double> samples;
  for (int i = 0; i <= rounds; ++i) {
    Clock::time_point start = Clock::now();
    auto record = sec::extract::read_submission(*document);
    double ns = std::chrono::duration<double, std::nano>(Clock::now() - start).count();
    if (!record) fail(sec::message(record.error()));
    if (i > 0) samples.push_back(ns);  // the first round warms up
  }
  std::printf("read_submission %zu %.0f\n", document->size(), bench::median(samples));
  return 0;
}

int time_inflate(const char* path) {
  Clock::time_point start = Clock::now();
  auto archive = sec::extract::ZipArchive::open(path);
  if (!archive) fail(sec::message(archive.error()));
  double open_seconds = seconds_since(start);
  start = Clock::now();
  std::string bytes;
  uint64_t total = 0;
  for (uint64_t i = 0; i < archive->entry_count(); ++i) {
    auto entry = archive->open_entry(i);
    if (!entry || !entry->read_all(bytes)) fail("cannot read entry " + std::to_string(i));
    total += bytes.size();
  }
  std::printf("inflate %llu %llu %.3f %.3f\n",
              static_cast<unsigned long long>(archive->entry_count()),
              static_cast<unsigned long long>(total), open_seconds, seconds_since(start));
  return 0;
}

int time_run(const char* workdir) {
  Clock::time_point start = Clock::now();
  auto run = sec::extract::run_all_now(workdir, {}, true);
  if (!run) fail(sec::message(run.error()));
  std::printf("run %llu %.3f\n", static_cast<unsigned long long>(run->companies),
              seconds_since(start));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "read_submission" && argc == 4)
    return time_read_submission(argv[2], std::atoi(argv[3]));
  if (mode == "inflate" && argc == 3) return time_inflate(argv[2]);
  if (mode == "run" && argc == 3) return time_run(argv[2]);
  std::fprintf(stderr,
               "usage: sec_extract_bench read_submission <document> <rounds> | inflate <archive> "
               "| run <workdir>\n");
  return 2;
}
