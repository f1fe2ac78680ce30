/*
 * Wraps an Agent with a rate limit and a retry loop for dataset downloads. Each single attempt
 * (fetch_once for bodies held in memory, stream_once for files) first waits for a rate-limit slot
 * and then runs one request. with_retries repeats an attempt with doubling back-off while its
 * error is retryable and retries remain. fetch_to_file holds the whole body and passes it to
 * util::replace_file. stream_to_file reserves one uniquely named temporary file, lets every
 * attempt rewrite it, and renames it onto the target only after success.
 */
#include "http/dataset_client.h"

#include <fmt/format.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <new>
#include <system_error>
#include <thread>
#include <utility>

#include "json/reader.h"
#include "util/fresh_file.h"
#include "util/replacing_file.h"
#include "util/stderr.h"

namespace http {

namespace {

constexpr uint64_t kMaxBackoffMs = 30000;

// For example, 3 per second gives round(333333333.3) = 333333333 ns; 0 gives no interval, so
// requests are not limited.
std::optional<std::chrono::nanoseconds> MinInterval(uint32_t rate_per_sec) {
  if (rate_per_sec == 0) return std::nullopt;
  double nanos = std::round(1e9 / static_cast<double>(rate_per_sec));
  return std::chrono::nanoseconds(static_cast<int64_t>(nanos));
}

AgentConfig AgentConfigOf(const DatasetClientConfig& config) {
  return AgentConfig{config.user_agent, config.connect_timeout, config.timeout};
}

// A streamed download's temporary file, removed when dropped unless it was
// put in place: a failed download never leaves its file behind.
struct TempFile {
  std::filesystem::path path;
  bool placed = false;

