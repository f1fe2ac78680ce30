/*
 * Runs HTTP transfers through libcurl's easy interface. Agent::stream checks and builds the
 * request headers, takes a pooled easy handle from the state that all copies of an agent share,
 * sets its options and performs the transfer while the header and write callbacks fill a Transfer
 * record. Header lines build up the head of the latest response, and the first body chunk (or the
 * end of a bodiless transfer) hands that head to the caller before any body byte. send and
 * stream_to_file are built on stream: send gathers the body into a string, and stream_to_file
 * writes it to a file opened only after a head with a status below 400. Exceptions from handlers
 * are kept in the Transfer and rethrown once the handle is back in the pool.
 */
#include "http/agent.h"

#include <curl/curl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <exception>
#include <mutex>
#include <system_error>

#include "util/fresh_file.h"
#include "util/write_all.h"

namespace http {

namespace {

// Idle easy handles kept per agent; each keeps its own live connections.
constexpr size_t kMaxIdleHandles = 16;
// Passed to CURLOPT_MAXREDIRS; a longer chain makes curl_easy_perform fail, which stream reports
// as Transport.
constexpr long kMaxRedirects = 5;

// curl_global_init has to run before other libcurl calls; std::call_once makes the first Shared
// constructor run it once, even when agents are built on several threads at the same time.
void InitCurlOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool IsAsciiSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Strips spaces, tabs, CR and LF from both ends, so the CRLF that ends each header line from curl
// goes too; an all-space text becomes empty.
std::string_view TrimAscii(std::string_view text) {
  while (!text.empty() && IsAsciiSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsAsciiSpace(text.back())) text.remove_suffix(1);
  return text;
}

// Folds only A-Z, so other bytes must match exactly: "Content-Length" equals "content-length", and
// texts of different sizes fail at once.
bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// A header text that holds CR, LF or NUL would inject or cut header lines.
bool HasLineBreakOrNul(std::string_view text) {
  // The explicit length 3 keeps the NUL inside the view; a bare "\r\n\0" literal would end at the
  // NUL.
  return text.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

// The status of a line such as "HTTP/1.1 206 Partial Content", or 0.
uint16_t ParseStatusLine(std::string_view line) {
  // Reads exactly three digits after the first space: "HTTP/2 404" gives 404, "HTTP/1.1 20 OK"
  // stops after two digits and gives 0, and "HTTP/1.1 2000" stops after three and gives 200.
  size_t space = line.find(' ');
  if (space == std::string_view::npos) return 0;
  uint16_t status = 0;
  size_t digits = 0;
  for (size_t i = space + 1; i < line.size() && line[i] >= '0' && line[i] <= '9' && digits < 3;
       ++i, ++digits) {
    status = static_cast<uint16_t>(status * 10 + (line[i] - '0'));
  }
  return digits == 3 ? status : 0;
}

// The state of one transfer, seen by the curl callbacks.
struct Transfer {
  // Point to the caller's handlers and are valid only while stream runs.
  const HeadHandler* on_head = nullptr;
  const ChunkHandler* on_chunk = nullptr;
  ResponseHead head;
  // Once true, later header lines (trailers) are ignored and the head is not handed over again.
  bool head_delivered = false;
  bool stopped = false;  // a handler ended the transfer
  // An exception thrown inside a callback (by a handler, or an allocation
  // failure). It must not unwind through libcurl's C frames: the callback
  // ends the transfer and `Agent::stream` rethrows it once curl has returned.
  std::exception_ptr thrown;
};

// Hands the head over once; false when the handler ends the transfer.
bool DeliverHead(Transfer* transfer) {
  transfer->head_delivered = true;
  // An empty std::function counts as accepting the head, so a default HeadHandler lets the body
  // through.
  if (*transfer->on_head && !(*transfer->on_head)(transfer->head)) {
    transfer->stopped = true;
    return false;
  }
  return true;
}

// Collects the header lines of each response; a status line starts a new
// response (redirects and interim answers come before the final one).
size_t CollectHeaderLine(Transfer* transfer, const char* data, size_t length) {
  if (transfer->head_delivered) return length;  // trailers after the body
  std::string_view line = TrimAscii(std::string_view(data, length));
  // Each status line resets the head: after a 301 followed by "HTTP/1.1 200 OK", only the 200's
  // headers remain. The blank line that closes a header block has no colon and is skipped.
  if (line.starts_with("HTTP/")) {
    transfer->head = ResponseHead{};
    transfer->head.status = ParseStatusLine(line);
  } else if (size_t colon = line.find(':'); colon != std::string_view::npos && colon > 0) {
    transfer->head.headers.emplace_back(std::string(TrimAscii(line.substr(0, colon))),
                                        std::string(TrimAscii(line.substr(colon + 1))));
  }
  return length;
}

size_t DeliverBodyChunk(Transfer* transfer, const char* data, size_t length) {
  // The head goes out at the first body byte, when the last status line seen is the final
  // response's.
  if (!transfer->head_delivered && !DeliverHead(transfer)) return CURL_WRITEFUNC_ERROR;
  // An empty chunk handler accepts every chunk.
  if (*transfer->on_chunk && !(*transfer->on_chunk)(std::string_view(data, length))) {
    transfer->stopped = true;
    // The error return makes curl_easy_perform fail, but stream checks `stopped` before the curl
    // code, so an early end is not reported as an error.
    return CURL_WRITEFUNC_ERROR;
  }
  return length;
}

// The curl callbacks: each runs its step and keeps any exception it throws in
// the transfer, returning a value that makes curl end the transfer (0 for a
// header, CURL_WRITEFUNC_ERROR for a body chunk).
size_t OnHeaderLine(char* data, size_t size, size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  try {
    // curl passes the byte count as size times count.
    return CollectHeaderLine(transfer, data, size * count);
  } catch (...) {
    transfer->thrown = std::current_exception();
    // Returning a count other than the length given makes curl abort the transfer.
    return 0;
  }
}

size_t OnBodyChunk(char* data, size_t size, size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  try {
    return DeliverBodyChunk(transfer, data, size * count);
  } catch (...) {
    transfer->thrown = std::current_exception();
    return CURL_WRITEFUNC_ERROR;
  }
}

// Owns a curl header list.
struct HeaderListGuard {
  curl_slist* list = nullptr;
  ~HeaderListGuard() { curl_slist_free_all(list); }
  bool append(const std::string& line) {
    // On failure curl_slist_append returns null and leaves the old list as it was, so `list`
    // changes only on success and the guard still frees everything.
    curl_slist* grown = curl_slist_append(list, line.c_str());
    if (grown == nullptr) return false;
    list = grown;
    return true;
  }
};

// Closes a file descriptor once.
struct FdGuard {
  int fd = -1;
  ~FdGuard() {
    if (fd >= 0) ::close(fd);
  }
  // Returns the result of close so that a failed close can be reported; setting fd to -1 keeps the
  // destructor from closing it a second time.
  int release_and_close() {
    int result = ::close(fd);
    fd = -1;
    return result;
  }
};

// Reads errno, so it must be called straight after the failing call, before anything else can
// change errno.
std::error_code LastOsError() { return std::error_code(errno, std::generic_category()); }

}  // namespace

// Returns the first match in arrival order, as a trimmed copy.
std::optional<std::string> ResponseHead::header(std::string_view name) const {
  for (const auto& [key, value] : headers) {
    if (EqualsIgnoringAsciiCase(key, name)) return std::string(TrimAscii(value));
  }
  return std::nullopt;
}

// The state behind every copy of one agent: the configuration, the DNS and
// TLS-session share with its locks, and the idle easy handles (which keep
// their live connections between requests).
struct Agent::Shared {
  // If curl_share_init fails, share stays null and transfers run without sharing DNS answers or
  // TLS sessions.
  explicit Shared(AgentConfig agent_config) : config(std::move(agent_config)) {
    InitCurlOnce();
    share = curl_share_init();
    if (share != nullptr) {
      curl_share_setopt(share, CURLSHOPT_LOCKFUNC, &Shared::Lock);
      curl_share_setopt(share, CURLSHOPT_UNLOCKFUNC, &Shared::Unlock);
      // curl keeps this pointer, which is why Shared is neither copied nor moved and lives behind
      // a shared_ptr.
      curl_share_setopt(share, CURLSHOPT_USERDATA, this);
      curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
      curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
    }
  }

