#ifndef PLOXEN_SEC_ERROR_H_
#define PLOXEN_SEC_ERROR_H_

#include <cstdint>
#include <expected>
#include <string>

namespace sec {

// The variants of SecError; the order is their index.
enum class SecErrorKind : uint8_t {
  kIo,
  kHttp,
  kRateLimited,
  kBadResponse,
  kDecode,
  kZip,
  kMalformed,
  kMissingUserAgent,
};

// The one error value of the SEC side: acquisition, parsers and extraction.
// `text` holds the variant's text field (the OS error text for kIo, the
// transport failure for kHttp, the URL for kBadResponse, ...).
struct SecError {
  SecErrorKind kind = SecErrorKind::kIo;
  std::string text;
  uint64_t retries = 0;  // kRateLimited
  uint16_t status = 0;   // kBadResponse

  static SecError Io(std::string os_error_text);
  static SecError Http(std::string transport_failure);
  static SecError RateLimited(uint64_t retries);
  static SecError BadResponse(uint16_t status, std::string url);
  static SecError Decode(std::string what);
  static SecError Zip(std::string zip_error_text);
  static SecError Malformed(std::string what);
  static SecError MissingUserAgent();
};

// The display text of `error`, e.g. "bad response from SEC: 404 for <url>".
std::string Message(const SecError& error);

template <typename T>
using SecResult = std::expected<T, SecError>;

}  // namespace sec

#endif  // PLOXEN_SEC_ERROR_H_