  // An empty path means nothing was reserved. Errors from remove are ignored because a destructor
  // cannot report them.
  ~TempFile() {
    if (placed || path.empty()) return;
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
  }
};

// Creates the parent directory of a download target with its ancestors.
std::expected<void, HttpError> CreateParent(const std::filesystem::path& path) {
  // A bare file name has no parent, so there is nothing to create.
  if (!path.has_parent_path()) return {};
  std::error_code ec;
  std::filesystem::create_directories(path.parent_path(), ec);
  if (ec) return std::unexpected(HttpError::Io("create " + path.parent_path().string(), ec));
  return {};
}

// Renames a finished download's temporary file onto its target.
std::expected<void, HttpError> PutInPlace(TempFile& temp, const std::filesystem::path& path) {
  std::error_code ec;
  std::filesystem::rename(temp.path, path, ec);
  if (ec) return std::unexpected(HttpError::Io("rename " + temp.path.string(), ec));
  // Set only after the rename succeeds, so a failed rename still lets TempFile remove the
  // temporary file.
  temp.placed = true;
  return {};
}

}  // namespace

DatasetClient::DatasetClient(DatasetClientConfig config)
    : agent_(AgentConfigOf(config)),
      max_retries_(config.max_retries),
      initial_backoff_ms_(config.initial_backoff_ms),
      max_body_bytes_(config.max_body_bytes),
      limiter_(config.limiter ? std::move(config.limiter) : std::make_shared<RateLimiter>()),
      min_interval_(MinInterval(config.rate_per_sec)) {}

std::expected<std::string, HttpError> DatasetClient::fetch_once(std::string_view url) const {
  // The wait happens on every attempt, so retries count against the rate as well.
  if (min_interval_) limiter_->wait_for_slot(*min_interval_);
  Request request;
  request.url = std::string(url);
  std::string body;
  std::optional<HttpError> failure;
  auto on_head = [&](const ResponseHead& response) {
    if (response.status < 400) return true;
    failure = HttpError::Status(response.status, request.url);
    return false;  // the body of a failed request is not read
  };
  auto on_chunk = [&](std::string_view chunk) {
    // Written as a subtraction so the sum cannot overflow; body.size() never passes the limit.
    // With a limit of 10 and 8 bytes held, a 3-byte chunk fails because 3 > 2.
    if (chunk.size() > max_body_bytes_ - body.size()) {
      failure = HttpError::Transport(
          fmt::format("body of {} passes {} bytes", request.url, max_body_bytes_), false);
      return false;
    }
    body.append(chunk);
    return true;
  };
  std::expected<ResponseHead, HttpError> head;
  try {
    head = agent_.stream(request, on_head, on_chunk);
  } catch (const std::bad_alloc&) {
    // Swapping with an empty string releases the body's memory, which assigning or clearing may
    // not do.
    std::string().swap(body);  // frees what arrived before the message is built
    return std::unexpected(HttpError::Transport(
        fmt::format("out of memory holding the body of {}", request.url), false));
  }
  // Checked before the head, because a transfer that a handler stopped still returns a head.
  if (failure) return std::unexpected(std::move(*failure));
  if (!head) return std::unexpected(std::move(head.error()));
  return body;
}

template <typename Attempt>
auto DatasetClient::with_retries(const Attempt& attempt) const -> decltype(attempt()) {
  // With an initial value of 1000, the waits are 1000, 2000, 4000, 8000 and 16000 ms, then 30000
  // ms from then on (16000 is at least 15000); an initial value of 0 stays at 0.
  uint64_t backoff_ms = initial_backoff_ms_;
  for (uint64_t attempt_index = 0;; ++attempt_index) {
    auto result = attempt();
    if (result) return result;
    // With max_retries 2, at most 3 attempts run, and the third failure is returned as it is.
    if (!is_retryable(result.error()) || attempt_index >= max_retries_) return result;
    util::write_stderr(fmt::format("ploxen-datasets: http {} (attempt {}/{}); backing off {}ms\n",
                                   message(result.error()), attempt_index + 1,
                                   max_retries_ + 1, backoff_ms));
    std::this_thread::sleep_for(std::chrono::milliseconds(backoff_ms));
    backoff_ms = backoff_ms >= kMaxBackoffMs / 2 ? kMaxBackoffMs : backoff_ms * 2;
  }
}

std::expected<std::string, HttpError> DatasetClient::fetch_bytes(std::string_view url) const {
  return with_retries([&] { return fetch_once(url); });
}

std::expected<bool, HttpError> DatasetClient::fetch_to_file(std::string_view url,
                                                            const std::filesystem::path& path,
                                                            bool skip_existing) const {
  std::error_code ec;
  // An error while checking the path counts as "no file", so the download goes ahead.
  if (skip_existing && std::filesystem::is_regular_file(path, ec)) return false;
  if (auto made = CreateParent(path); !made) return std::unexpected(std::move(made.error()));
  auto body = fetch_bytes(url);
  if (!body) return std::unexpected(std::move(body.error()));
  auto written = util::replace_file(path, temp_path_for(path), *body);
  if (!written) {
    const util::FileFailure& failure = written.error();
    return std::unexpected(HttpError::Io(failure.step + " " + failure.path.string(), failure.code));
  }
  return true;
}

std::expected<void, HttpError> DatasetClient::stream_once(
    std::string_view url, const std::filesystem::path& path,
    std::chrono::seconds stall_timeout) const {
  if (min_interval_) limiter_->wait_for_slot(*min_interval_);
  Request request;
  request.url = std::string(url);
  request.stall_timeout = stall_timeout;
  auto streamed = agent_.stream_to_file(request, path);
  if (!streamed) return std::unexpected(std::move(streamed.error()));
  return {};
}

std::expected<bool, HttpError> DatasetClient::stream_to_file(
    std::string_view url, const std::filesystem::path& path, bool skip_existing,
    std::chrono::seconds stall_timeout) const {
  std::error_code ec;
  if (skip_existing && std::filesystem::is_regular_file(path, ec)) return false;
  if (auto made = CreateParent(path); !made) return std::unexpected(std::move(made.error()));
  // The name is taken here, once: every attempt writes the file afresh under it.
  std::filesystem::path stem = temp_path_for(path);
  auto reserved = util::create_unique_file(stem);
  if (!reserved) return std::unexpected(HttpError::Io("create " + stem.string(), reserved.error()));
  ::close(reserved->fd);
  TempFile temp{std::move(reserved->path)};
  // Every attempt writes to the same reserved name, and each attempt writes a fresh file rather
  // than appending, so a retry does not build on a partial earlier body.
  auto streamed = with_retries([&] { return stream_once(url, temp.path, stall_timeout); });
  if (!streamed) return std::unexpected(std::move(streamed.error()));
  // On success `temp` is marked placed and is not removed; on failure its destructor deletes the
  // temporary file.
  if (auto placed = PutInPlace(temp, path); !placed) {
    return std::unexpected(std::move(placed.error()));
  }
  return true;
}

std::expected<nlohmann::json, HttpError> DatasetClient::fetch_json(std::string_view url) const {
  auto body = fetch_bytes(url);
  if (!body) return std::unexpected(std::move(body.error()));
  auto value = json::parse(*body);
  if (!value) {
    return std::unexpected(HttpError::Transport(
        fmt::format("json decode from {}: {}", url, json::to_string(value.error()))));
  }
  return std::move(*value);
}

std::filesystem::path temp_path_for(const std::filesystem::path& path) {
  return util::temp_stem_of(path);
}

}  // namespace http