  ~Shared() {
    for (CURL* handle : idle) curl_easy_cleanup(handle);
    if (share != nullptr) curl_share_cleanup(share);
  }

  Shared(const Shared&) = delete;
  Shared& operator=(const Shared&) = delete;

  // curl calls Lock and Unlock around each use of the shared DNS cache and session store, from
  // whichever thread runs the transfer. There is one mutex per kind of data, and the access kind
  // is ignored, so shared reads also lock exclusively.
  static void Lock(CURL*, curl_lock_data data, curl_lock_access, void* user) {
    static_cast<Shared*>(user)->share_locks[data].lock();
  }
  static void Unlock(CURL*, curl_lock_data data, void* user) {
    static_cast<Shared*>(user)->share_locks[data].unlock();
  }

  // Under pool_mu, reuses the most recently released handle; when none is idle, it creates one
  // outside the lock, and that call can return null.
  CURL* acquire() {
    {
      std::lock_guard<std::mutex> lock(pool_mu);
      if (!idle.empty()) {
        CURL* handle = idle.back();
        idle.pop_back();
        return handle;
      }
    }
    return curl_easy_init();
  }

  // Resets the options of `handle` (its connections stay open) and keeps it.
  void release(CURL* handle) {
    // Clears the options stream set, including pointers to its stack data such as the Transfer and
    // the error buffer, so the next user starts clean while the open connections stay.
    curl_easy_reset(handle);
    std::lock_guard<std::mutex> lock(pool_mu);
    // Past 16 idle handles, each extra handle is cleaned up, which closes its connections.
    if (idle.size() < kMaxIdleHandles) {
      idle.push_back(handle);
    } else {
      curl_easy_cleanup(handle);
    }
  }

