#ifndef PLOXEN_HTTP_DATASET_CLIENT_H_
#define PLOXEN_HTTP_DATASET_CLIENT_H_

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "http/agent.h"
#include "http/error.h"
#include "http/rate_limiter.h"

namespace http {

// The largest (decoded) body a client holds in memory: far above any real
// document, it stops a small compressed body that expands without end.
inline constexpr uint64_t kMaxBodyBytes = uint64_t{2} << 30;

// How a DatasetClient is built.
struct DatasetClientConfig {
  std::string user_agent;
  std::chrono::milliseconds connect_timeout{15000};
  std::optional<std::chrono::milliseconds> timeout;  // whole request; absent: none
  uint64_t max_retries = 0;         // retries after the first attempt
  uint64_t initial_backoff_ms = 0;  // wait before the first retry
  uint32_t rate_per_sec = 0;        // request starts per second; 0: no limit
  uint64_t max_body_bytes = kMaxBodyBytes;  // largest body held in memory, once decoded
  // The record of request starts to share with other clients, whose
  // requests then keep to the rate together with this client's; absent: a
  // record of the client's own.
  std::shared_ptr<RateLimiter> limiter = nullptr;
};

// The shared synchronous HTTP client of the dataset sources: a configured
// agent plus a rate limit on request starts and a retry loop with doubling
// back-off for transport failures and the statuses 429 and 5xx. Copies are
// cheap and share the agent (its connections) and the rate limiter, which
// other clients share too when their configs name it; a client may be used
// from several threads at once.
class DatasetClient {
 public:
  // Builds the client; no network or file access, cannot fail.
  explicit DatasetClient(DatasetClientConfig config);

  // GETs `url` and returns the whole (decoded) body. A body that grows past
  // `max_body_bytes`, or that memory cannot hold, ends the request with a
  // `Transport` error that is not retried.
  std::expected<std::string, HttpError> fetch_bytes(std::string_view url) const;

  // Downloads `url` into `path` through a temporary file beside it (see
  // temp_path_for) that a rename puts in place, creating missing parent
  // directories; a download that fails removes its temporary file. Returns
  // false without a request when `skip_existing` is set and a regular file
  // stands at `path`, true when it wrote the file.
  std::expected<bool, HttpError> fetch_to_file(std::string_view url,
                                               const std::filesystem::path& path,
                                               bool skip_existing) const;

  // As fetch_to_file, but the body streams into the temporary file as it
  // arrives instead of being held in memory, and an attempt fails as
  // `Transport` once no byte has arrived for `stall_timeout` (the overall
  // time-out does not apply). Rate limit, retries and back-off are those of
  // fetch_bytes; file errors are `Io` and not retried. For very large files.
  std::expected<bool, HttpError> stream_to_file(std::string_view url,
                                                const std::filesystem::path& path,
                                                bool skip_existing,
                                                std::chrono::seconds stall_timeout) const;

  // Downloads `url` and parses the body as one JSON document; a body that is
  // not JSON is `Transport` "json decode from {url}: {reader message}", not
  // retried.
  std::expected<nlohmann::json, HttpError> fetch_json(std::string_view url) const;

  // The agent, for requests of one's own (no limiter, no retry).
  const Agent& agent() const { return agent_; }
  uint64_t max_retries() const { return max_retries_; }
  uint64_t initial_backoff_ms() const { return initial_backoff_ms_; }
  // 1 / rate_per_sec, to the nanosecond; absent without a rate limit.
  std::optional<std::chrono::nanoseconds> min_interval() const { return min_interval_; }

 private:
  std::expected<std::string, HttpError> fetch_once(std::string_view url) const;
  std::expected<void, HttpError> stream_once(std::string_view url,
                                             const std::filesystem::path& path,
                                             std::chrono::seconds stall_timeout) const;
  // Runs `attempt` (which waits for its rate-limit slot itself) until it
  // succeeds, fails for good, or the retries are spent; logs each retry.
  template <typename Attempt>
  auto with_retries(const Attempt& attempt) const -> decltype(attempt());

  Agent agent_;
  uint64_t max_retries_;
  uint64_t initial_backoff_ms_;
  uint64_t max_body_bytes_;
  std::shared_ptr<RateLimiter> limiter_;
  std::optional<std::chrono::nanoseconds> min_interval_;
};

// The stem of the temporary names a download to `path` is written under:
// `path` followed by ".tmp" (form4.xml -> form4.xml.tmp), to which each
// download adds "." and a random suffix of its own (util::create_unique_file),
// so that two downloads of one target never write or rename each other's
// file, and a temporary file names its target in full.
std::filesystem::path temp_path_for(const std::filesystem::path& path);

}  // namespace http

#endif  // PLOXEN_HTTP_DATASET_CLIENT_H_
