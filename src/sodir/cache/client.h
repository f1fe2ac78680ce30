#ifndef PLOXEN_SODIR_CACHE_CLIENT_H_
#define PLOXEN_SODIR_CACHE_CLIENT_H_

#include <cstdint>
#include <string>

#include "http/dataset_client.h"
#include "http/error.h"
#include "sodir/cache/catalogue.h"
#include "sodir/error.h"

namespace sodir::cache {

// The Sodir side's HTTP client: the shared dataset client (copies share its
// connections and rate limit), the retry count it was configured with (only
// reported in RateLimited errors) and the FactMaps REST root that service
// paths are appended to.
struct SodirClient {
  uint64_t max_retries = 3;
  http::DatasetClient http;
  std::string rest_root = std::string(kFactmapsRestRoot);
};

// The Sodir error for a failed request: Transport -> Http (same text), Io ->
// Io, status 429 or 500-599 -> RateLimited(max_retries), any other status ->
// BadResponse(status, url).
SodirError from_http_error(const http::HttpError& error, uint64_t max_retries);

}  // namespace sodir::cache

#endif  // PLOXEN_SODIR_CACHE_CLIENT_H_
