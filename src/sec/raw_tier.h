#ifndef PLOXEN_SEC_RAW_TIER_H_
#define PLOXEN_SEC_RAW_TIER_H_

#include <cstdint>
#include <filesystem>

#include "sec/client.h"
#include "sec/error.h"

namespace sec {

// What one pass over the quarterly master indexes did.
struct MasterIdxCounts {
  uint64_t downloaded = 0;  // master files written by this call
  uint64_t cached = 0;      // quarters kept as they were, or answered with 404
};

// Brings raw/index/master.<year>_QTR<quarter>.idx up to date for every quarter
// of the years first_year..last_year (1993 starts at its third quarter), from
// the client's SEC web site root. The current quarter is
// fetched on every call; any other quarter once, and once more when its file
// was written before the quarter was over (counting two days' grace for the
// SEC to finish the index of its last day), after which it is final. A 404
// counts as cached; any other error ends the pass (files written stay).
SecResult<MasterIdxCounts> fetch_master_indexes(const SecClient& client,
                                                const std::filesystem::path& workdir,
                                                uint16_t first_year, uint16_t last_year,
                                                uint16_t current_year, uint8_t current_quarter);

// Downloads the bulk submissions archive to raw/submissions/submissions.zip
// unless `force_refetch` is off and the file there is younger than
// `staleness_hours` (a modification time in the future counts as stale).
// The body streams to a temporary file beside the target, which a rename puts
// in place; a transfer fails when no byte arrives for two minutes. Returns
// whether it downloaded.
SecResult<bool> fetch_submissions_bulk(const SecClient& client,
                                       const std::filesystem::path& workdir,
                                       uint64_t staleness_hours, bool force_refetch);

// Downloads the ticker list to raw/company_tickers.json; without
// `force_refetch` a list on disk is kept. Returns whether it downloaded.
SecResult<bool> fetch_company_tickers(const SecClient& client,
                                      const std::filesystem::path& workdir, bool force_refetch);

// What fetch_raw_tier did, in the order the caller reports it.
struct RawTierReport {
  uint64_t master_idx_downloaded = 0;
  uint64_t master_idx_cached = 0;
  bool submissions_downloaded = false;
  bool company_tickers_downloaded = false;
};

// The request of a whole raw-tier pass.
struct RawTierRequest {
  uint16_t years = 0;  // master-index window in years, ending at current_year; 0: none
  uint16_t current_year = 0;
  uint8_t current_quarter = 0;
  bool force_refetch = false;  // for the archive and the ticker list only
  uint64_t staleness_hours = 24;
};

// The first year of a window of `years` years ending at `current_year`, never
// before 1993. `years` must be at least 1.
uint16_t window_first_year(uint16_t years, uint16_t current_year);

// Runs the master indexes (skipped when `years` is 0), then the archive, then
// the ticker list; the first error ends the pass. The pass holds the lock
// file raw/.fetch.lock (util::RunLock) from before its first request to its
// return: while another pass holds it, this one fails at once with Busy
// ("workdir busy: another fetch_raw run holds {workdir}") and changes
// nothing. Once it has the lock it removes the temporary files that a killed
// pass left of its own targets: of the master indexes in raw/index/, of
// submissions.zip in raw/submissions/ and of company_tickers.json in raw/;
// no other file. Io when the SEC folders cannot be made or the lock file
// cannot be opened.
SecResult<RawTierReport> fetch_raw_tier(const SecClient& client,
                                        const std::filesystem::path& workdir,
                                        const RawTierRequest& request);

}  // namespace sec

#endif  // PLOXEN_SEC_RAW_TIER_H_
