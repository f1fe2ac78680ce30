#ifndef PLOXEN_SEC_DISPATCH_H_
#define PLOXEN_SEC_DISPATCH_H_

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "sec/buckets.h"
#include "sec/error.h"

namespace sec::dispatch {

// Which filings of the filing index to plan.
struct DispatchFilter {
  std::optional<std::vector<uint64_t>> companies;  // absent or empty: every company
  uint16_t year_lo = 0;                            // first filing year kept
  uint16_t year_hi = 0;                            // last filing year kept, inclusive
};

// One planned filing; the shape of a batch item of the per-filing fetchers.
struct DispatchEntry {
  uint64_t cik = 0;
  std::string accession_number;  // as in the index, dashes included
  std::string primary_document;  // possibly empty

  bool operator==(const DispatchEntry&) const = default;
};

// Planned filings per bucket, each list in the row order of the index. A
// bucket without filings is absent. Callers must not rely on the key order.
using DispatchPlan = std::map<FetchBucket, std::vector<DispatchEntry>>;

// Reads processed/filing_index.csv under `workdir` in one streaming pass and
// groups the rows that pass `filter` and whose form type has a bucket. Rows
// that cannot be read or decoded are dropped; a missing file gives an empty
// plan; a file that cannot be opened or read fails with Io.
SecResult<DispatchPlan> prepare_dispatch_plan(const std::filesystem::path& workdir,
                                              const DispatchFilter& filter);

}  // namespace sec::dispatch

#endif  // PLOXEN_SEC_DISPATCH_H_
