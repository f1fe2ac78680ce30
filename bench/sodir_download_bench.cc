// The Sodir layer download against a loopback FactMaps stand-in, and the
// GeoJSON-to-WKT conversion, for bench/sodir_download.py, which runs the
// Python baselines beside them and prints the ratios.
//
//   sodir_download_bench serve FEATURES        serves the generated layer as
//       the dataset "discovery" (pages of 1000) and prints its port; runs
//       until its standard input closes
//   sodir_download_bench download ROOT OUT.csv  download_layer("discovery")
//       from the REST root ROOT; prints "rows seconds peak_rss_kib"
//   sodir_download_bench geometries COUNT FILE  writes COUNT generated
//       geometries as one JSON array
//   sodir_download_bench wkt FILE ROUNDS        times geojson_to_wkt over the
//       geometries of FILE; prints "count best_seconds wkt_bytes"
//
// The layer: FEATURES features, 15 properties each (two epoch-millisecond date
// columns, texts, a text with a comma, integers, fractions, nulls) and a
// polygon geometry of 20 to 200 vertices (every tenth with a hole).
#include <httplib.h>
#include <unistd.h>

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "http/dataset_client.h"
#include "json/reader.h"
#include "sodir/cache/catalogue.h"
#include "sodir/cache/client.h"
#include "sodir/cache/geojson_wkt.h"
#include "sodir/orchestrator/layer_download.h"
#include "timing.h"

namespace {

using bench::Clock;
using bench::seconds_since;

// A small deterministic generator (64-bit LCG).
class Random {
 public:
  explicit Random(uint64_t seed) : state_(seed) {}
  uint64_t next() {
    state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
    return state_ >> 11;
  }
  double uniform(double lo, double hi) { return lo + (hi - lo) * (next() / 9007199254740992.0); }
  int range(int lo, int hi) { return lo + static_cast<int>(next() % (hi - lo + 1)); }

