// Times the discovery-play enhancement on a synthetic CSV cache.
// Usage: discovery_play_bench <csv_dir> [rounds]
// Runs enhance_discovery_play `rounds` times (it writes its three outputs into
// csv_dir), then times its costly part alone: for each discovery's designated
// wellbore, the compatible plays projected about the wellbore and their
// distances (collect_candidates). Prints
//   "pass_seconds <median>", "candidates_seconds <median>",
//   "candidate_pairs <count>", followed by the pass counters.
// bench/discovery_play.py makes the cache and runs pandas + shapely beside it.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "sodir/enhance/csv.h"
#include "sodir/enhance/decide.h"
#include "sodir/enhance/pass.h"
#include "sodir/enhance/plays.h"
#include "sodir/geo/wkt.h"
#include "timing.h"

namespace {

using bench::Clock;
using bench::median;
using bench::seconds_since;
using namespace sodir::enhance;

std::vector<CsvRow> read_or_exit(const std::filesystem::path& path) {
  auto rows = read_csv_rows(path);
  if (!rows) {
    std::fprintf(stderr, "%s\n", sodir::message(rows.error()).c_str());
    std::exit(1);
  }
  return std::move(*rows);
}

// The designated wellbores of the discoveries, in discovery file order.
std::vector<WellboreAgePoint> designated_wellbores(const sodir::geo::Context& context,
                                                   const std::filesystem::path& dir) {
  WellboreIndex index;
  for (const CsvRow& row : read_or_exit(dir / "wellbore.csv")) {
    const std::string* id = used_cell(row, "wlbNpdidWellbore");
    const std::string* wkt = used_cell(row, "wkt_geometry");
    if (id == nullptr || wkt == nullptr) continue;
    sodir::geo::Geometry point = sodir::geo::read_wkt(context, *wkt);
    WellboreAgePoint wellbore{*id, {}, 0, 0};
    GEOSGeomGetX_r(context.handle(), point.get(), &wellbore.longitude);
    GEOSGeomGetY_r(context.handle(), point.get(), &wellbore.latitude);
    const char* slots[] = {"wlbAgeWithHc1", "wlbAgeWithHc2", "wlbAgeWithHc3"};
    for (size_t k = 0; k < 3; ++k) {
      if (const std::string* age = used_cell(row, slots[k])) wellbore.ages[k] = *age;
    }
    index.insert_or_assign(*id, std::move(wellbore));
  }
  std::vector<WellboreAgePoint> designated;
  for (const CsvRow& row : read_or_exit(dir / "discovery.csv")) {
    auto id = row_wellbore_id(row);
    if (!id) continue;
    auto found = index.find(*id);
    if (found != index.end()) designated.push_back(found->second);
  }
  return designated;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s <csv_dir> [rounds]\n", argv[0]);
    return 2;
  }
  std::filesystem::path dir = argv[1];
  int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 1;

  std::vector<double> pass_samples;
  EnhanceCounts counts;
  for (int i = 0; i < rounds; ++i) {
    auto start = Clock::now();
    auto result = enhance_discovery_play(dir);
    pass_samples.push_back(seconds_since(start));
    if (!result) {
      std::fprintf(stderr, "%s\n", sodir::message(result.error()).c_str());
      return 1;
    }
    counts = *result;
  }

  sodir::geo::Context context;
  auto plays = load_plays(context, dir / "play.csv");
  if (!plays) {
    std::fprintf(stderr, "%s\n", sodir::message(plays.error()).c_str());
    return 1;
  }
  std::vector<WellboreAgePoint> wellbores = designated_wellbores(context, dir);
  std::vector<double> candidate_samples;
  size_t pairs = 0;
  for (int i = 0; i < rounds; ++i) {
    pairs = 0;
    auto start = Clock::now();
    for (const WellboreAgePoint& wellbore : wellbores) {
      pairs += collect_candidates(context, *plays, wellbore).size();
    }
    candidate_samples.push_back(seconds_since(start));
  }

  std::printf("pass_seconds %.6f\n", median(pass_samples));
  std::printf("candidates_seconds %.6f\n", median(candidate_samples));
  std::printf("candidate_pairs %zu\n", pairs);
  std::printf("counts links=%llu contained=%llu nearest=%llu unmatched=%llu candidates=%llu\n",
              static_cast<unsigned long long>(counts.links),
              static_cast<unsigned long long>(counts.contained),
              static_cast<unsigned long long>(counts.nearest),
              static_cast<unsigned long long>(counts.unmatched),
              static_cast<unsigned long long>(counts.candidates));
  return 0;
}
