/*
 * Refreshes the Sodir datasets. plan_jobs sorts and de-duplicates the requested names, files those
 * that need no request (cached, user-supplied, unfetchable) in the report, and turns the rest into
 * jobs, largest stored row count first. Worker threads take jobs through a shared atomic cursor,
 * run a count check or a download, and send each outcome over a channel. The calling thread alone
 * receives, records each outcome in the index and saves the index after each. A failed record or
 * save stops and joins the workers and returns the error; a failed job only goes into the report.
 */
#include "sodir/orchestrator/download_phase.h"

#include <fmt/format.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <limits>
#include <stdexcept>
#include <system_error>

#include "sodir/cache/catalogue.h"
#include "sodir/orchestrator/layer_download.h"
#include "text/utf8.h"
#include "util/read_file.h"
#include "util/scoped_threads.h"
#include "workdir/timestamp.h"

namespace sodir::orchestrator {
namespace {

// CSV files of this size or less hold no data worth keeping.
constexpr uintmax_t kSmallestUsableCsv = 4;

std::string now_text() { return workdir::format_rfc3339(workdir::now_utc()); }

// The size of the regular file at `path` (links followed); none when it is
// missing, not a regular file or its metadata cannot be read.
std::optional<uintmax_t> regular_file_size(const std::filesystem::path& path) {
  struct stat info {};
  // stat follows symbolic links, so a link to a regular file counts with that file's size.
  if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  return static_cast<uintmax_t>(info.st_size);
}

bool reaches(double age_days, int64_t cooldown_days) {
  // An age equal to the cooldown counts as reached, and the infinite age of an unreadable stamp
  // reaches any cooldown.
  return age_days >= static_cast<double>(cooldown_days);
}

// A name that cannot stand for one file under csv/.
bool is_unsafe_name(std::string_view name) {
  // The view is built with length 3 so that the NUL byte is among the characters searched; the
  // bare literal would end at it.
  return name.find_first_of(std::string_view("/\\\0", 3)) != std::string_view::npos;
}

// The outcome of one job.
SodirResult<FetchOutcome> run_job(const DownloadJob& job, const workdir::Workdir& workdir,
                                  const cache::SodirClient& client) {
  // A count check skips the download only when the stored count equals the current one; a job
  // without a stored count never matches and downloads.
  if (job.decision == DatasetDecision::CountCheck) {
    auto count = fetch_row_count(client, job.name);
    if (!count) return std::unexpected(std::move(count.error()));
    if (job.stored_row_count == *count) return FetchOutcome{FetchOutcome::Kind::Unchanged};
  }
  auto start = std::chrono::steady_clock::now();
  auto rows = download_layer(client, job.name, workdir.csv_path(job.name));
  if (!rows) return std::unexpected(std::move(rows.error()));
  double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return FetchOutcome{FetchOutcome::Kind::Fetched, *rows, std::max(secs, 0.0)};
}

// The phase's work before any thread: the report lists of names settled
// without a request, and the jobs.
struct Plan {
  RefreshReport report;
  std::vector<DownloadJob> jobs;
};

Plan plan_jobs(const workdir::Workdir& workdir, std::span<const std::string> names,
               cache::SodirIndex& index, bool full_check_due, int64_t dataset_cooldown_days) {
  // Sorting and de-duplicating a copy means each name is handled once and in name order.
  std::vector<std::string> sorted(names.begin(), names.end());
  std::sort(sorted.begin(), sorted.end());
  sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());

