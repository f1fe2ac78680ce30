/*
 * Estimates a SEC graph's size in GB from per-year terms scaled by company count, and maps an
 * estimate to a storage mode by two thresholds.
 */
#include "workdir/graph_size.h"

#include <algorithm>

namespace workdir {

namespace {

constexpr double kMemoryLimitGb = 4.0;
constexpr double kMappedLimitGb = 16.0;

constexpr double kFullScaleCompanies = 6000.0;
constexpr double kGbPerYear = 0.1;
constexpr double kGbPerDetailedYear = 0.6;
constexpr double kXbrlGbPerDetailedYear = 4.0;
constexpr double kEightKGbPerDetailedYear = 1.0;
constexpr double kSubsidiaryGbPerDetailedYear = 0.05;

double CompanyScale(std::optional<uint64_t> cik_count) {
  // An absent or zero count means a full run; 3000 companies give 0.5, and 12000 are capped at
  // 1.0.
  if (!cik_count || *cik_count == 0) return 1.0;
  return std::min(static_cast<double>(*cik_count) / kFullScaleCompanies, 1.0);
}

}  // namespace

StorageMode pick_storage_mode(double predicted_gb) {
  // Comparisons are strict, so exactly 4.0 GB is Mapped and exactly 16.0 GB is Disk; NaN fails
  // both tests and falls to Disk.
  if (predicted_gb < kMemoryLimitGb) return StorageMode::Memory;
  if (predicted_gb < kMappedLimitGb) return StorageMode::Mapped;
  return StorageMode::Disk;
}

// The terms are added in a fixed order and grouped as written: callers compare
// estimates exactly, so the floating-point rounding is part of the result.
double predict_graph_size_gb(uint32_t years, uint32_t detailed, std::optional<uint64_t> cik_count,
                             bool include_subsidiaries, bool include_xbrl_metrics,
                             bool include_8k_events) {
  const double s = CompanyScale(cik_count);
  double estimate = (static_cast<double>(years) * kGbPerYear) * s;
  if (detailed == 0) return estimate;
  const double d = static_cast<double>(detailed);
  // Example: 10 years, 2 detailed years, full scale, XBRL only gives about 1.0 + 1.2 + 8.0 = 10.2
  // GB, which is Mapped.
  estimate += (kGbPerDetailedYear * d) * s;
  if (include_xbrl_metrics) estimate += (kXbrlGbPerDetailedYear * d) * s;
  if (include_8k_events) estimate += s * (kEightKGbPerDetailedYear * d);
  if (include_subsidiaries) estimate += (d * kSubsidiaryGbPerDetailedYear) * s;
  return estimate;
}

}  // namespace workdir
