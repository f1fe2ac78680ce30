#include "sec/client.h"

#include <fmt/format.h>
#include <pthread.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <utility>

#include "text/white_space.h"
#include "util/stderr.h"

namespace sec {

namespace {

bool HasControlCharacter(std::string_view text) {
  for (char c : text) {
    auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7f) return true;
  }
  return false;
}

// The record of request starts that every SEC client of the process shares.
// Each Python call builds a client of its own, but the SEC counts the
// requests of the whole process, to both of its roots: sharing the record
// makes the first request of a call wait, like any other, for its slot after
// the previous call's last one.
std::shared_ptr<http::RateLimiter>* sec_rate_record = nullptr;

// A child forked while another thread of the parent held the record's lock
// (waiting for its slot) would find it locked for good: the child starts a
// record of its own. The old one is never destroyed, since its lock may be
// held; clients built before the fork keep it.
void StartOwnRecordInChild() {
  new std::shared_ptr<http::RateLimiter>(
      std::exchange(*sec_rate_record, std::make_shared<http::RateLimiter>()));
}

std::shared_ptr<http::RateLimiter> SecRateRecord() {
  static std::once_flag once;
  std::call_once(once, [] {
    sec_rate_record =
        new std::shared_ptr<http::RateLimiter>(std::make_shared<http::RateLimiter>());
    ::pthread_atfork(nullptr, nullptr, StartOwnRecordInChild);
  });
  return *sec_rate_record;
}

http::DatasetClientConfig SecHttpConfig(std::string user_agent, uint32_t rate_per_sec,
                                        uint64_t max_retries, uint64_t initial_backoff_ms) {
  http::DatasetClientConfig config;
  config.user_agent = std::move(user_agent);
  config.connect_timeout = std::chrono::seconds(15);
  config.timeout = std::chrono::seconds(120);
  config.max_retries = max_retries;
  config.initial_backoff_ms = initial_backoff_ms;
  config.rate_per_sec = rate_per_sec;
  config.limiter = SecRateRecord();
  return config;
}

}  // namespace

SecClient::SecClient(std::shared_ptr<const std::string> user_agent, uint64_t max_retries,
                     http::DatasetClient http, std::shared_ptr<const SecRoots> roots)
    : user_agent_(std::move(user_agent)),
      max_retries_(max_retries),
      http_(std::move(http)),
      roots_(std::move(roots)) {}

SecResult<SecClient> SecClient::create(std::string_view user_agent, uint32_t rate_per_sec,
                                       uint64_t max_retries, SecRoots roots,
                                       uint64_t initial_backoff_ms) {
  std::string trimmed(text::trim(user_agent));
  // A control character would break or inject header lines.
  if (trimmed.empty() || HasControlCharacter(trimmed)) {
    return std::unexpected(SecError::MissingUserAgent());
  }
  if (trimmed.find('@') == std::string::npos) {
    util::write_stderr(fmt::format("ploxen-sec: user_agent='{}' has no '@' \u2014 SEC may 403. "
                                   "Use 'Name email@domain' format.\n",
                                   trimmed));
  }
  if (rate_per_sec == 0) return std::unexpected(SecError::Decode("rate_per_sec must be > 0"));
  http::DatasetClient http(SecHttpConfig(trimmed, rate_per_sec, max_retries, initial_backoff_ms));
  return SecClient(std::make_shared<const std::string>(std::move(trimmed)), max_retries,
                   std::move(http), std::make_shared<const SecRoots>(std::move(roots)));
}

SecResult<bool> SecClient::fetch_to_file(std::string_view url, const std::filesystem::path& path,
                                         bool skip_existing) const {
  auto wrote = http_.fetch_to_file(url, path, skip_existing);
  if (!wrote) return std::unexpected(from_http_error(wrote.error(), max_retries_));
  return *wrote;
}

SecResult<std::string> SecClient::fetch_bytes(std::string_view url) const {
  auto body = http_.fetch_bytes(url);
  if (!body) return std::unexpected(from_http_error(body.error(), max_retries_));
  return std::move(*body);
}

SecError from_http_error(const http::HttpError& error, uint64_t max_retries) {
  switch (error.kind) {
    case http::HttpErrorKind::Status:
      if (http::is_retryable(error)) return SecError::RateLimited(max_retries);
      return SecError::BadResponse(error.status, error.url);
    case http::HttpErrorKind::Transport:
      return SecError::Http(error.text);
    case http::HttpErrorKind::Io:
      return SecError::Io(error.text);
  }
  return SecError::Http(error.text);
}

std::string archive_base_url(std::string_view web_root, uint64_t cik, std::string_view accession) {
  return fmt::format("{}Archives/edgar/data/{}/{}/", web_root, cik, accession);
}

}  // namespace sec
