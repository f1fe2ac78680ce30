// Times json::parse against nlohmann::json::parse on the real SEC documents,
// and the pull reader on the submissions document: every event read
// ("json::PullReader"), and the document read into a record of the columns
// the filing index uses ("json::read_record").
// Usage: json_reader_bench [rounds]
// Prints one line per document and parser:
//   "<document> <parser> <bytes> <median ns to parse> <median ns to free the result>",
// then the ratio of the parse times. bench/json_reader.py adds Python's json.loads beside it.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "json/reader.h"
#include "json/record_reader.h"

namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "cannot read %s\n", path.c_str());
    std::exit(1);
  }
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct Timing {
  double parse_ns;  // median time to build the tree
  double free_ns;   // median time to destroy it again
};

double Median(std::vector<double> samples) {
  std::sort(samples.begin(), samples.end());
  return samples[samples.size() / 2];
}

// Runs `parse` once to warm up, then `rounds` times, timing the parse and the
// destruction of its result separately.
Timing Measure(int rounds, const std::function<nlohmann::json()>& parse) {
  parse();
  std::vector<double> parse_samples, free_samples;
  for (int i = 0; i < rounds; ++i) {
    auto start = std::chrono::steady_clock::now();
    std::optional<nlohmann::json> value = parse();
    auto parsed = std::chrono::steady_clock::now();
    value.reset();
    auto freed = std::chrono::steady_clock::now();
    parse_samples.push_back(std::chrono::duration<double, std::nano>(parsed - start).count());
    free_samples.push_back(std::chrono::duration<double, std::nano>(freed - parsed).count());
  }
  return {Median(std::move(parse_samples)), Median(std::move(free_samples))};
}

// The columns of a submissions document that the filing index needs.
struct Recent {
  std::vector<std::string> accession_number, filing_date, report_date, form, primary_document;
};

struct Filings {
  Recent recent;
};

struct Submission {
  std::string cik, name, sic;
  std::vector<std::string> tickers;
  Filings filings;
};

bool read(json::PullReader& in, json::Event first, Recent& out) {
  static constexpr json::Field kFields[] = {
      {"accessionNumber"}, {"filingDate"}, {"reportDate"}, {"form"}, {"primaryDocument"}};
  std::vector<std::string>* columns[] = {&out.accession_number, &out.filing_date, &out.report_date,
                                         &out.form, &out.primary_document};
  return json::read_record(in, first, {"RawRecent", kFields}, [&](size_t field, json::Event e) {
    return json::read(in, e, *columns[field]);
  });
}

bool read(json::PullReader& in, json::Event first, Filings& out) {
  static constexpr json::Field kFields[] = {{"recent"}};
  return json::read_record(in, first, {"RawFilings", kFields},
                           [&](size_t, json::Event e) { return read(in, e, out.recent); });
}

bool read(json::PullReader& in, json::Event first, Submission& out) {
  static constexpr json::Field kFields[] = {{"cik"}, {"name"}, {"sic"}, {"tickers"}, {"filings"}};
  return json::read_record(in, first, {"RawSubmission", kFields}, [&](size_t field, json::Event e) {
    switch (field) {
      case 0:
        return json::read(in, e, out.cik);
      case 1:
        return json::read(in, e, out.name);
      case 2:
        return json::read(in, e, out.sic);
      case 3:
        return json::read(in, e, out.tickers);
      default:
        return read(in, e, out.filings);
    }
  });
}

// Reads every event, touching every decoded text and number; returns a
// digest so that nothing is optimised away.
size_t PullEvents(const std::string& text) {
  json::PullReader in(text);
  size_t digest = 0;
  for (json::Event e = in.next(); e != json::Event::kEnd; e = in.next()) {
    switch (e) {
      case json::Event::kError:
        std::fprintf(stderr, "%s\n", json::to_string(in.error()).c_str());
        std::exit(1);
      case json::Event::kName:
        digest += in.name().size();
        break;
      case json::Event::kString:
        digest += in.string().size();
        break;
      case json::Event::kInt64:
        digest += static_cast<size_t>(in.int64_value());
        break;
      default:
        ++digest;
    }
  }
  return digest;
}

void PrintTiming(const char* document, const char* parser, size_t bytes, const Timing& timing) {
  std::printf("%s %s %zu %.0f %.0f\n", document, parser, bytes, timing.parse_ns, timing.free_ns);
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 50;
  const char* documents[] = {"company_tickers.json", "submissions-CIK0001318605.json"};
  for (const char* name : documents) {
    std::string text = ReadFile(std::string(PLOXEN_BENCH_FIXTURES) + "/sec/" + name);
    Timing ours = Measure(rounds, [&] {
      auto value = json::parse(text);
      if (!value) {
        std::fprintf(stderr, "%s: %s\n", name, json::to_string(value.error()).c_str());
        std::exit(1);
      }
      return std::move(*value);
    });
    Timing reference = Measure(rounds, [&] { return nlohmann::json::parse(text); });
    std::printf("%s json::parse %zu %.0f %.0f\n", name, text.size(), ours.parse_ns, ours.free_ns);
    std::printf("%s nlohmann %zu %.0f %.0f\n", name, text.size(), reference.parse_ns,
                reference.free_ns);
    std::printf("%s ratio nlohmann/ours %.2f\n", name, reference.parse_ns / ours.parse_ns);
  }
  const char* submissions = "submissions-CIK0001318605.json";
  std::string text = ReadFile(std::string(PLOXEN_BENCH_FIXTURES) + "/sec/" + submissions);
  size_t digest = 0;
  Timing events = Measure(rounds, [&] {
    digest += PullEvents(text);
    return nlohmann::json();
  });
  PrintTiming(submissions, "json::PullReader", text.size(), events);
  std::optional<Submission> record;
  Timing typed = Measure(rounds, [&] {
    json::PullReader in(text);
    record.emplace();
    if (!json::read_document(in, *record)) {
      std::fprintf(stderr, "%s\n", json::to_string(in.error()).c_str());
      std::exit(1);
    }
    return nlohmann::json();
  });
  PrintTiming(submissions, "json::read_record", text.size(), typed);
  if (digest == 0 || record->filings.recent.form.size() != 1001) return 1;
  return 0;
}
