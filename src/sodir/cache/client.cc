/*
 * Maps a failed HTTP request to a Sodir error, treating throttling and server-side statuses as
 * rate limiting that reports the configured retry count.
 */
#include "sodir/cache/client.h"

namespace sodir::cache {

SodirError from_http_error(const http::HttpError& error, uint64_t max_retries) {
  switch (error.kind) {
    case http::HttpErrorKind::Transport:
      return SodirError::Http(error.text);
    case http::HttpErrorKind::Io:
      return SodirError::Io(error.text);
    case http::HttpErrorKind::Status:
      if (error.status == 429 || (error.status >= 500 && error.status <= 599)) {
        return SodirError::RateLimited(max_retries);
      }
      return SodirError::BadResponse(error.status, error.url);
  }
  // Reached only for a kind value the switch does not name; it falls back to the transport text.
  return SodirError::Http(error.text);
}

}  // namespace sodir::cache
