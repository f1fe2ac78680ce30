/*
 * Builds SodirError values through one factory per kind, each going through Make, and renders them
 * with message, which switches on kind. Only RateLimited sets retries and only BadResponse sets
 * status; every other value keeps both at 0.
 */
#include "sodir/error.h"

#include <fmt/format.h>

#include <utility>

namespace sodir {

namespace {

// Sets only kind and text; retries and status keep their zero defaults.
SodirError Make(SodirErrorKind kind, std::string text) {
  SodirError error;
  error.kind = kind;
  error.text = std::move(text);
  return error;
}

}  // namespace

SodirError SodirError::Io(std::string io_failure) {
  return Make(SodirErrorKind::Io, std::move(io_failure));
}

SodirError SodirError::Http(std::string transport_failure) {
  return Make(SodirErrorKind::Http, std::move(transport_failure));
}

SodirError SodirError::RateLimited(uint64_t retries) {
  // The text stays empty; message reads only retries for this kind.
  SodirError error = Make(SodirErrorKind::RateLimited, {});
  error.retries = retries;
  return error;
}

SodirError SodirError::BadResponse(uint16_t status, std::string url) {
  // The URL goes into text and the status into its own field. BadResponse(404, "u") renders as
  // "bad response: 404 for u".
  SodirError error = Make(SodirErrorKind::BadResponse, std::move(url));
  error.status = status;
  return error;
}

SodirError SodirError::Decode(std::string what) {
  return Make(SodirErrorKind::Decode, std::move(what));
}

SodirError SodirError::UnknownDatasetStem(std::string name) {
  return Make(SodirErrorKind::UnknownDatasetStem, std::move(name));
}

SodirError SodirError::Csv(std::string what) { return Make(SodirErrorKind::Csv, std::move(what)); }

SodirError SodirError::Malformed(std::string what) {
  return Make(SodirErrorKind::Malformed, std::move(what));
}

SodirError SodirError::Busy(std::string workdir) {
  return Make(SodirErrorKind::Busy, std::move(workdir));
}

std::string message(const SodirError& error) {
  switch (error.kind) {
    case SodirErrorKind::Io:
      return fmt::format("io error: {}", error.text);
    case SodirErrorKind::Http:
      return fmt::format("http error: {}", error.text);
    case SodirErrorKind::RateLimited:
      return fmt::format("rate limited after {} retries; back off and try again later",
                         error.retries);
    case SodirErrorKind::BadResponse:
      return fmt::format("bad response: {} for {}", error.status, error.text);
    case SodirErrorKind::Decode:
      return fmt::format("decode error: {}", error.text);
    case SodirErrorKind::UnknownDatasetStem:
      return fmt::format("unknown dataset stem: {}", error.text);
    case SodirErrorKind::Csv:
      return fmt::format("csv error: {}", error.text);
    case SodirErrorKind::Malformed:
      return fmt::format("malformed: {}", error.text);
    case SodirErrorKind::Busy:
      return fmt::format("workdir busy: another refresh run holds {}", error.text);
  }
  // Reached only when kind holds a value outside the listed enumerators, which then yields an
  // empty string.
  return {};
}

}  // namespace sodir
