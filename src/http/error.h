#ifndef PLOXEN_HTTP_ERROR_H_
#define PLOXEN_HTTP_ERROR_H_

#include <cstdint>
#include <string>
#include <system_error>

namespace http {

// The variants of HttpError, in their fixed order.
enum class HttpErrorKind : uint8_t {
  Status,
  Transport,
  Io,
};

// The error of every dataset-client operation. Status carries the final
// HTTP status (400 or more) and the URL as the caller gave it; Transport a
// description of a failure to obtain a response or its body; Io the
// operating-system error of a file operation.
struct HttpError {
  HttpErrorKind kind = HttpErrorKind::Transport;
  uint16_t status = 0;   // Status
  std::string url;       // Status
  std::string text;      // Transport: the failure; Io: the OS error's description
  std::error_code code;  // Io
  // Transport: whether another attempt may succeed (not so for a body past
  // the size bound or one that memory cannot hold).
  bool transient = true;

  static HttpError Status(uint16_t status, std::string url);
  static HttpError Transport(std::string failure, bool transient = true);
  // `context` names the failing step and its path, e.g. "write /a/b.tmp".
  static HttpError Io(const std::string& context, std::error_code code);
};

// The display text: "http {} for {}", "transport error: {}" or "io error: {}".
std::string message(const HttpError& error);

// True for the errors the retry loop tries again: transient Transport failures
// and the statuses 429 and 500 to 599.
bool is_retryable(const HttpError& error);

}  // namespace http

#endif  // PLOXEN_HTTP_ERROR_H_