 private:
  uint64_t state_;
};

void AppendRing(Random& random, double cx, double cy, double radius, int vertices,
                std::string& out) {
  out += '[';
  std::string first;
  for (int i = 0; i < vertices; ++i) {
    double angle = 6.283185307179586 * i / vertices;
    double r = radius * random.uniform(0.7, 1.0);
    std::string position = fmt::format("[{},{}]", cx + r * std::cos(angle), cy + r * std::sin(angle));
    if (i == 0) first = position;
    out += position;
    out += ',';
  }
  out += first;  // closed
  out += ']';
}

std::string Geometry(Random& random, int index) {
  std::string out = R"({"type":"Polygon","coordinates":[)";
  double cx = random.uniform(2, 30), cy = random.uniform(56, 72);
  AppendRing(random, cx, cy, 0.2, random.range(20, 200) - 1, out);
  if (index % 10 == 0) {
    out += ',';
    AppendRing(random, cx, cy, 0.05, 19, out);
  }
  out += "]}";
  return out;
}

std::string Feature(Random& random, int index) {
  int64_t from = 946684800000 + static_cast<int64_t>(random.next() % 800000000) * 1000;
  std::string updated = index % 7 == 0 ? "null" : std::to_string(from + 86400000LL * 30);
  return fmt::format(
      R"({{"type":"Feature","id":{0},"geometry":{1},"properties":{{"OBJECTID":{0},)"
      R"("dscNpdidDiscovery":{2},"dscName":"DISCOVERY {0}","dscCurrentActivityStatus":"{3}",)"
      R"("dscHcType":"{4}","dscDateValidFrom":{5},"dscDateUpdated":{6},)"
      R"("fldName":"FIELD {7}","nmaName":"{8}","dscOwnerKind":"PRODUCTION LICENCE",)"
      R"("dscOwnerName":"{9}","dscDiscoveryYear":{10},"dscFactPageUrl":"https://factpages.sodir.no/discovery/{2}",)"
      R"("SHAPE.STArea__":{11},"SHAPE.STLength__":{12}}}}})",
      index, Geometry(random, index), 43000 + index * 7,
      index % 3 == 0 ? "Producing" : "Approved for production", index % 2 ? "OIL" : "GAS/CONDENSATE",
      from, updated, index % 500, index % 4 ? "NORTH SEA" : "NORWEGIAN SEA",
      index % 5 ? fmt::format("{}", index % 1000) : fmt::format("{}, {} B", index % 1000, index % 1000),
      1970 + index % 55, random.uniform(0.001, 0.5), random.uniform(0.1, 5.0));
}

int Serve(int features) {
  Random random(42);
  std::vector<std::string> pages;
  for (int start = 0; start <= features; start += 1000) {
    std::string page = R"({"type":"FeatureCollection","features":[)";
    for (int i = start; i < std::min(features, start + 1000); ++i) {
      if (i > start) page += ',';
      page += Feature(random, i);
    }
    page += "]}";
    pages.push_back(std::move(page));
  }
  auto address = sodir::cache::dataset_url("discovery", "");
  std::string query_path = fmt::format("{}/{}/query", address->base_url, address->layer_id);
  httplib::Server server;
  server.Get(query_path, [&](const httplib::Request& req, httplib::Response& res) {
    size_t page = std::stoull(req.get_param_value("resultOffset")) / 1000;
    res.set_content(page < pages.size() ? pages[page] : R"({"features":[]})",
                    "application/geo+json");
  });
  int port = server.bind_to_any_port("127.0.0.1");
  std::printf("%d\n", port);
  std::fflush(stdout);
  std::thread thread([&] { server.listen_after_bind(); });
  std::string line;
  while (std::getline(std::cin, line)) {
  }
  server.stop();
  thread.join();
  return 0;
}

int Download(const std::string& root, const std::string& out) {
  http::DatasetClientConfig config;
  config.user_agent = "ploxen-datasets-sodir/1";
  config.timeout = std::chrono::seconds(120);
  sodir::cache::SodirClient client{3, http::DatasetClient(config), root};
  auto start = Clock::now();
  auto rows = sodir::orchestrator::download_layer(client, "discovery", out);
  double secs = seconds_since(start);
  if (!rows) {
    std::fprintf(stderr, "%s\n", sodir::message(rows.error()).c_str());
    return 1;
  }
  std::printf("%llu %.3f %ld\n", static_cast<unsigned long long>(*rows), secs, bench::peak_rss_kib());
  return 0;
}

int WriteGeometries(int count, const std::string& path) {
  Random random(7);
  std::ofstream out(path);
  out << '[';
  for (int i = 0; i < count; ++i) out << (i ? "," : "") << Geometry(random, i);
  out << "]\n";
  return out ? 0 : 1;
}

int TimeWkt(const std::string& path, int rounds) {
  std::ifstream in(path);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto geometries = json::parse(text);
  if (!geometries) return 1;
  double best = 1e300;
  size_t bytes = 0;
  for (int round = 0; round < rounds; ++round) {
    bytes = 0;
    auto start = Clock::now();
    for (const auto& geometry : *geometries) {
      bytes += sodir::cache::geojson_to_wkt(geometry)->size();
    }
    best = std::min(best, seconds_since(start));
  }
  std::printf("%zu %.4f %zu\n", geometries->size(), best, bytes);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 2 && args[0] == "serve") return Serve(std::stoi(args[1]));
  if (args.size() == 3 && args[0] == "download") return Download(args[1], args[2]);
  if (args.size() == 3 && args[0] == "geometries") {
    return WriteGeometries(std::stoi(args[1]), args[2]);
  }
  if (args.size() == 3 && args[0] == "wkt") return TimeWkt(args[1], std::stoi(args[2]));
  std::fprintf(stderr, "usage: see the top of bench/sodir_download_bench.cc\n");
  return 2;
}
