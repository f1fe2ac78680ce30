#ifndef PLOXEN_HTTP_AGENT_H_
#define PLOXEN_HTTP_AGENT_H_

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "http/error.h"

namespace http {

// What every request of one agent shares.
struct AgentConfig {
  std::string user_agent;
  std::chrono::milliseconds connect_timeout{15000};
  // Limit for a whole request (connection, redirects, headers and body);
  // absent means none.
  std::optional<std::chrono::milliseconds> timeout;
};

enum class Method : uint8_t { Get, Head };

using HeaderList = std::vector<std::pair<std::string, std::string>>;

// One request built on an agent. The agent adds Host, User-Agent and
// Accept "*/*"; `headers` adds further ones such as Range or If-Range.
struct Request {
  Method method = Method::Get;
  std::string url;
  HeaderList headers;
  // Send Accept-Encoding "gzip" and decode a gzip-encoded body. Turn it off
  // for downloads whose byte ranges must match the stored file.
  bool accept_gzip = true;
  // When set, the transfer fails once no byte has arrived for this long, and
  // the agent's overall time-out does not apply (for very large downloads).
  std::optional<std::chrono::seconds> stall_timeout;
  // When set (and no stall time-out is), the overall time-out of this
  // request in place of the agent's.
  std::optional<std::chrono::milliseconds> timeout;
};

// The status line and headers of the final response (after redirects).
struct ResponseHead {
  uint16_t status = 0;
  HeaderList headers;  // in arrival order, names as sent

  // The value of the first header named `name` (ASCII case ignored), trimmed.
  std::optional<std::string> header(std::string_view name) const;
};

// A response with its whole body in memory.
struct Response {
  ResponseHead head;
  std::string body;
};

// Called once with the final response's head before any body byte; return
// false to end the transfer there.
using HeadHandler = std::function<bool(const ResponseHead&)>;
// Called with each piece of the (decoded) body; return false to end the
// transfer there.
using ChunkHandler = std::function<bool(std::string_view)>;

// How `Agent::stream_to_file` opens its file. The file is never written
// through a link: a fresh file replaces whatever entry stands at the name,
// and appending refuses a link or anything but a regular file (`Io`).
struct FileSink {
  // On a 206 answer, append to the existing file (which must exist);
  // any other successful answer writes a fresh file.
  bool append_on_partial = false;
  // Called after the file is opened and before the first byte is written,
  // with the head and whether the file is being appended to.
  std::function<void(const ResponseHead&, bool appending)> on_open;
  // Called after each chunk is written, with the bytes written so far by
  // this transfer.
  std::function<void(uint64_t written)> on_progress;
};

// The outcome of `Agent::stream_to_file`.
struct StreamedFile {
  ResponseHead head;
  bool appended = false;
  uint64_t bytes_written = 0;
};

// An HTTP/1.1 agent over TLS (certificates checked against the system's
// trusted roots). Follows up to 5 redirects, only to http and https; takes no
// proxy from the environment. Copies share one pool of connections, DNS
// answers and TLS sessions; an agent may be used from many threads at once.
// Requests sent here go out exactly once: no rate limit, no retry.
class Agent {
 public:
  explicit Agent(AgentConfig config);

  const AgentConfig& config() const;

  // Sends `request` and reads the whole body (none for HEAD). A status of
  // 400 or more is a response here, not an error; a failure to get a
  // response or its body is `Transport`.
  std::expected<Response, HttpError> send(const Request& request) const;

  // Sends `request`, hands the final head to `on_head` and then the body to
  // `on_chunk` piece by piece. A handler returning false ends the transfer
  // early; that is not an error and the head is returned. An exception a
  // handler throws ends the transfer and reaches the caller once the
  // connection is back in the pool.
  std::expected<ResponseHead, HttpError> stream(const Request& request, const HeadHandler& on_head,
                                                const ChunkHandler& on_chunk) const;

  // Streams the body into `path` as it arrives. A status of 400 or more is
  // `Status` (with the request's URL) and leaves the file untouched; a file
  // error is `Io`; a transport failure is `Transport` and the file keeps what
  // was written.
  std::expected<StreamedFile, HttpError> stream_to_file(const Request& request,
                                                        const std::filesystem::path& path,
                                                        const FileSink& sink = {}) const;

 private:
  struct Shared;
  std::shared_ptr<Shared> shared_;
};

}  // namespace http

#endif  // PLOXEN_HTTP_AGENT_H_
