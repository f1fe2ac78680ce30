#include "wikidata/client.h"

#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>

#include "util/decimal.h"
#include "util/fresh_file.h"
#include "util/read_file.h"
#include "util/stderr.h"
#include "util/write_all.h"
#include "wikidata/human_size.h"

namespace wikidata {

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr char kUserAgent[] = "ploxen-datasets-wikidata/1";

// A Content-Range value "bytes <first>-<last>/<length>" or "bytes */<length>";
// `first` and `last` are absent in the second form, `length` when it is "*".
struct ContentRange {
  std::optional<uint64_t> first;
  std::optional<uint64_t> last;
  std::optional<uint64_t> length;
};

std::optional<ContentRange> parse_content_range(std::string_view text) {
  if (!text.starts_with("bytes ")) return std::nullopt;
  text.remove_prefix(6);
  size_t slash = text.find('/');
  if (slash == std::string_view::npos) return std::nullopt;
  std::string_view span = text.substr(0, slash);
  std::string_view length = text.substr(slash + 1);
  ContentRange range;
  if (length != "*") {
    range.length = util::parse_unsigned_decimal(length);
    if (!range.length) return std::nullopt;
  }
  if (span == "*") return range.length ? std::optional(range) : std::nullopt;
  size_t dash = span.find('-');
  if (dash == std::string_view::npos) return std::nullopt;
  range.first = util::parse_unsigned_decimal(span.substr(0, dash));
  range.last = util::parse_unsigned_decimal(span.substr(dash + 1));
  if (!range.first || !range.last || *range.last < *range.first) return std::nullopt;
  return range;
}

std::string os_error(std::string_view step, const fs::path& path, int code) {
  // std::strerror may share one buffer among threads; the error category does not.
  return fmt::format("{} {}: {}", step, path.string(), std::generic_category().message(code));
}

// The partial file of one transfer: opened for appending or afresh, written
// through as chunks arrive. Neither way follows a link at its name.
class PartialFile {
 public:
  PartialFile() = default;
  ~PartialFile() {
    if (fd_ >= 0) ::close(fd_);
  }
  PartialFile(const PartialFile&) = delete;
  PartialFile& operator=(const PartialFile&) = delete;

  // Appending never creates the file: one removed in between is an error,
  // and so is a link or anything but a regular file at the name (ELOOP,
  // EINVAL). A fresh file replaces whatever entry stands at the name.
  std::expected<void, std::error_code> open(const fs::path& path, bool append) {
    path_ = path;
    auto opened = append ? util::open_for_append(path) : util::create_fresh_file(path);
    if (!opened) return std::unexpected(opened.error());
    fd_ = *opened;
    return {};
  }

  WikidataResult<void> write(std::string_view bytes) {
    if (!util::write_all(fd_, bytes)) {
      return std::unexpected(WikidataError::Io(os_error("write", path_, errno)));
    }
    return {};
  }

  WikidataResult<void> close() {
    if (fd_ < 0) return {};
    int result = ::close(fd_);
    fd_ = -1;
    if (result != 0) return std::unexpected(WikidataError::Io(os_error("close", path_, errno)));
    return {};
  }

