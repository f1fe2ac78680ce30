#include "wikidata/dump.h"

#include <fmt/format.h>

#include <system_error>

#include "util/run_lock.h"
#include "util/stderr.h"
#include "wikidata/client.h"

namespace wikidata {

namespace {

namespace fs = std::filesystem;

constexpr double kSecondsPerDay = 86'400.0;

// Days from `modified` to now, counted in whole seconds.
double age_in_days(workdir::UtcInstant modified) {
  int64_t seconds = workdir::milliseconds_between(modified, workdir::now_utc()) / 1000;
  return static_cast<double>(seconds) / kSecondsPerDay;
}

void say(bool verbose, std::string_view line) {
  if (verbose) util::write_stderr(fmt::format("  {}\n", line));
}

// The lock file in the workdir that one dump download holds.
constexpr std::string_view kLockFileName = ".dump.lock";

// Takes the dump lock of `workdir`, held until the result is dropped: Busy
// when another call holds it, Io "lock {path}: {reason}" when the lock file
// cannot be opened or locked.
WikidataResult<util::RunLock> lock_workdir(const fs::path& workdir) {
  auto lock = util::RunLock::try_acquire(workdir / kLockFileName);
  if (lock) return std::move(*lock);
  if (lock.error().held) return std::unexpected(WikidataError::Busy(workdir.string()));
  return std::unexpected(WikidataError::Io(util::describe(lock.error())));
}

void remove_ignoring_errors(const fs::path& path) {
  std::error_code ignored;
  fs::remove(path, ignored);
}

}  // namespace

WikidataResult<EnsuredDump> ensure_dump(const fs::path& workdir, int64_t cooldown_days,
                                        bool verbose, const DumpSource& source) {
  std::error_code ec;
  fs::create_directories(workdir, ec);
  if (ec) {
    return std::unexpected(
        WikidataError::Io(fmt::format("create {}: {}", workdir.string(), ec.message())));
  }
  fs::path dump = workdir / kDumpFileName;
  fs::path partial = dump;
  partial += ".part";
  double cooldown = static_cast<double>(cooldown_days);
  WikidataResult<util::RunLock> lock = lock_workdir(workdir);
  if (!lock) return std::unexpected(std::move(lock.error()));

  http::DatasetClient http_client = make_client();
  std::optional<workdir::UtcInstant> remote;
  if (auto probed = client::head_last_modified(http_client, source.url, source.probe_timeout)) {
    remote = *probed;
  }

  if (std::optional<workdir::UtcInstant> modified = workdir::modification_time(dump)) {
    double age = age_in_days(*modified);
    say(verbose, fmt::format("Local dump present, age {:.1f}d", age));
    if (!remote) {
      say(verbose, "Remote unreachable \u2014 using local copy.");
      return EnsuredDump{dump, std::nullopt};
    }
    if (*remote <= *modified) {
      say(verbose, "Local dump matches latest remote.");
      return EnsuredDump{dump, remote};
    }
    if (age < cooldown) {
      say(verbose, fmt::format("Newer dump available, but local is within cooldown "
                               "({:.1f}d < {}d).",
                               age, cooldown_days));
      return EnsuredDump{dump, modified};
    }
    // The old dump stays in place until the new one is complete; a partial
    // of the new one is resumed (the download checks which version it holds).
    say(verbose, "Newer dump available + cooldown elapsed. Refreshing.");
  }

  if (std::optional<workdir::UtcInstant> written = workdir::modification_time(partial)) {
    if (age_in_days(*written) >= cooldown) {
      say(verbose, "Stale partial download \u2014 discarding.");
      remove_ignoring_errors(partial);
      remove_ignoring_errors(client::validator_path(partial));
    }
  }

  client::DownloadOptions options;
  options.verbose = verbose;
  options.stall_timeout = source.stall_timeout;
  options.progress_interval = source.progress_interval;
  if (auto downloaded = client::download(http_client, source.url, partial, options);
      !downloaded) {
    return std::unexpected(std::move(downloaded.error()));
  }
  fs::rename(partial, dump, ec);
  if (ec) {
    return std::unexpected(WikidataError::Io(
        fmt::format("rename {} to {}: {}", partial.string(), dump.string(), ec.message())));
  }
  remove_ignoring_errors(client::validator_path(partial));
  return EnsuredDump{dump, remote};
}

std::optional<workdir::UtcInstant> remote_last_modified(std::string_view url,
                                                        std::chrono::milliseconds probe_timeout) {
  auto probed = client::head_last_modified(make_client(), url, probe_timeout);
  return probed ? *probed : std::nullopt;
}

}  // namespace wikidata
