/*
 * Runs a refresh of a workdir's Sodir cache from start to finish. It makes the directories and
 * takes the csv/ run lock. It then splits the stems into datasets, valid-time copies and derived
 * tables, downloads against the loaded cache index, saves the index and preprocesses csv/. The
 * lock result lives in refresh until it returns, so every later step runs while the lock is held.
 * A step that fails returns its error at once, and the steps after it do not run.
 */
#include "sodir/orchestrator/refresh.h"

#include <chrono>

#include "sodir/cache/client.h"
#include "sodir/cache/index.h"
#include "sodir/derived/mod.h"
#include "sodir/enhance/pass.h"
#include "sodir/preprocess/stem_datasets.h"
#include "sodir/preprocess/temporal.h"
#include "sodir/volume/pass.h"
#include "util/fresh_file.h"
#include "util/run_lock.h"

namespace sodir::orchestrator {

namespace {

// The lock file under csv/ that one refresh run holds.
constexpr std::string_view kLockFileName = ".refresh.lock";

// Predicate for the sweep of the workdir root: only the index file's exact name counts, so only
// temporaries of the index are taken there.
bool is_index_file(std::string_view file_name) { return file_name == cache::kIndexFileName; }

// Takes the refresh lock of `workdir`, held until the result is dropped, and
// then removes what a killed refresh left behind: the temporary files of its
// outputs under csv/ and of the index beside it. Busy when another run holds
// the lock, Io "lock {path}: {reason}" when the lock file cannot be opened or
// locked.
SodirResult<util::RunLock> lock_workdir(const workdir::Workdir& workdir) {
  // is_refresh_output tells the lock which files under csv/ belong to a refresh, so that only
  // their leftover temporaries are cleared once the lock is held.
  auto lock = util::lock_directory(workdir.root / "csv", kLockFileName, is_refresh_output);
  if (!lock) {
    // A lock held by another run gives Busy, naming the workdir root. Any other lock failure
    // becomes Io with util::describe's text.
    if (lock.error().held) return std::unexpected(SodirError::Busy(workdir.root.string()));
    return std::unexpected(SodirError::Io(util::describe(lock.error())));
  }
  // This runs only after the lock is taken. A second run that is turned away at Busy never reaches
  // this sweep.
  util::remove_stale_temporaries(workdir.root, is_index_file);
  return std::move(*lock);
}

}  // namespace

http::DatasetClientConfig refresh_client_config() {
  return {.user_agent = "ploxen-datasets-sodir/1",
          .connect_timeout = std::chrono::seconds(15),
          .timeout = std::chrono::seconds(60),
          .max_retries = 3,
          .initial_backoff_ms = 500,
          .rate_per_sec = 5};
}

// Example: "wellbore.csv" gives the stem "wellbore", which is then tested as a catalogue dataset,
// a derived registry name and a valid-time source. A name not ending in ".csv" is never an output.
bool is_refresh_output(std::string_view file_name) {
  if (!file_name.ends_with(".csv")) return false;
  std::string_view name = file_name.substr(0, file_name.size() - 4);
  // These fixed enhancement, volume and rejects names are compared with the whole file name, not
  // with the stem.
  for (std::string_view written : {enhance::kLinkFile, enhance::kCandidateFile,
                                   enhance::kFieldPlayFile, volume::kVolumeFile,
                                   preprocess::kRejectsFile}) {
    if (file_name == written) return true;
  }
  return cache::is_catalogue_dataset(name) || derived::canonical_name(name).has_value() ||
         preprocess::temporal_source(name).has_value();
}

StemPlan plan_stems(std::span<const std::string> stems) {
  StemPlan plan;
  plan.datasets = preprocess::datasets_for_stems(stems);
  for (const std::string& stem : stems) {
    // A stem that is a valid-time source goes to temporal only, even when it is also a derived
    // name. A stem that is neither adds nothing here, though datasets_for_stems may still list
    // datasets for it.
    if (auto table = preprocess::temporal_source(stem)) {
      plan.temporal.push_back(*table);
    } else if (auto name = derived::canonical_name(stem)) {
      plan.derived.push_back(*name);
    }
  }
  return plan;
}

SodirResult<RefreshResult> refresh(const workdir::Workdir& workdir,
                                   std::span<const std::string> stems, int64_t index_cooldown_days,
                                   int64_t dataset_cooldown_days, size_t concurrency,
                                   bool enhance_discovery_play, const RefreshService& service) {
  // The directories are made before locking because the lock file itself lives in csv/.
  if (auto made = workdir.ensure_dirs(); !made) {
    return std::unexpected(SodirError::Io(made.error().message()));
  }
  SodirResult<util::RunLock> lock = lock_workdir(workdir);
  if (!lock) return std::unexpected(std::move(lock.error()));
  StemPlan plan = plan_stems(stems);
  // The retry count comes from the same config that builds the HTTP client, so both use one value.
  cache::SodirClient client{.max_retries = service.client_config.max_retries,
                            .http = http::DatasetClient(service.client_config),
                            .rest_root = service.rest_root};
  SodirResult<cache::SodirIndex> index = cache::SodirIndex::load(workdir.root, service.rest_root);
  if (!index) return std::unexpected(std::move(index.error()));
  SodirResult<RefreshReport> report =
      download_phase(workdir, client, plan.datasets, *index, index_cooldown_days,
                     dataset_cooldown_days, concurrency);
  if (!report) return std::unexpected(std::move(report.error()));
  // The index is saved before preprocessing, so a preprocessing failure still keeps what the
  // download phase recorded in it.
  if (auto saved = cache::SodirIndex::save(workdir.root, *index); !saved) {
    return std::unexpected(std::move(saved.error()));
  }
  // Preprocessing reads csv/ as the download phase left it, with the planned copies and derived
  // tables in stem order.
  SodirResult<preprocess::PreprocessReport> counts = preprocess::preprocess(
      workdir.root / "csv", enhance_discovery_play, plan.temporal, plan.derived);
  if (!counts) return std::unexpected(std::move(counts.error()));
  return RefreshResult{std::move(*report), std::move(*counts)};
}

}  // namespace sodir::orchestrator
