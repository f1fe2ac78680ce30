// Throughput of the HTML parser families beside the bare html_to_text pass
// over the same bytes, on the real fixtures whole (1x) and concatenated ten
// times (10x): the 8-K, earnings-release, related-party and Schedule 13D/G
// parsers on the 8-K and 13G documents; the ownership-table, compensation,
// proxy-governance, Exhibit 21 and offering parsers on the proxy statement
// and the prospectus; the Exhibit 21 parser on an Exhibit 21. Each
// measurement parses its input repeatedly until at least 100 MB have gone
// through.
//
// Usage: html_parsers_bench [min_megabytes]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "sec/parsers/earnings_release.h"
#include "sec/parsers/eightk.h"
#include "sec/parsers/exhibit21.h"
#include "sec/parsers/html_text.h"
#include "sec/parsers/offering.h"
#include "sec/parsers/officer_change.h"
#include "sec/parsers/ownership_table.h"
#include "sec/parsers/proxy_governance.h"
#include "sec/parsers/related_party.h"
#include "sec/parsers/sc13d.h"
#include "sec/parsers/summary_compensation.h"

namespace {

using sec::parsers::html_to_text;

// Each parser returns a number derived from its result so that the work
// cannot be dropped.
struct Parser {
  const char* name;
  std::function<size_t(std::string_view)> run;
};

const Parser kBarePass = {"html_to_text",
                          [](std::string_view s) { return html_to_text(s).size(); }};

size_t present(bool has_value) { return has_value ? 1 : 0; }

const std::vector<Parser>& event_parsers() {
  namespace p = sec::parsers;
  static const std::vector<Parser> all = {
      kBarePass,
      {"item_section",
       [](std::string_view s) { return p::item_section(s, "4").value_or("").size(); }},
      {"parse_items", [](std::string_view s) { return p::parse_items(s).size(); }},
      {"parse_officer_changes",
       [](std::string_view s) { return p::parse_officer_changes(s).size(); }},
      {"parse_earnings_release",
       [](std::string_view s) { return p::parse_earnings_release(s).has_value() ? size_t{1} : 0; }},
      {"parse_related_party", [](std::string_view s) { return p::parse_related_party(s).size(); }},
      {"parse_schedule13",
       [](std::string_view s) { return p::parse_schedule13(s).persons.size(); }},
  };
  return all;
}

const std::vector<Parser>& proxy_and_offering_parsers() {
  namespace p = sec::parsers;
  static const std::vector<Parser> all = {
      kBarePass,
      {"table_rows", [](std::string_view s) { return p::table_rows(s).size(); }},
      {"parse_ownership_table",
       [](std::string_view s) { return p::parse_ownership_table(s).size(); }},
      {"parse_summary_compensation",
       [](std::string_view s) { return p::parse_summary_compensation(s).size(); }},
      {"parse_pay_ratio",
       [](std::string_view s) { return present(p::parse_pay_ratio(s).has_value()); }},
      {"parse_proposals", [](std::string_view s) { return p::parse_proposals(s).size(); }},
      {"parse_audit_fees",
       [](std::string_view s) { return present(p::parse_audit_fees(s).has_value()); }},
      {"parse_subsidiaries", [](std::string_view s) { return p::parse_subsidiaries(s).size(); }},
      {"parse_offering_terms",
       [](std::string_view s) { return present(p::parse_offering_terms(s).has_value()); }},
      {"parse_underwriters", [](std::string_view s) { return p::parse_underwriters(s).size(); }},
      {"parse_use_of_proceeds",
       [](std::string_view s) { return present(p::parse_use_of_proceeds(s).has_value()); }},
      {"parse_selling_holders",
       [](std::string_view s) { return p::parse_selling_holders(s).size(); }},
  };
  return all;
}

const std::vector<Parser>& exhibit_parsers() {
  static const std::vector<Parser> all = {
      kBarePass,
      {"parse_subsidiaries",
       [](std::string_view s) { return sec::parsers::parse_subsidiaries(s).size(); }},
  };
  return all;
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "cannot read %s\n", path.c_str());
    std::exit(1);
  }
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

size_t g_sink = 0;

// MB/s of `parser` over `input`, parsed (after one untimed run) until
// `min_bytes` have gone through.
double megabytes_per_second(const Parser& parser, std::string_view input, size_t min_bytes) {
  size_t rounds = (min_bytes + input.size() - 1) / input.size();
  g_sink += parser.run(input);  // warm-up: caches and allocator
  auto start = std::chrono::steady_clock::now();
  for (size_t i = 0; i < rounds; ++i) g_sink += parser.run(input);
  std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
  return static_cast<double>(rounds * input.size()) / 1e6 / elapsed.count();
}

// Prints one line per fixture and parser: MB/s on the whole fixture and on
// ten copies of it, their ratio, and the parser's speed relative to the bare
// pass (the first parser).
void run(const std::vector<const char*>& fixtures, const std::vector<Parser>& parsers,
         size_t min_bytes) {
  for (const char* name : fixtures) {
    std::string once = read_file(std::string(PLOXEN_BENCH_FIXTURES) + "/sec/" + name);
    std::string tenfold;
    for (int i = 0; i < 10; ++i) tenfold += once;
    double baseline = 0;
    for (const Parser& parser : parsers) {
      double one = megabytes_per_second(parser, once, min_bytes);
      double ten = megabytes_per_second(parser, tenfold, min_bytes);
      if (baseline == 0) baseline = one;
      std::printf("%-29s %-26s %10.1f %10.1f %8.2f %8.2f\n", name, parser.name, one, ten,
                  ten / one, one / baseline);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  size_t min_bytes = static_cast<size_t>((argc > 1 ? std::atof(argv[1]) : 100.0) * 1e6);
  std::printf("%-29s %-26s %10s %10s %8s %8s\n", "fixture", "parser", "MB/s 1x", "MB/s 10x",
              "10x/1x", "vs pass");
  run({"8k-1800flowers.html", "8k-ex99-buckle-earnings.html", "sc13g.html"}, event_parsers(),
      min_bytes);
  run({"def14a-cabot.html", "424b2-healthpeak.html"}, proxy_and_offering_parsers(), min_bytes);
  run({"ex21-apple.html"}, exhibit_parsers(), min_bytes);
  std::printf("(checksum %zu)\n", g_sink);
  return 0;
}
