/*
 * Formats an optional byte count for progress lines, using the largest power-of-1024 unit that the
 * count reaches.
 */
#include "wikidata/human_size.h"

#include <fmt/format.h>

namespace wikidata {

std::string human_size(std::optional<uint64_t> bytes) {
  if (!bytes) return "?";
  constexpr uint64_t kMib = uint64_t{1} << 20;
  constexpr uint64_t kGib = uint64_t{1} << 30;
  constexpr uint64_t kTib = uint64_t{1} << 40;
  double n = static_cast<double>(*bytes);
  // Below 1 MiB the unit is KB, so 512 bytes prints "0.5 KB" and 0 prints "0.0 KB".
  if (*bytes < kMib) return fmt::format("{:.1f} KB", n / 1024.0);
  if (*bytes < kGib) return fmt::format("{:.1f} MB", n / kMib);
  if (*bytes < kTib) return fmt::format("{:.2f} GB", n / kGib);
  return fmt::format("{:.2f} TB", n / kTib);
}

}  // namespace wikidata
