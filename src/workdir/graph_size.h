#ifndef PLOXEN_WORKDIR_GRAPH_SIZE_H_
#define PLOXEN_WORKDIR_GRAPH_SIZE_H_

#include <cstdint>
#include <optional>

#include "workdir/storage_mode.h"

namespace workdir {

// The storage mode for a graph of `predicted_gb`: Memory below 4 GB, Mapped
// below 16 GB, Disk otherwise (NaN included).
StorageMode pick_storage_mode(double predicted_gb);

// Estimated resident size in GB of a SEC graph covering `years` of filings
// and `detailed` years of detailed facts, scaled by `cik_count` against the
// 6000 companies of a full run (absent or 0 means full scale, more is capped).
// With `detailed` 0 the three flags have no effect.
double predict_graph_size_gb(uint32_t years, uint32_t detailed, std::optional<uint64_t> cik_count,
                             bool include_subsidiaries, bool include_xbrl_metrics,
                             bool include_8k_events);

}  // namespace workdir

#endif  // PLOXEN_WORKDIR_GRAPH_SIZE_H_
