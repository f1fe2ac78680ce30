/*
 * Builds each SecError variant and renders it as display text. Every named constructor goes
 * through Make, which sets kind and text, and then fills its variant's extra field. message
 * switches on kind and formats the fields that variant uses.
 */
#include "sec/error.h"

#include <fmt/format.h>

#include <utility>

namespace sec {

namespace {

// Fields not set here keep their defaults: retries 0, status 0 and run empty.
SecError Make(SecErrorKind kind, std::string text) {
  SecError error;
  error.kind = kind;
  error.text = std::move(text);
  return error;
}

}  // namespace

SecError SecError::Io(std::string os_error_text) {
  return Make(SecErrorKind::Io, std::move(os_error_text));
}

SecError SecError::Http(std::string transport_failure) {
  return Make(SecErrorKind::Http, std::move(transport_failure));
}

SecError SecError::RateLimited(uint64_t retries) {
  // text stays empty; the rendered message uses only retries.
  SecError error = Make(SecErrorKind::RateLimited, {});
  error.retries = retries;
  return error;
}

SecError SecError::BadResponse(uint16_t status, std::string url) {
  // text holds the URL: BadResponse(404, u) renders as "bad response from SEC: 404 for u".
  SecError error = Make(SecErrorKind::BadResponse, std::move(url));
  error.status = status;
  return error;
}

SecError SecError::Decode(std::string what) {
  return Make(SecErrorKind::Decode, std::move(what));
}

SecError SecError::Zip(std::string zip_error_text) {
  return Make(SecErrorKind::Zip, std::move(zip_error_text));
}

SecError SecError::Malformed(std::string what) {
  return Make(SecErrorKind::Malformed, std::move(what));
}

SecError SecError::MissingUserAgent() {
  return Make(SecErrorKind::MissingUserAgent, {});
}

SecError SecError::Busy(std::string run, std::string workdir) {
  // text holds the workdir and run holds the kind of run, giving "workdir busy: another extraction
  // run holds <workdir>".
  SecError error = Make(SecErrorKind::Busy, std::move(workdir));
  error.run = std::move(run);
  return error;
}

std::string message(const SecError& error) {
  switch (error.kind) {
    case SecErrorKind::Io:
      return fmt::format("io error: {}", error.text);
    case SecErrorKind::Http:
      return fmt::format("http error: {}", error.text);
    case SecErrorKind::RateLimited:
      return fmt::format(
          "rate limited by SEC after {} retries; back off and try again later",
          error.retries);
    case SecErrorKind::BadResponse:
      return fmt::format("bad response from SEC: {} for {}", error.status,
                         error.text);
    case SecErrorKind::Decode:
      return fmt::format("decode error: {}", error.text);
    case SecErrorKind::Zip:
      return fmt::format("zip error: {}", error.text);
    case SecErrorKind::Malformed:
      return fmt::format("malformed entry: {}", error.text);
    case SecErrorKind::MissingUserAgent:
      // The fixed text asks the user for an identifying User-Agent; no field of the error is used.
      return "missing or invalid User-Agent \u2014 SEC requires identification, "
             "e.g. 'Jane Analyst jane.analyst@example.com'";
    case SecErrorKind::Busy:
      return fmt::format("workdir busy: another {} run holds {}", error.run, error.text);
  }
  // Reached only for a kind outside the listed enumerators, such as one cast from a raw uint8_t;
  // it returns empty text.
  return {};
}

}  // namespace sec
