#ifndef PLOXEN_SODIR_ERROR_H_
#define PLOXEN_SODIR_ERROR_H_

#include <cstdint>
#include <expected>
#include <string>

namespace sodir {

// The variants of SodirError; the order is their index.
enum class SodirErrorKind : uint8_t {
  Io,
  Http,
  RateLimited,
  BadResponse,
  Decode,
  UnknownDatasetStem,
  Csv,
  Malformed,
  Busy,
};

// The one error value of the Sodir side: download, cache index, CSV tables,
// preprocessing, derived tables and enhancement. `text` holds the variant's
// text (the input/output failure for Io, the transport failure for Http, the
// URL for BadResponse, the dataset name for UnknownDatasetStem, ...).
struct SodirError {
  SodirErrorKind kind = SodirErrorKind::Io;
  std::string text;
  uint64_t retries = 0;  // RateLimited
  uint16_t status = 0;   // BadResponse

  static SodirError Io(std::string io_failure);
  static SodirError Http(std::string transport_failure);
  static SodirError RateLimited(uint64_t retries);
  static SodirError BadResponse(uint16_t status, std::string url);
  static SodirError Decode(std::string what);
  static SodirError UnknownDatasetStem(std::string name);
  static SodirError Csv(std::string what);
  static SodirError Malformed(std::string what);
  // Another refresh run holds the workdir `workdir`.
  static SodirError Busy(std::string workdir);
};

// The whole display text of `error`: "io error: {}", "http error: {}",
// "rate limited after {} retries; back off and try again later",
// "bad response: {status} for {url}", "decode error: {}",
// "unknown dataset stem: {}", "csv error: {}", "malformed: {}" or
// "workdir busy: another refresh run holds {}".
std::string message(const SodirError& error);

template <typename T>
using SodirResult = std::expected<T, SodirError>;

}  // namespace sodir

#endif  // PLOXEN_SODIR_ERROR_H_
