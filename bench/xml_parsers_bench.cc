// Throughput of the Form 4 and 13F parsers beside a bare pass of the same XML
// reader over the same bytes, and the memory the 13F parser needs for a large
// information table.
//
//   xml_parsers_bench [MiB per measurement, default 100]
//
// The Form 4 side parses the ownership fixtures from memory, round after round,
// until the given amount has been read. The 13F side writes an information
// table of the given size (the SEC sample's holdings repeated) to a file under
// $TMPDIR (default /tmp), streams it from disk, and deletes it at the end.
// Prints "<parser> <pass> <MB/s>", the ratio of full parse to bare pass, and the
// growth of the peak resident memory during the 13F bare pass and full parse
// (the full parse keeps every holding, so its growth includes the result).
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "sec/parsers/form13f.h"
#include "sec/parsers/form4.h"
#include "sec/parsers/xml_reader.h"

namespace {

namespace fs = std::filesystem;
using sec::parsers::XmlEvent;
using sec::parsers::XmlReader;

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "cannot read %s\n", path.c_str());
    std::exit(1);
  }
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string fixture(const char* name) {
  return read_file(std::string(PLOXEN_BENCH_FIXTURES) + "/sec/" + name);
}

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

double seconds_of(const std::function<void()>& run) {
  auto start = std::chrono::steady_clock::now();
  run();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

long peak_rss_kib() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

void report(const char* parser, double bytes, double bare_seconds, double full_seconds) {
  double bare = bytes / 1e6 / bare_seconds;
  double full = bytes / 1e6 / full_seconds;
  std::printf("%-6s bare reader pass  %8.1f MB/s\n", parser, bare);
  std::printf("%-6s full parse        %8.1f MB/s   (%.2f of the bare pass)\n", parser, full,
              full / bare);
}

// Writes an information table of at least `target` bytes made of the sample's
// holdings; returns its size.
size_t write_info_table(const fs::path& path, size_t target) {
  std::string sample = fixture("13f-infotable-sec-sample.xml");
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

}  // namespace

int main(int argc, char** argv) {
  size_t mib = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 100;
  size_t target = mib << 20;

  // 13F memory first, while the process is still small.
  fs::path dir = fs::path(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp");
  fs::path table = dir / ("xml_parsers_bench_" + std::to_string(getpid()) + ".xml");
  size_t table_bytes = write_info_table(table, target);
  long rss_start = peak_rss_kib();
  double bare_13f = seconds_of([&] {
    std::ifstream in(table, std::ios::binary);
    bare_pass(XmlReader::over_stream(in));
  });
  long rss_before = peak_rss_kib();
  size_t holdings = 0;
  double parse_13f = seconds_of([&] {
    std::ifstream in(table, std::ios::binary);
    auto result = sec::parsers::form13f::parse_info_table(in);
    if (!result) {
      std::fprintf(stderr, "13F parse failed: %s\n", result.error().text.c_str());
      std::exit(1);
    }
    holdings = result->size();
  });
  long rss_after = peak_rss_kib();

  // Form 4: the ownership fixtures from memory.
  std::vector<std::string> documents = {
      fixture("form4-snowflake-2022.xml"), fixture("form4-374water.xml"),
      fixture("form3-snowflake.xml"), fixture("form3-no-securities.xml"),
      fixture("form5-snowflake.xml")};
  size_t round_bytes = 0;
  for (const std::string& doc : documents) round_bytes += doc.size();
  size_t rounds = target / round_bytes + 1;
  double bare_form4 = seconds_of([&] {
    for (size_t r = 0; r < rounds; ++r) {
      for (const std::string& doc : documents) bare_pass(XmlReader::over_memory(doc));
    }
  });
  double parse_form4 = seconds_of([&] {
    for (size_t r = 0; r < rounds; ++r) {
      for (const std::string& doc : documents) {
        auto filing = sec::parsers::form4::parse_xml_document(nullptr, doc);
        if (!filing || filing->index() != 0) {
          std::fprintf(stderr, "a fixture is not read as a Form 3/4/5\n");
          std::exit(1);
        }
      }
    }
  });

  report("form4", static_cast<double>(rounds * round_bytes), bare_form4, parse_form4);
  report("13f", static_cast<double>(table_bytes), bare_13f, parse_13f);
  double result_mb = holdings * sizeof(sec::parsers::InfoTableHolding) / 1e6;
  std::printf("13f    peak RSS growth over a %.1f MB table: bare pass +%.1f MB; full parse +%.1f MB "
              "(%.2f of the document), of which %zu holdings take %.1f MB as records alone\n",
              table_bytes / 1e6, (rss_before - rss_start) / 1e3, (rss_after - rss_before) / 1e3,
              (rss_after - rss_before) * 1e3 / table_bytes, holdings, result_mb);
  fs::remove(table);
  return 0;
}
