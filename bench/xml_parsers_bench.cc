// The XML filing parsers counted in passes of a bare XML reader over the same
// bytes, and the memory the 13F parser needs for a large information table.
//
//   xml_parsers_bench [rounds, default 15] [MiB of the large 13F table, default 100]
//
// For every real fixture (tests/fixtures/sec: form3-*, form4-*, form5-*,
// form144-*, formd-*, 13f-infotable-*) it times one bare reader pass (every
// event pulled, its name or text looked at) and the whole parse:
// parse_xml_document for the ownership documents, parse_info_table streamed
// from memory for an information table. Beside the ownership entry, whose
// tries share one pass, stands the same entry as it read before, a pass per
// try (support/xml_reference.h). An information table is also read by the
// ownership step, which offers every XML document to parse_xml_document
// before the 13F step parses it; its second line gives what that costs, now
// and before. Each time is the median over the rounds, the operations of a
// round interleaved so that they meet the same machine load. Prints
//   <fixture> <bytes> <bare µs> <parse µs> <parse in bare passes> <before, in bare passes>
// Then writes an information table of the given size (the SEC sample's
// holdings repeated) under $TMPDIR (default /tmp), streams it from disk,
// prints the throughput and the growth of the peak resident memory during a
// bare pass and the full parse (which keeps every holding), and deletes it.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <spanstream>
#include <string>
#include <vector>

#include "sec/parsers/form13f.h"
#include "sec/parsers/form4.h"
#include "sec/parsers/xml_reader.h"
#include "support/xml_reference.h"
#include "timing.h"

namespace {

namespace fs = std::filesystem;
using sec::parsers::XmlEvent;
using sec::parsers::XmlReader;

constexpr double kSampleSeconds = 0.004;  // each sample repeats its operation this long at least

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "cannot read %s\n", path.c_str());
    std::exit(1);
  }
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

fs::path fixtures_dir() { return fs::path(PLOXEN_BENCH_FIXTURES) / "sec"; }

// Pulls every event and looks at its name or text, as a parser must at least.
size_t bare_pass(XmlReader reader) {
  size_t seen = 0;
  for (;;) {
    auto event = reader.next();
    if (!event) {
      std::fprintf(stderr, "bare pass failed: %s\n", event.error().c_str());
      std::exit(1);
    }
    if (*event == XmlEvent::End) return seen;
    seen += *event == XmlEvent::Text ? reader.text().size() : reader.name().size();
  }
}

// parse_xml_document, or with `separate_passes` the entry as it read before.
void parse_ownership(std::string_view bytes, bool must_accept, bool separate_passes) {
  auto filing = separate_passes
                    ? testing_support::xml_reference::parse_xml_document(nullptr, bytes)
                    : sec::parsers::form4::parse_xml_document(nullptr, bytes);
  if (filing.has_value() != must_accept) {
    std::fprintf(stderr, "a fixture is %s by the ownership parser\n",
                 must_accept ? "refused" : "accepted");
    std::exit(1);
  }
}

size_t parse_info_table(std::string_view bytes) {
  std::ispanstream in(bytes);
  auto holdings = sec::parsers::form13f::parse_info_table(in);
  if (!holdings) {
    std::fprintf(stderr, "13F parse failed: %s\n", holdings.error().text.c_str());
    std::exit(1);
  }
  return holdings->size();
}

// An operation timed per call: the median of the samples taken so far.
struct Timed {
  std::function<void()> run;
  size_t repeats = 1;  // calls per sample, so that a sample lasts kSampleSeconds
  std::vector<double> samples;

  void calibrate() {
    auto start = bench::Clock::now();
    run();
    double once = std::max(bench::seconds_since(start), 1e-7);
    repeats = std::max<size_t>(1, static_cast<size_t>(kSampleSeconds / once));
  }
  void sample() {
    auto start = bench::Clock::now();
    for (size_t i = 0; i < repeats; ++i) run();
    samples.push_back(bench::seconds_since(start) / static_cast<double>(repeats));
  }
  double micros() const { return bench::median(samples) * 1e6; }
};

struct Fixture {
  std::string name;
  std::string bytes;
  bool info_table;
};

std::vector<Fixture> load_fixtures() {
  const std::string_view prefixes[] = {"form3-", "form4-", "form5-", "form144-", "formd-",
                                       "13f-infotable-"};
  std::vector<Fixture> fixtures;
  for (const auto& entry : fs::directory_iterator(fixtures_dir())) {
    std::string name = entry.path().filename().string();
    if (!name.ends_with(".xml")) continue;
    for (std::string_view prefix : prefixes) {
      if (!name.starts_with(prefix)) continue;
      fixtures.push_back({name, read_file(entry.path()), prefix == "13f-infotable-"});
      break;
    }
  }
  std::sort(fixtures.begin(), fixtures.end(),
            [](const Fixture& a, const Fixture& b) { return a.name < b.name; });
  return fixtures;
}

