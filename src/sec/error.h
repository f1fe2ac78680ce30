#ifndef PLOXEN_SEC_ERROR_H_
#define PLOXEN_SEC_ERROR_H_

#include <cstdint>
#include <expected>
#include <string>

namespace sec {

// The variants of SecError; the order is their index.
enum class SecErrorKind : uint8_t {
  Io,
  Http,
  RateLimited,
  BadResponse,
  Decode,
  Zip,
  Malformed,
  MissingUserAgent,
  Busy,
};

// The one error value of the SEC side: acquisition, parsers and extraction.
// `text` holds the variant's text field (the OS error text for Io, the
// transport failure for Http, the URL for BadResponse, the workdir for
// Busy, ...).
struct SecError {
  SecErrorKind kind = SecErrorKind::Io;
  std::string text;
  uint64_t retries = 0;  // RateLimited
  uint16_t status = 0;   // BadResponse
  std::string run;       // Busy: the kind of run that holds the workdir

  static SecError Io(std::string os_error_text);
  static SecError Http(std::string transport_failure);
  static SecError RateLimited(uint64_t retries);
  static SecError BadResponse(uint16_t status, std::string url);
  static SecError Decode(std::string what);
  static SecError Zip(std::string zip_error_text);
  static SecError Malformed(std::string what);
  static SecError MissingUserAgent();
  // Another run of the kind `run` ("extraction", "fetch_raw") holds the
  // workdir `workdir`.
  static SecError Busy(std::string run, std::string workdir);
};

// The display text of `error`, e.g. "bad response from SEC: 404 for <url>".
std::string message(const SecError& error);

template <typename T>
using SecResult = std::expected<T, SecError>;

}  // namespace sec

#endif  // PLOXEN_SEC_ERROR_H_
