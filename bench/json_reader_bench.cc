// Times json::parse against nlohmann::json::parse on the real SEC documents.
// Usage: json_reader_bench [rounds]
// Prints one line per document and parser:
//   "<document> <parser> <bytes> <median ns to parse> <median ns to free the tree>",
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
  return 0;
}
