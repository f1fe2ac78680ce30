#ifndef PLOXEN_SODIR_ORCHESTRATOR_DOWNLOAD_PHASE_H_
#define PLOXEN_SODIR_ORCHESTRATOR_DOWNLOAD_PHASE_H_

// Brings the Sodir CSV cache up to date for a list of dataset names: each
// catalogue dataset is used as cached, confirmed by a row-count query, or
// downloaded again, by worker threads; names outside the catalogue are
// accepted when the user placed their CSV in the cache. The calling thread
// alone updates the cache index and saves it after every worker result.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "sodir/cache/client.h"
#include "sodir/cache/index.h"
#include "sodir/error.h"
#include "util/channel.h"
#include "workdir/workdir.h"

namespace sodir::orchestrator {

enum class DatasetDecision : uint8_t {
  Cached,      // use the cached CSV; no request
  CountCheck,  // ask for the row count; download only when it differs
  Fetch,       // download
};

// What happened to each requested name; every distinct name is in exactly
// one list. `fetched`, `unchanged` and `errors` are in order of arrival, the
// others in byte order.
struct RefreshReport {
  std::vector<std::string> fetched;
  std::vector<std::string> unchanged;
  std::vector<std::string> user_supplied;
  std::vector<std::string> cached;
  std::vector<std::string> unfetchable;
  std::vector<std::pair<std::string, std::string>> errors;  // (name, error message)

  friend bool operator==(const RefreshReport&, const RefreshReport&) = default;
};

// One dataset for the workers.
struct DownloadJob {
  std::string name;
  DatasetDecision decision = DatasetDecision::Fetch;  // CountCheck or Fetch
  std::optional<uint64_t> stored_row_count;           // of its index entry
};

// A job that succeeded: downloaded (`rows` data rows in `secs` seconds), or
// found unchanged by its row count.
struct FetchOutcome {
  enum class Kind : uint8_t { Fetched, Unchanged };
  Kind kind = Kind::Fetched;
  uint64_t rows = 0;
  double secs = 0;
};

// A worker's report on one job.
struct WorkerMessage {
  std::string name;
  SodirResult<FetchOutcome> outcome;
};

// What the workers share.
struct WorkerShared {
  const workdir::Workdir& workdir;
  std::span<const DownloadJob> jobs;
  std::atomic<size_t> cursor{0};
  std::atomic<bool> stop{false};
  util::Channel<WorkerMessage>& channel;
};

// Runs the download phase for `names` (sorted, duplicates dropped):
// - a catalogue dataset is decided by decide_dataset and, unless cached,
//   becomes a job; jobs run largest stored row count first;
// - any other name is user-supplied when <workdir>/csv/<name>.csv is a
//   regular file (an index entry with its row count is added when it has
//   none), else unfetchable, as is at once a name holding '/', '\' or NUL.
// The workers, min(max(concurrency, 1), jobs) threads sharing copies of
// `client`, report each job; the calling thread records a download or a
// confirmed count in `index` and saves it after every report. When the phase
// completes and a full count check was due, `index.last_full_check_iso` is
// set (in memory only). No job: no thread, no request.
// Errors: a failed index save (the workers are stopped after their current
// job and joined, the report dropped). A dataset's failure is only listed in
// `errors`. Throws std::runtime_error "a scoped thread panicked: {what}",
// after joining every worker, when a worker threw or could not be started.
SodirResult<RefreshReport> download_phase(const workdir::Workdir& workdir,
                                          const cache::SodirClient& client,
                                          std::span<const std::string> names,
                                          cache::SodirIndex& index, int64_t index_cooldown_days,
                                          int64_t dataset_cooldown_days, size_t concurrency);

// Fetch without an entry, when the CSV is not a regular file or is 4 bytes or
// shorter, or when its fetched_at_iso is at least `dataset_cooldown_days` old
// (or does not parse); else CountCheck when a full check is due; else Cached.
DatasetDecision decide_dataset(const cache::DatasetEntry* entry,
                               const std::filesystem::path& csv_path, bool full_check_due,
                               int64_t dataset_cooldown_days);

// The data rows of a CSV counted as lines (LF-separated, a final empty piece
// not counted) minus the header; 0 when it cannot be read, is not UTF-8 or
// has no line.
uint64_t count_csv_rows(const std::filesystem::path& path);

// Whole seconds from the RFC 3339 time `stamp` to now, truncated toward zero,
// in days; +infinity when `stamp` does not parse.
double days_since(std::string_view stamp);

// The loop of one worker: takes jobs from `shared.cursor` until none is left
// or `shared.stop` is set, and sends one message per job; ends when a send
// fails.
void download_worker(WorkerShared& shared, const cache::SodirClient& client);

}  // namespace sodir::orchestrator

#endif  // PLOXEN_SODIR_ORCHESTRATOR_DOWNLOAD_PHASE_H_