 private:
  fs::path path_;
  int fd_ = -1;
};

// Whether a regular file (not a link to one) stands at `path`.
bool is_plain_file(const fs::path& path) {
  struct stat info;
  return ::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::optional<std::string> read_validator(const fs::path& partial) {
  fs::path path = client::validator_path(partial);
  if (!is_plain_file(path)) return std::nullopt;
  std::optional<std::string> value = util::read_file(path, util::kMaxSmallFileBytes);
  if (!value || value->empty() || value->find_first_of("\r\n") != std::string::npos) {
    return std::nullopt;
  }
  return value;
}

// Records which remote version the (just emptied) partial file holds; without
// a Last-Modified value it holds an unnamed version that is never resumed.
void write_validator(const fs::path& partial, const std::optional<std::string>& last_modified) {
  fs::path path = client::validator_path(partial);
  std::error_code ignored;
  fs::remove(path, ignored);
  if (!last_modified) return;
  auto created = util::create_fresh_file(path);
  if (!created) return;
  bool written = util::write_all(*created, *last_modified);
  if (::close(*created) != 0 || !written) fs::remove(path, ignored);
}

void discard_partial(const fs::path& partial) {
  std::error_code ignored;
  fs::remove(partial, ignored);
  fs::remove(client::validator_path(partial), ignored);
}

// The length of the partial file to resume from; 0 when there is none. An
// entry at its name that is not a regular file (a planted link, a FIFO) is
// never resumed: it is removed, and the download starts afresh.
uint64_t resumable_length(const fs::path& partial) {
  struct stat info;
  if (::lstat(partial.c_str(), &info) != 0) return 0;
  if (S_ISREG(info.st_mode)) return static_cast<uint64_t>(info.st_size);
  discard_partial(partial);
  return 0;
}

// The open errors of a partial file that is no regular file of its own.
bool is_not_a_plain_file(std::error_code code) {
  return code == std::errc::too_many_symbolic_link_levels || code == std::errc::invalid_argument;
}

// What one GET left to do.
enum class Outcome { Complete, StartAfresh };

// One GET of `url` into `partial`, asking for the bytes from `existing` on
// when that is not 0.
class Transfer {
 public:
  Transfer(std::string_view url, const fs::path& partial, uint64_t existing,
           const client::DownloadOptions& options)
      : url_(url), partial_(partial), existing_(existing), options_(options) {}

  WikidataResult<Outcome> run(const http::Agent& agent, std::optional<std::string> if_range) {
    http::Request request;
    request.url = url_;
    request.accept_gzip = false;
    request.stall_timeout = options_.stall_timeout;
    if (existing_ > 0) {
      request.headers.emplace_back("Range", fmt::format("bytes={}-", existing_));
      if (if_range) request.headers.emplace_back("If-Range", *if_range);
    }
    auto head = agent.stream(
        request, [this](const http::ResponseHead& head) { return on_head(head); },
        [this](std::string_view chunk) { return on_chunk(chunk); });
    auto closed = file_.close();
    if (failure_) return std::unexpected(std::move(*failure_));
    if (!head) return std::unexpected(WikidataError::Http(http::message(head.error())));
    if (!closed) return std::unexpected(std::move(closed.error()));
    if (outcome_) return *outcome_;
    if (total_ && written_ != *total_) {
      return std::unexpected(WikidataError::Http(fmt::format(
          "transfer of {} ended after {} of {} bytes", url_, written_, *total_)));
    }
    if (options_.verbose) {
      util::write_stderr(fmt::format("  Download complete: {}\n", human_size(written_)));
    }
    return Outcome::Complete;
  }

 private:
  // Decides from the status and headers whether to append, start afresh,
  // complete or give up, and opens the file accordingly.
  bool on_head(const http::ResponseHead& head) {
    std::optional<ContentRange> range;
    if (auto value = head.header("Content-Range")) range = parse_content_range(*value);
    if (head.status == 416 && existing_ > 0) return on_unsatisfiable(range);
    if (head.status >= 400) return fail(WikidataError::BadResponse(head.status, url_));

    bool resuming = false;
    if (head.status == 206) {
      if (!range || !range->first || *range->first != existing_) {
        outcome_ = Outcome::StartAfresh;
        return false;
      }
      resuming = existing_ > 0;
      total_ = range->length ? *range->length : *range->last + 1;
    } else if (auto length = head.header("Content-Length")) {
      total_ = util::parse_unsigned_decimal(*length);
    }
    if (!resuming) existing_ = 0;
    written_ = existing_;

    if (auto opened = file_.open(partial_, resuming); !opened) {
      // Replaced by a link or some other entry since it was measured.
      if (resuming && is_not_a_plain_file(opened.error())) {
        outcome_ = Outcome::StartAfresh;
        return false;
      }
      return fail(WikidataError::Io(os_error("open", partial_, opened.error().value())));
    }
    if (!resuming) write_validator(partial_, head.header("Last-Modified"));
    if (options_.verbose) {
      util::write_stderr(fmt::format("  {} {} ...\n", resuming ? "Resuming" : "Downloading",
                                     human_size(total_)));
    }
    last_report_ = Clock::now();
    return true;
  }

  // A refused range: the partial is complete when it already holds the whole
  // length; anything else starts afresh.
  bool on_unsatisfiable(const std::optional<ContentRange>& range) {
    bool complete = range && range->length && *range->length == existing_;
    if (complete && options_.verbose) {
      util::write_stderr(fmt::format("  Download complete: {}\n", human_size(existing_)));
    }
    outcome_ = complete ? Outcome::Complete : Outcome::StartAfresh;
    return false;
  }

  bool on_chunk(std::string_view chunk) {
    if (auto wrote = file_.write(chunk); !wrote) return fail(wrote.error());
    written_ += chunk.size();
    if (options_.verbose && Clock::now() - last_report_ >= options_.progress_interval) {
      util::write_stderr(
          fmt::format("    {} / {}\n", human_size(written_), human_size(total_)));
      last_report_ = Clock::now();
    }
    return true;
  }

  bool fail(WikidataError error) {
    failure_ = std::move(error);
    return false;
  }

  std::string url_;
  fs::path partial_;
  uint64_t existing_;
  const client::DownloadOptions& options_;
  PartialFile file_;
  uint64_t written_ = 0;
  std::optional<uint64_t> total_;
  std::optional<Outcome> outcome_;
  std::optional<WikidataError> failure_;
  Clock::time_point last_report_;
};

}  // namespace

http::DatasetClient make_client() {
  http::DatasetClientConfig config;
  config.user_agent = kUserAgent;
  config.connect_timeout = std::chrono::seconds(15);
  config.timeout = std::nullopt;
  config.max_retries = 0;
  config.initial_backoff_ms = 0;
  config.rate_per_sec = 0;
  return http::DatasetClient(std::move(config));
}

namespace client {

WikidataResult<http::Response> send(const http::DatasetClient& client,
                                    const http::Request& request) {
  auto response = client.agent().send(request);
  if (!response) return std::unexpected(WikidataError::Http(http::message(response.error())));
  if (response->head.status >= 400) {
    return std::unexpected(WikidataError::BadResponse(response->head.status, request.url));
  }
  return std::move(*response);
}

WikidataResult<std::optional<workdir::UtcInstant>> head_last_modified(
    const http::DatasetClient& client, std::string_view url, std::chrono::milliseconds timeout) {
  http::Request request;
  request.method = http::Method::Head;
  request.url = url;
  request.timeout = timeout;
  auto response = send(client, request);
  if (!response) return std::unexpected(std::move(response.error()));
  std::optional<std::string> value = response->head.header("Last-Modified");
  if (!value) return std::nullopt;
  return workdir::parse_http_date(*value);
}

WikidataResult<void> download(const http::DatasetClient& client, std::string_view url,
                              const fs::path& partial, const DownloadOptions& options) {
  uint64_t existing = resumable_length(partial);
  std::optional<std::string> validator = existing > 0 ? read_validator(partial) : std::nullopt;
  if (!validator) existing = 0;

  auto outcome = Transfer(url, partial, existing, options).run(client.agent(), validator);
  if (!outcome) return std::unexpected(std::move(outcome.error()));
  if (*outcome == Outcome::Complete) return {};

  discard_partial(partial);
  outcome = Transfer(url, partial, 0, options).run(client.agent(), std::nullopt);
  if (!outcome) return std::unexpected(std::move(outcome.error()));
  if (*outcome == Outcome::StartAfresh) {
    return std::unexpected(WikidataError::Http(
        fmt::format("unusable answer to a request for the whole of {}", url)));
  }
  return {};
}

fs::path validator_path(const fs::path& partial) {
  fs::path path = partial;
  path += ".validator";
  return path;
}

}  // namespace client

}  // namespace wikidata