  AgentConfig config;
  CURLSH* share = nullptr;
  // Indexed by curl_lock_data, so every kind of data curl can lock has a mutex of its own.
  std::array<std::mutex, CURL_LOCK_DATA_LAST> share_locks;
  std::mutex pool_mu;
  std::vector<CURL*> idle;
};

Agent::Agent(AgentConfig config) : shared_(std::make_shared<Shared>(std::move(config))) {}

const AgentConfig& Agent::config() const { return shared_->config; }

std::expected<ResponseHead, HttpError> Agent::stream(const Request& request,
                                                     const HeadHandler& on_head,
                                                     const ChunkHandler& on_chunk) const {
  const AgentConfig& config = shared_->config;
  // Checked on every request, since the user agent goes into a header line.
  if (HasLineBreakOrNul(config.user_agent)) {
    return std::unexpected(HttpError::Transport("user agent holds a line break or NUL"));
  }
  HeaderListGuard headers;
  // The Accept line goes first, and the request's own headers follow in their order.
  if (!headers.append("Accept: */*")) {
    return std::unexpected(HttpError::Transport("out of memory building request headers"));
  }
  for (const auto& [name, value] : request.headers) {
    // Rejects empty names, names holding a colon (such as "X-A:B") and any CR, LF or NUL that
    // would split the header line.
    if (name.empty() || HasLineBreakOrNul(name) || HasLineBreakOrNul(value) ||
        name.find(':') != std::string::npos) {
      return std::unexpected(HttpError::Transport("malformed request header " + name));
    }
    if (!headers.append(name + ": " + value)) {
      return std::unexpected(HttpError::Transport("out of memory building request headers"));
    }
  }

  CURL* handle = shared_->acquire();
  if (handle == nullptr) return std::unexpected(HttpError::Transport("cannot create HTTP handle"));

  Transfer transfer;
  transfer.on_head = &on_head;
  transfer.on_chunk = &on_chunk;
  // Must outlive curl_easy_perform, since curl writes its error text here.
  char error_text[CURL_ERROR_SIZE] = {};

  curl_easy_setopt(handle, CURLOPT_URL, request.url.c_str());
  if (shared_->share != nullptr) curl_easy_setopt(handle, CURLOPT_SHARE, shared_->share);
  curl_easy_setopt(handle, CURLOPT_USERAGENT, config.user_agent.c_str());
  // The list is owned by `headers`, which lives until stream returns, past the end of the
  // transfer.
  curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers.list);
  curl_easy_setopt(handle, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
  // Keeps curl from using signals for its time-outs, which is needed when transfers run on several
  // threads.
  curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
  // An empty proxy together with NOPROXY "*" keeps curl from taking a proxy from the environment.
  curl_easy_setopt(handle, CURLOPT_PROXY, "");
  curl_easy_setopt(handle, CURLOPT_NOPROXY, "*");
  curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(handle, CURLOPT_MAXREDIRS, kMaxRedirects);
  curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(config.connect_timeout.count()));
  // A speed under 1 byte per second for the whole stall span ends the transfer, and then no
  // overall limit is set. Otherwise the request's timeout replaces the agent's (request 5000 ms,
  // agent 30000 ms gives 5000 ms), and with neither set there is no limit.
  if (request.stall_timeout) {
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_TIME, static_cast<long>(request.stall_timeout->count()));
  } else if (auto timeout = request.timeout ? request.timeout : config.timeout) {
    curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, static_cast<long>(timeout->count()));
  }
  if (request.accept_gzip) curl_easy_setopt(handle, CURLOPT_ACCEPT_ENCODING, "gzip");
  // With NOBODY the write callback never runs, so the head is handed over after the transfer ends.
  if (request.method == Method::Head) curl_easy_setopt(handle, CURLOPT_NOBODY, 1L);
  curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, error_text);
  curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, &OnHeaderLine);
  curl_easy_setopt(handle, CURLOPT_HEADERDATA, &transfer);
  curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &OnBodyChunk);
  curl_easy_setopt(handle, CURLOPT_WRITEDATA, &transfer);

  CURLcode code = curl_easy_perform(handle);
  // The handle goes back to the pool before any rethrow or return, so an exception reaches the
  // caller only after the handle is released.
  shared_->release(handle);  // `error_text` keeps its text

  // A kept exception wins over every other outcome.
  if (transfer.thrown) std::rethrow_exception(transfer.thrown);
  // A transfer ended by a handler returns the head collected so far, even though curl reports a
  // write error.
  if (transfer.stopped) return transfer.head;
  if (code != CURLE_OK) {
    return std::unexpected(
        HttpError::Transport(error_text[0] != '\0' ? error_text : curl_easy_strerror(code)));
  }
  // Covers transfers with no body, such as a HEAD request or an empty response; the handler's
  // answer no longer changes the result here.
  if (!transfer.head_delivered) DeliverHead(&transfer);
  return transfer.head;
}