  Plan plan;
  for (std::string& name : sorted) {
    if (cache::is_catalogue_dataset(name)) {
      auto entry = index.datasets.find(name);
      const cache::DatasetEntry* stored = entry == index.datasets.end() ? nullptr : &entry->second;
      DatasetDecision decision =
          decide_dataset(stored, workdir.csv_path(name), full_check_due, dataset_cooldown_days);
      if (decision == DatasetDecision::Cached) {
        plan.report.cached.push_back(std::move(name));
      } else {
        std::optional<uint64_t> rows;
        if (stored != nullptr) rows = stored->row_count;
        plan.jobs.push_back({std::move(name), decision, rows});
      }
      continue;
    }
    std::filesystem::path csv_path;
    // An unsafe name keeps an empty path and so counts as unfetchable without touching the file
    // system.
    if (!is_unsafe_name(name)) csv_path = workdir.csv_path(name);
    if (csv_path.empty() || !regular_file_size(csv_path)) {
      plan.report.unfetchable.push_back(std::move(name));
      continue;
    }
    // An existing entry for a user-supplied name is kept as it is, so its rows are counted only on
    // first sight.
    if (!index.datasets.contains(name)) {
      index.datasets.emplace(
          name, cache::DatasetEntry::user_supplied(name, count_csv_rows(csv_path), now_text()));
    }
    plan.report.user_supplied.push_back(std::move(name));
  }
  // Largest stored row count first; a job without one counts as 0, and equal counts keep name
  // order. Counts 500, none and 20 run as 500, 20, none.
  std::stable_sort(plan.jobs.begin(), plan.jobs.end(),
                   [](const DownloadJob& a, const DownloadJob& b) {
                     return a.stored_row_count.value_or(0) > b.stored_row_count.value_or(0);
                   });
  return plan;
}

// Records one worker message in the index and the report.
SodirResult<void> record(WorkerMessage message, const cache::SodirClient& client,
                         cache::SodirIndex& index, RefreshReport& report) {
  if (!message.outcome) {
    // A failed job becomes a report entry and does not stop the phase.
    report.errors.emplace_back(std::move(message.name), sodir::message(message.outcome.error()));
    return {};
  }
  const FetchOutcome& outcome = *message.outcome;
  if (outcome.kind == FetchOutcome::Kind::Unchanged) {
    auto entry = index.datasets.find(message.name);
    // Only the count-check stamp moves; the fetch stamp stays, so the dataset cooldown still runs
    // from the last download.
    if (entry != index.datasets.end()) entry->second.count_checked_at_iso = now_text();
    report.unchanged.push_back(std::move(message.name));
    return {};
  }
  auto address = cache::dataset_url(message.name, client.rest_root);
  if (!address) return std::unexpected(std::move(address.error()));
  auto kind = cache::dataset_kind(message.name);
  if (!kind) return std::unexpected(std::move(kind.error()));
  // insert_or_assign replaces any entry stored for the name.
  index.datasets.insert_or_assign(
      message.name,
      cache::DatasetEntry::fetched(cache::kind_name(*kind), address->layer_id,
                                   std::move(address->base_url), message.name, outcome.rows,
                                   outcome.secs, now_text()));
  report.fetched.push_back(std::move(message.name));
  return {};
}

// Stops the workers after their current job and makes their sends fail.
void stop_workers(WorkerShared& shared) {
  shared.stop = true;
  // Closing the receiver makes pending and later sends fail, which makes download_worker return.
  shared.channel.close_receiver();
}

}  // namespace

double days_since(std::string_view stamp) {
  auto then = workdir::parse_rfc3339(stamp);
  // A stamp that cannot be parsed counts as infinitely old, so it reaches every cooldown.
  if (!then) return std::numeric_limits<double>::infinity();
  // Whole seconds, then days: 129600000 ms gives 129600 s, which is 1.5 days.
  int64_t seconds = workdir::milliseconds_between(*then, workdir::now_utc()) / 1000;
  return static_cast<double>(seconds) / 86400.0;
}

DatasetDecision decide_dataset(const cache::DatasetEntry* entry,
                               const std::filesystem::path& csv_path, bool full_check_due,
                               int64_t dataset_cooldown_days) {
  if (entry == nullptr) return DatasetDecision::Fetch;
  std::optional<uintmax_t> size = regular_file_size(csv_path);
  // A missing file, or one of 4 bytes or fewer, forces a fetch whatever the cooldown.
  if (!size || *size <= kSmallestUsableCsv) return DatasetDecision::Fetch;
  if (reaches(days_since(entry->fetched_at_iso), dataset_cooldown_days)) {
    return DatasetDecision::Fetch;
  }
  return full_check_due ? DatasetDecision::CountCheck : DatasetDecision::Cached;
}