void report_fixtures(int rounds) {
  std::vector<Fixture> fixtures = load_fixtures();
  // Per fixture: the bare pass, the whole parse, and the ownership entry as it
  // read before; for an information table also the ownership entry now.
  std::vector<std::vector<Timed>> timed(fixtures.size());
  for (size_t f = 0; f < fixtures.size(); ++f) {
    std::string_view bytes = fixtures[f].bytes;
    bool accept = !fixtures[f].info_table;
    timed[f].push_back({[bytes] { bare_pass(XmlReader::over_memory(bytes)); }});
    if (fixtures[f].info_table) {
      timed[f].push_back({[bytes] { parse_info_table(bytes); }});
    } else {
      timed[f].push_back({[bytes, accept] { parse_ownership(bytes, accept, false); }});
    }
    timed[f].push_back({[bytes, accept] { parse_ownership(bytes, accept, true); }});
    if (fixtures[f].info_table) {
      timed[f].push_back({[bytes, accept] { parse_ownership(bytes, accept, false); }});
    }
    for (Timed& t : timed[f]) t.calibrate();
  }
  for (int r = 0; r < rounds; ++r) {
    for (std::vector<Timed>& ops : timed) {
      for (Timed& t : ops) t.sample();
    }
  }
  std::printf("%-30s %8s %10s %10s %8s %8s\n", "fixture", "bytes", "bare µs", "parse µs",
              "passes", "before");
  for (size_t f = 0; f < fixtures.size(); ++f) {
    double bare = timed[f][0].micros();
    double parse = timed[f][1].micros();
    double before = timed[f][2].micros();
    if (!fixtures[f].info_table) {
      std::printf("%-30s %8zu %10.1f %10.1f %8.2f %8.2f\n", fixtures[f].name.c_str(),
                  fixtures[f].bytes.size(), bare, parse, parse / bare, before / bare);
      continue;
    }
    double ownership = timed[f][3].micros();
    std::printf("%-30s %8zu %10.1f %10.1f %8.2f\n", fixtures[f].name.c_str(),
                fixtures[f].bytes.size(), bare, parse, parse / bare);
    std::printf("%-30s   through the ownership step: %.2f bare passes (before %.2f); both "
                "steps %.2f 13F parses (before %.2f)\n",
                "", ownership / bare, before / bare, (ownership + parse) / parse,
                (before + parse) / parse);
  }
}

// Writes an information table of at least `target` bytes made of the sample's
// holdings; returns its size.
size_t write_info_table(const fs::path& path, size_t target) {
  std::string sample = read_file(fixtures_dir() / "13f-infotable-sec-sample.xml");
  size_t first = sample.find("<ns1:infoTable>");
  size_t last = sample.rfind("</ns1:informationTable>");
  std::string head = sample.substr(0, first);
  std::string rows = sample.substr(first, last - first);
  std::string tail = sample.substr(last);
  std::ofstream out(path, std::ios::binary);
  size_t written = head.size();
  out << head;
  while (written + tail.size() < target) {
    out << rows;
    written += rows.size();
  }
  out << tail;
  return written + tail.size();
}

void report_large_info_table(size_t target) {
  fs::path dir = fs::path(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp");
  fs::path table = dir / ("xml_parsers_bench_" + std::to_string(getpid()) + ".xml");
  size_t table_bytes = write_info_table(table, target);
  long rss_start = bench::peak_rss_kib();
  auto start = bench::Clock::now();
  {
    std::ifstream in(table, std::ios::binary);
    bare_pass(XmlReader::over_stream(in));
  }
  double bare = bench::seconds_since(start);
  long rss_before = bench::peak_rss_kib();
  size_t holdings = 0;
  start = bench::Clock::now();
  {
    std::ifstream in(table, std::ios::binary);
    auto result = sec::parsers::form13f::parse_info_table(in);
    if (!result) {
      std::fprintf(stderr, "13F parse failed: %s\n", result.error().text.c_str());
      std::exit(1);
    }
    holdings = result->size();
  }
  double parse = bench::seconds_since(start);
  long rss_after = bench::peak_rss_kib();
  fs::remove(table);
  double mb = table_bytes / 1e6;
  std::printf("13F table of %.1f MB from disk: bare pass %.1f MB/s, full parse %.1f MB/s "
              "(%.2f bare passes)\n",
              mb, mb / bare, mb / parse, parse / bare);
  std::printf("  peak RSS growth: bare pass +%.1f MB; full parse +%.1f MB (%.2f of the "
              "document), of which %zu holdings take %.1f MB as records alone\n",
              (rss_before - rss_start) / 1e3, (rss_after - rss_before) / 1e3,
              (rss_after - rss_before) * 1e3 / table_bytes, holdings,
              holdings * sizeof(sec::parsers::InfoTableHolding) / 1e6);
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = argc > 1 ? std::atoi(argv[1]) : 15;
  size_t mib = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 100;
  // The large table first, while the process is still small.
  report_large_info_table(mib << 20);
  report_fixtures(std::max(rounds, 1));
  return 0;
}
