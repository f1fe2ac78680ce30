#ifndef PLOXEN_SEC_EXTRACT_DRIVER_H_
#define PLOXEN_SEC_EXTRACT_DRIVER_H_

#include <filesystem>
#include <string>
#include <string_view>

#include "sec/error.h"
#include "sec/extract/filter.h"
#include "sec/extract/telemetry.h"

namespace sec::extract {

// The current UTC time as RFC 3339 with whole seconds and "Z", e.g.
// "2024-05-01T12:34:56Z".
std::string utc_now_rfc3339();

// Runs the extraction over the documents fetched into `workdir` and writes
// the tables under processed/: the company rows, filing_index.csv and
// sic.csv first, then every form step in a fixed order, all on the calling
// thread (the steps parse on the process-wide worker pool, whose threads have
// ended when this returns). Every output file is written beside its target
// and renamed into place only when the whole run has succeeded, holding.csv
// last; a failed run leaves processed/ as it was. Without `force`, a workdir
// whose processed/holding.csv is a regular file is left alone and every count
// is 0, without taking the lock. Any other run holds the lock file
// processed/.extract.lock (util::RunLock) from before its first write to its
// return: while another run holds it, this one fails at once with Busy and
// changes nothing; once it has the lock it first removes the temporary files
// that a killed run left of its outputs under processed/ (the tables,
// filing_index.csv and sic.csv; no other file). `extracted_at` is the stamp of
// every provenance cell. The first error of any step ends the run.
SecResult<RunTelemetry> run_all(const std::filesystem::path& workdir, const ExtractFilter& filter,
                                bool force, std::string_view extracted_at);

// run_all stamped with utc_now_rfc3339().
SecResult<RunTelemetry> run_all_now(const std::filesystem::path& workdir,
                                    const ExtractFilter& filter, bool force);

}  // namespace sec::extract

#endif  // PLOXEN_SEC_EXTRACT_DRIVER_H_
