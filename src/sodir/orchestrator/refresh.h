#ifndef PLOXEN_SODIR_ORCHESTRATOR_REFRESH_H_
#define PLOXEN_SODIR_ORCHESTRATOR_REFRESH_H_

// The Sodir refresh: brings the CSV cache of a workdir up to date for the
// stems a blueprint names, then runs the preprocessing over it.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "http/dataset_client.h"
#include "sodir/cache/catalogue.h"
#include "sodir/error.h"
#include "sodir/orchestrator/download_phase.h"
#include "sodir/preprocess/driver.h"
#include "workdir/workdir.h"

namespace sodir::orchestrator {

// The client of a refresh: "ploxen-datasets-sodir/1", 15 s to connect, 60 s
// per request, 3 retries from 500 ms, 5 requests per second.
http::DatasetClientConfig refresh_client_config();

// Where a refresh sends its requests and how; the production service by
// default.
struct RefreshService {
  std::string rest_root = std::string(cache::kFactmapsRestRoot);
  http::DatasetClientConfig client_config = refresh_client_config();
};

// What a refresh did: the download phase's lists and the preprocessing counts.
struct RefreshResult {
  RefreshReport report;
  preprocess::PreprocessReport preprocess;
};

// What the stems of a blueprint ask for: the datasets to bring into the cache
// (ascending by bytes, each once), the source tables of the valid-time copies
// and the registry names of the derived tables (both in stem order, repeats
// kept).
struct StemPlan {
  std::vector<std::string> datasets;
  std::vector<std::string_view> temporal;
  std::vector<std::string_view> derived;
};

// Sorts `stems` into a StemPlan. The texts of `temporal` and `derived` are
// static.
StemPlan plan_stems(std::span<const std::string> stems);

// Whether `file_name` is a file that a refresh may write in csv/: "<name>.csv"
// for a catalogue dataset, a derived table of the registry, a valid-time copy,
// the copies' rejects file, an enhancement output or the volume file.
bool is_refresh_output(std::string_view file_name);

// Creates csv/ and graph/ under the workdir, takes the refresh lock, plans
// the stems, loads the cache index, runs the download phase with
// `concurrency` workers (0 counts as 1), saves the index and preprocesses
// csv/ with `enhance_discovery_play` and the planned copies and derived
// tables. The lock is the lock file csv/.refresh.lock (util::RunLock), held
// to the return: while another run holds it the refresh fails at once with
// Busy and changes nothing; once it has the lock it first removes the
// temporary files that a killed run left of its outputs in csv/
// (is_refresh_output) and of the index beside it; no other file. A
// dataset that fails to download is listed in the report's errors; any other
// failure ends the refresh with its error (Io when the directories cannot be
// made or the lock file cannot be opened) and the later steps do not run.
// Runs on the calling thread, starting and joining its own workers.
SodirResult<RefreshResult> refresh(const workdir::Workdir& workdir,
                                   std::span<const std::string> stems, int64_t index_cooldown_days,
                                   int64_t dataset_cooldown_days, size_t concurrency,
                                   bool enhance_discovery_play, const RefreshService& service = {});

}  // namespace sodir::orchestrator

#endif  // PLOXEN_SODIR_ORCHESTRATOR_REFRESH_H_
