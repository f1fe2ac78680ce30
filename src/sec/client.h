#ifndef PLOXEN_SEC_CLIENT_H_
#define PLOXEN_SEC_CLIENT_H_

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "http/dataset_client.h"
#include "http/error.h"
#include "sec/error.h"

namespace sec {

// The public SEC endpoints: the web site root and the data API root.
inline constexpr std::string_view kSecWebRoot = "https://www.sec.gov/";
inline constexpr std::string_view kSecDataRoot = "https://data.sec.gov/";

// The two roots every SEC URL starts with; each an absolute URL ending in "/".
struct SecRoots {
  std::string web = std::string(kSecWebRoot);
  std::string data = std::string(kSecDataRoot);
};

// Wait before the first retry of an SEC request.
inline constexpr uint64_t kSecInitialBackoffMs = 1000;

// The client of every SEC request: the shared dataset client with the SEC's
// time-outs (15 s connect, 120 s per request), back-off and rate, a User-Agent
// that identifies the caller, and errors mapped to SecError. Copies are cheap
// and share the connections and the rate limit.
class SecClient {
 public:
  // Trims `user_agent` (Unicode white space). Fails with MissingUserAgent when
  // nothing is left or it holds a control character; warns on stderr when it
  // has no "@"; fails with Decode when `rate_per_sec` is 0.
  static SecResult<SecClient> create(std::string_view user_agent, uint32_t rate_per_sec,
                                     uint64_t max_retries, SecRoots roots = {},
                                     uint64_t initial_backoff_ms = kSecInitialBackoffMs);

  // The shared client's fetch_to_file with its errors mapped.
  SecResult<bool> fetch_to_file(std::string_view url, const std::filesystem::path& path,
                                bool skip_existing) const;

  // The shared client's fetch_bytes with its errors mapped.
  SecResult<std::string> fetch_bytes(std::string_view url) const;

  const std::string& user_agent() const { return *user_agent_; }
  uint64_t max_retries() const { return max_retries_; }
  const SecRoots& roots() const { return *roots_; }
  const http::DatasetClient& http() const { return http_; }

 private:
  SecClient(std::shared_ptr<const std::string> user_agent, uint64_t max_retries,
            http::DatasetClient http, std::shared_ptr<const SecRoots> roots);

  std::shared_ptr<const std::string> user_agent_;
  uint64_t max_retries_;
  http::DatasetClient http_;
  std::shared_ptr<const SecRoots> roots_;
};

// The SecError for an error of the shared client: 429 and 5xx (returned only
// after the retries) become RateLimited with `max_retries`, other statuses
// BadResponse, transport failures Http, file errors Io.
SecError from_http_error(const http::HttpError& error, uint64_t max_retries);

// The URL of one filing's directory: "{web root}Archives/edgar/data/{cik}/{acc}/"
// with the CIK unpadded and `accession` (dashes removed) as given.
std::string archive_base_url(std::string_view web_root, uint64_t cik, std::string_view accession);

}  // namespace sec

#endif  // PLOXEN_SEC_CLIENT_H_
