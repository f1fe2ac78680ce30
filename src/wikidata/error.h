#ifndef PLOXEN_WIKIDATA_ERROR_H_
#define PLOXEN_WIKIDATA_ERROR_H_

#include <cstdint>
#include <expected>
#include <string>

namespace wikidata {

// The variants of WikidataError, in their fixed order.
enum class WikidataErrorKind : uint8_t {
  Io,
  Http,
  BadResponse,
  Malformed,
  Busy,
};

// The error of the dump keeper. `text` holds the OS error's description for
// Io, the transport failure for Http, the URL for BadResponse and the problem
// for Malformed and the workdir for Busy.
struct WikidataError {
  WikidataErrorKind kind = WikidataErrorKind::Io;
  std::string text;
  uint16_t status = 0;  // BadResponse

  static WikidataError Io(std::string os_error_text);
  static WikidataError Http(std::string failure);
  static WikidataError BadResponse(uint16_t status, std::string url);
  static WikidataError Malformed(std::string what);
  // Another dump download holds the workdir `workdir`.
  static WikidataError Busy(std::string workdir);
};

// The display text: "io error: {}", "http error: {}", "bad response: {} for {}",
// "malformed: {}" or "workdir busy: another dump download holds {}".
std::string message(const WikidataError& error);

template <typename T>
using WikidataResult = std::expected<T, WikidataError>;

}  // namespace wikidata

#endif  // PLOXEN_WIKIDATA_ERROR_H_
