#include "sec/raw_tier.h"

#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include <fmt/format.h>

#include "sec/sec_dirs.h"
#include "text/char_class.h"
#include "util/fresh_file.h"
#include "util/run_lock.h"
#include "workdir/timestamp.h"
#include "workdir/workdir.h"

namespace sec {

namespace {

constexpr uint16_t kFirstIndexYear = 1993;
constexpr uint8_t kFirstIndexQuarter = 3;  // of kFirstIndexYear

// How long after a quarter's end its master index may still be completed: the
// SEC builds the index of a day overnight, US Eastern time.
constexpr std::chrono::hours kIndexSettling{48};

// The bulk archive (about 1.5 GB) fails only when no byte arrives for this long.
constexpr std::chrono::seconds kArchiveStallTimeout{120};

// The lock file under raw/ that one raw-tier pass holds.
constexpr std::string_view kLockFileName = ".fetch.lock";

constexpr std::string_view kArchiveFileName = "submissions.zip";
constexpr std::string_view kTickersFileName = "company_tickers.json";

// Whether `name` is the file name of a quarter's master index,
// "master.<year>_QTR<quarter>.idx".
bool is_master_index_file(std::string_view name) {
  constexpr std::string_view kHead = "master.";
  constexpr std::string_view kQuarterMark = "_QTR";
  constexpr std::string_view kTail = ".idx";
  if (!name.starts_with(kHead) || !name.ends_with(kTail)) return false;
  std::string_view middle = name.substr(kHead.size(), name.size() - kHead.size() - kTail.size());
  size_t digits = 0;
  while (digits < middle.size() && text::is_ascii_digit(middle[digits])) ++digits;
  if (digits == 0 || digits > 5) return false;
  std::string_view quarter = middle.substr(digits);
  return quarter.size() == kQuarterMark.size() + 1 && quarter.starts_with(kQuarterMark) &&
         quarter.back() >= '1' && quarter.back() <= '4';
}

bool is_archive_file(std::string_view name) { return name == kArchiveFileName; }
bool is_tickers_file(std::string_view name) { return name == kTickersFileName; }

// Takes the raw-tier lock of `workdir`, held until the result is dropped, and
// then removes the temporary files of the raw tier's own targets that a
// killed pass left under raw/index/, raw/submissions/ and raw/. Busy when
// another pass holds it, Io "lock {path}: {reason}" when the lock file cannot
// be opened or locked.
SecResult<util::RunLock> lock_raw_tier(const std::filesystem::path& workdir) {
  std::filesystem::path raw = workdir / "raw";
  auto lock = util::lock_directory(raw, kLockFileName, is_tickers_file);
  if (!lock) {
    if (lock.error().held) return std::unexpected(SecError::Busy("fetch_raw", workdir.string()));
    return std::unexpected(SecError::Io(util::describe(lock.error())));
  }
  util::remove_stale_temporaries(raw / "index", is_master_index_file);
  util::remove_stale_temporaries(raw / "submissions", is_archive_file);
  return std::move(*lock);
}

// The instant a quarter's master index is complete: the start of the next
// quarter, in UTC, plus the settling time.
workdir::UtcInstant index_final_after(uint16_t year, uint8_t quarter) {
  using namespace std::chrono;
  year_month_day next_start = quarter >= 4 ? std::chrono::year(year + 1) / January / 1
                                           : std::chrono::year(year) / month(3 * quarter + 1) / 1;
  auto final_after = sys_days(next_start) + kIndexSettling;
  return workdir::UtcInstant{duration_cast<seconds>(final_after.time_since_epoch()).count(), 0};
}

// Whether the master file at `path` was written before its quarter was
// complete (and so must be fetched once more). A file whose time cannot be
// read is kept.
bool written_before_final(const std::filesystem::path& path, uint16_t year, uint8_t quarter) {
  std::optional<workdir::UtcInstant> written = workdir::modification_time(path);
  return written && *written < index_final_after(year, quarter);
}

bool is_not_found(const SecError& error) {
  return error.kind == SecErrorKind::BadResponse && error.status == 404;
}

// Whether the archive at `path`, a regular file, is younger than the limit.
SecResult<bool> archive_is_fresh(const std::filesystem::path& path, uint64_t staleness_hours) {
  struct stat info;
  if (::stat(path.c_str(), &info) != 0) {
    std::error_code error(errno, std::generic_category());
    return std::unexpected(
        SecError::Io(fmt::format("read metadata of {}: {}", path.string(), error.message())));
  }
  workdir::UtcInstant modified{static_cast<int64_t>(info.st_mtim.tv_sec),
                               static_cast<uint32_t>(info.st_mtim.tv_nsec)};
  workdir::UtcInstant now = workdir::now_utc();
  if (now < modified) return false;
  uint64_t age_seconds = static_cast<uint64_t>(workdir::milliseconds_between(modified, now) / 1000);
  constexpr uint64_t kMax = std::numeric_limits<uint64_t>::max();
  uint64_t limit_seconds = staleness_hours > kMax / 3600 ? kMax : staleness_hours * 3600;
  return age_seconds < limit_seconds;
}

}  // namespace

SecResult<MasterIdxCounts> fetch_master_indexes(const SecClient& client,
                                                const std::filesystem::path& workdir,
                                                uint16_t first_year, uint16_t last_year,
                                                uint16_t current_year, uint8_t current_quarter) {
  if (auto made = ensure_sec_dirs(workdir); !made) return std::unexpected(made.error());
  workdir::SecWorkdir layout{workdir};
  MasterIdxCounts counts;
  for (uint32_t year = first_year; year <= last_year; ++year) {
    uint8_t first_quarter = year == kFirstIndexYear ? kFirstIndexQuarter : 1;
    for (uint8_t quarter = first_quarter; quarter <= 4; ++quarter) {
      auto y = static_cast<uint16_t>(year);
      std::string url = fmt::format("{}Archives/edgar/full-index/{}/QTR{}/master.idx",
                                    client.roots().web, y, quarter);
      std::filesystem::path path = layout.master_idx(y, quarter);
      bool current = y == current_year && quarter == current_quarter;
      bool skip_existing = !current && !written_before_final(path, y, quarter);
      SecResult<bool> written = client.fetch_to_file(url, path, skip_existing);
      if (written) {
        ++(*written ? counts.downloaded : counts.cached);
      } else if (is_not_found(written.error())) {
        ++counts.cached;
      } else {
        return std::unexpected(std::move(written.error()));
      }
    }
  }
  return counts;
}

SecResult<bool> fetch_submissions_bulk(const SecClient& client,
                                       const std::filesystem::path& workdir,
                                       uint64_t staleness_hours, bool force_refetch) {
  if (auto made = ensure_sec_dirs(workdir); !made) return std::unexpected(made.error());
  std::filesystem::path path = workdir::SecWorkdir{workdir}.submissions_paths();
  std::error_code status_error;
  if (!force_refetch && std::filesystem::is_regular_file(path, status_error)) {
    SecResult<bool> fresh = archive_is_fresh(path, staleness_hours);
    if (!fresh) return std::unexpected(std::move(fresh.error()));
    if (*fresh) return false;
  }
  std::string url =
      fmt::format("{}Archives/edgar/daily-index/bulkdata/submissions.zip", client.roots().web);
  auto written = client.http().stream_to_file(url, path, false, kArchiveStallTimeout);
  if (!written) return std::unexpected(from_http_error(written.error(), client.max_retries()));
  return *written;
}

SecResult<bool> fetch_company_tickers(const SecClient& client,
                                      const std::filesystem::path& workdir, bool force_refetch) {
  if (auto made = ensure_sec_dirs(workdir); !made) return std::unexpected(made.error());
  std::string url = client.roots().web + "files/company_tickers.json";
  return client.fetch_to_file(url, workdir / "raw" / kTickersFileName, !force_refetch);
}

uint16_t window_first_year(uint16_t years, uint16_t current_year) {
  uint16_t back = static_cast<uint16_t>(years - 1);
  uint16_t first = back > current_year ? 0 : static_cast<uint16_t>(current_year - back);
  return first > kFirstIndexYear ? first : kFirstIndexYear;
}

SecResult<RawTierReport> fetch_raw_tier(const SecClient& client,
                                        const std::filesystem::path& workdir,
                                        const RawTierRequest& request) {
  if (auto made = ensure_sec_dirs(workdir); !made) return std::unexpected(made.error());
  SecResult<util::RunLock> lock = lock_raw_tier(workdir);
  if (!lock) return std::unexpected(std::move(lock.error()));
  RawTierReport report;
  if (request.years > 0) {
    auto counts = fetch_master_indexes(client, workdir,
                                       window_first_year(request.years, request.current_year),
                                       request.current_year, request.current_year,
                                       request.current_quarter);
    if (!counts) return std::unexpected(std::move(counts.error()));
    report.master_idx_downloaded = counts->downloaded;
    report.master_idx_cached = counts->cached;
  }
  auto archive =
      fetch_submissions_bulk(client, workdir, request.staleness_hours, request.force_refetch);
  if (!archive) return std::unexpected(std::move(archive.error()));
  report.submissions_downloaded = *archive;
  auto tickers = fetch_company_tickers(client, workdir, request.force_refetch);
  if (!tickers) return std::unexpected(std::move(tickers.error()));
  report.company_tickers_downloaded = *tickers;
  return report;
}

}  // namespace sec
