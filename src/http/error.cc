/*
 * Builds HttpError values through three factories, each filling only the fields its kind uses. It
 * also turns a value into display text and decides whether the retry loop tries again.
 */
#include "http/error.h"

#include <fmt/format.h>

#include <utility>

namespace http {

HttpError HttpError::Status(uint16_t status, std::string url) {
  HttpError error;
  error.kind = HttpErrorKind::Status;
  error.status = status;
  error.url = std::move(url);
  return error;
}

HttpError HttpError::Transport(std::string failure, bool transient) {
  HttpError error;
  error.kind = HttpErrorKind::Transport;
  error.text = std::move(failure);
  error.transient = transient;
  return error;
}

HttpError HttpError::Io(const std::string& context, std::error_code code) {
  HttpError error;
  error.kind = HttpErrorKind::Io;
  // The text joins the caller's context and the OS description, e.g. "write /a/b.tmp: " followed
  // by the message.
  error.text = fmt::format("{}: {}", context, code.message());
  error.code = code;
  return error;
}

std::string message(const HttpError& error) {
  switch (error.kind) {
    case HttpErrorKind::Status:
      return fmt::format("http {} for {}", error.status, error.url);
    case HttpErrorKind::Transport:
      return fmt::format("transport error: {}", error.text);
    case HttpErrorKind::Io:
      return fmt::format("io error: {}", error.text);
  }
  // Reached only when kind holds a value outside the three enumerators; gives an empty text.
  return {};
}

bool is_retryable(const HttpError& error) {
  switch (error.kind) {
    case HttpErrorKind::Transport:
      return error.transient;
    case HttpErrorKind::Status:
      // Example: 429 and 503 are retried; 404 and 600 are not.
      return error.status == 429 || (error.status >= 500 && error.status <= 599);
    case HttpErrorKind::Io:
      return false;
  }
  return false;
}

}  // namespace http
