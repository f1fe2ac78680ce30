#include "sec/error.h"

#include <fmt/format.h>

#include <utility>

namespace sec {

namespace {

SecError Make(SecErrorKind kind, std::string text) {
  SecError error;
  error.kind = kind;
  error.text = std::move(text);
  return error;
}

}  // namespace

SecError SecError::Io(std::string os_error_text) {
  return Make(SecErrorKind::kIo, std::move(os_error_text));
}

SecError SecError::Http(std::string transport_failure) {
  return Make(SecErrorKind::kHttp, std::move(transport_failure));
}

SecError SecError::RateLimited(uint64_t retries) {
  SecError error = Make(SecErrorKind::kRateLimited, {});
  error.retries = retries;
  return error;
}

SecError SecError::BadResponse(uint16_t status, std::string url) {
  SecError error = Make(SecErrorKind::kBadResponse, std::move(url));
  error.status = status;
  return error;
}

SecError SecError::Decode(std::string what) {
  return Make(SecErrorKind::kDecode, std::move(what));
}

SecError SecError::Zip(std::string zip_error_text) {
  return Make(SecErrorKind::kZip, std::move(zip_error_text));
}

SecError SecError::Malformed(std::string what) {
  return Make(SecErrorKind::kMalformed, std::move(what));
}

SecError SecError::MissingUserAgent() {
  return Make(SecErrorKind::kMissingUserAgent, {});
}

std::string Message(const SecError& error) {
  switch (error.kind) {
    case SecErrorKind::kIo:
      return fmt::format("io error: {}", error.text);
    case SecErrorKind::kHttp:
      return fmt::format("http error: {}", error.text);
    case SecErrorKind::kRateLimited:
      return fmt::format(
          "rate limited by SEC after {} retries; back off and try again later",
          error.retries);
    case SecErrorKind::kBadResponse:
      return fmt::format("bad response from SEC: {} for {}", error.status,
                         error.text);
    case SecErrorKind::kDecode:
      return fmt::format("decode error: {}", error.text);
    case SecErrorKind::kZip:
      return fmt::format("zip error: {}", error.text);
    case SecErrorKind::kMalformed:
      return fmt::format("malformed entry: {}", error.text);
    case SecErrorKind::kMissingUserAgent:
      return "missing or invalid User-Agent \u2014 SEC requires identification, "
             "e.g. 'Jane Analyst jane.analyst@example.com'";
  }
  return {};
}

}  // namespace sec