std::expected<Response, HttpError> Agent::send(const Request& request) const {
  Response response;
  // An empty head handler accepts every status, so 4xx and 5xx bodies are read too.
  auto head = stream(request, HeadHandler{}, [&response](std::string_view chunk) {
    response.body.append(chunk);
    return true;
  });
  if (!head) return std::unexpected(std::move(head.error()));
  response.head = std::move(*head);
  return response;
}

std::expected<StreamedFile, HttpError> Agent::stream_to_file(const Request& request,
                                                             const std::filesystem::path& path,
                                                             const FileSink& sink) const {
  StreamedFile result;
  std::optional<HttpError> failure;
  FdGuard file;
  // Runs once with the final head. A status of 400 or more stops before any file is opened, so the
  // file at `path` is left untouched.
  auto on_head = [&](const ResponseHead& head) {
    if (head.status >= 400) {
      failure = HttpError::Status(head.status, request.url);
      return false;
    }
    // Appends only when the sink asks for it and the answer is 206; a 200 to a Range request
    // writes a fresh file instead.
    result.appended = sink.append_on_partial && head.status == 206;
    auto opened = result.appended ? util::open_for_append(path) : util::create_fresh_file(path);
    if (!opened) {
      failure = HttpError::Io("open " + path.string(), opened.error());
      return false;
    }
    file.fd = *opened;
    if (sink.on_open) sink.on_open(head, result.appended);
    return true;
  };
  auto on_chunk = [&](std::string_view chunk) {
    // file.fd is valid here because on_head ran first and returned true.
    if (!util::write_all(file.fd, chunk)) {
      failure = HttpError::Io("write " + path.string(), LastOsError());
      return false;
    }
    result.bytes_written += chunk.size();
    if (sink.on_progress) sink.on_progress(result.bytes_written);
    return true;
  };
  auto head = stream(request, on_head, on_chunk);
  // Closes here rather than in the guard so that a failed close is reported; an earlier failure
  // keeps precedence.
  if (file.fd >= 0 && file.release_and_close() != 0 && !failure) {
    failure = HttpError::Io("close " + path.string(), LastOsError());
  }
  // Handler failures are checked first, because a transfer a handler ended returns a head, not an
  // error.
  if (failure) return std::unexpected(std::move(*failure));
  if (!head) return std::unexpected(std::move(head.error()));
  result.head = std::move(*head);
  return result;
}

}  // namespace http