uint64_t count_csv_rows(const std::filesystem::path& path) {
  std::optional<std::string> text = util::read_file(path);
  // An unreadable file or one that is not valid UTF-8 counts as zero rows.
  if (!text || !text::is_valid_utf8(*text)) return 0;
  uint64_t lines = std::count(text->begin(), text->end(), '\n');
  if (!text->empty() && text->back() != '\n') ++lines;
  // Lines are counted with a last line that has no newline, less one header line: "a\n1\n2" has 3
  // lines, so 2 rows; an empty text gives 0.
  return lines == 0 ? 0 : lines - 1;
}

void download_worker(WorkerShared& shared, const cache::SodirClient& client) {
  while (!shared.stop) {
    // fetch_add hands each index to exactly one worker; stop is read only between jobs, so a
    // running job always finishes.
    size_t index = shared.cursor.fetch_add(1);
    if (index >= shared.jobs.size()) return;
    const DownloadJob& job = shared.jobs[index];
    // A failed send means the receiver is closed, and the worker returns.
    if (!shared.channel.send({job.name, run_job(job, shared.workdir, client)})) return;
  }
}

SodirResult<RefreshReport> download_phase(const workdir::Workdir& workdir,
                                          const cache::SodirClient& client,
                                          std::span<const std::string> names,
                                          cache::SodirIndex& index, int64_t index_cooldown_days,
                                          int64_t dataset_cooldown_days, size_t concurrency) {
  // A missing stamp of the last full check makes the check due.
  bool full_check_due = !index.last_full_check_iso ||
                        reaches(days_since(*index.last_full_check_iso), index_cooldown_days);
  Plan plan = plan_jobs(workdir, names, index, full_check_due, dataset_cooldown_days);
  RefreshReport& report = plan.report;

  if (!plan.jobs.empty()) {
    util::Channel<WorkerMessage> channel;
    WorkerShared shared{workdir, plan.jobs, {}, {}, channel};
    util::ScopedThreads workers;
    // Declared after `workers` so that, whatever ends this block, the workers
    // are told to stop before they are joined.
    struct StopOnExit {
      WorkerShared& shared;
      ~StopOnExit() { stop_workers(shared); }
    } stop_on_exit{shared};
    // At least one worker and never more workers than jobs.
    size_t count = std::min(std::max<size_t>(concurrency, 1), plan.jobs.size());
    // This extra sender keeps the channel open while workers start, so a receive cannot end early
    // when the first workers finish before the last is started.
    channel.add_sender();  // this thread's own, while the workers start
    try {
      for (size_t i = 0; i < count; ++i) {
        // Each worker's sender is added before its thread starts; the Done guard releases it when
        // the worker returns, and the catch releases it when starting throws.
        channel.add_sender();
        try {
          // The init-capture gives each worker its own copy of client.
          workers.start([&shared, &channel, worker_client = client] {
            struct Done {
              util::Channel<WorkerMessage>& channel;
              ~Done() { channel.sender_done(); }
            } done{channel};
            download_worker(shared, worker_client);
          });
        } catch (...) {
          channel.sender_done();
          throw;
        }
      }
    } catch (const std::exception& error) {
      // A failed start stops and joins the workers already running before the error is raised
      // again as a runtime_error.
      stop_workers(shared);
      workers.join();
      throw std::runtime_error(util::panic_text(error.what()));
    }
    // Releasing this thread's sender lets the receive loop end once every worker has released its
    // own.
    channel.sender_done();

    while (std::optional<WorkerMessage> message = channel.receive()) {
      auto recorded = record(std::move(*message), client, index, report);
      // The index is saved only after a successful record, once per message, so the saved index
      // holds each outcome as it arrives.
      auto saved = recorded ? cache::SodirIndex::save(workdir.root, index) : SodirResult<void>();
      if (!recorded || !saved) {
        stop_workers(shared);
        workers.join();
        // The error comes from whichever step failed, the record or the save.
        return std::unexpected(std::move(recorded ? saved.error() : recorded.error()));
      }
    }
    workers.join();
  }
  // The full-check stamp is set only when the phase gets here, after every message was recorded
  // and saved or when there were no jobs.
  if (full_check_due) index.last_full_check_iso = now_text();
  return std::move(plan.report);
}

}  // namespace sodir::orchestrator
