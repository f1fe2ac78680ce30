/*
 * Builds WikidataError values through one factory per kind and renders them as display text. Each
 * factory goes through the shared Make helper, and only BadResponse also sets the status, which
 * message prints before the URL.
 */
#include "wikidata/error.h"

#include <fmt/format.h>

#include <utility>

namespace wikidata {

namespace {

// Fields not set here keep their declared defaults, so status stays 0 for every kind but
// BadResponse.
WikidataError Make(WikidataErrorKind kind, std::string text) {
  WikidataError error;
  error.kind = kind;
  error.text = std::move(text);
  return error;
}

}  // namespace

WikidataError WikidataError::Io(std::string os_error_text) {
  return Make(WikidataErrorKind::Io, std::move(os_error_text));
}

WikidataError WikidataError::Http(std::string failure) {
  return Make(WikidataErrorKind::Http, std::move(failure));
}

WikidataError WikidataError::BadResponse(uint16_t status, std::string url) {
  WikidataError error = Make(WikidataErrorKind::BadResponse, std::move(url));
  error.status = status;
  return error;
}

WikidataError WikidataError::Malformed(std::string what) {
  return Make(WikidataErrorKind::Malformed, std::move(what));
}

WikidataError WikidataError::Busy(std::string workdir) {
  return Make(WikidataErrorKind::Busy, std::move(workdir));
}

std::string message(const WikidataError& error) {
  switch (error.kind) {
    case WikidataErrorKind::Io:
      return fmt::format("io error: {}", error.text);
    case WikidataErrorKind::Http:
      return fmt::format("http error: {}", error.text);
    case WikidataErrorKind::BadResponse:
      return fmt::format("bad response: {} for {}", error.status, error.text);
    case WikidataErrorKind::Malformed:
      return fmt::format("malformed: {}", error.text);
    case WikidataErrorKind::Busy:
      return fmt::format("workdir busy: another dump download holds {}", error.text);
  }
  // Reached only for a kind value outside the five enumerators, which the switch does not cover;
  // the text is then empty.
  return {};
}

}  // namespace wikidata
