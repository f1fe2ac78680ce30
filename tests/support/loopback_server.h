#ifndef PLOXEN_TESTS_SUPPORT_LOOPBACK_SERVER_H_
#define PLOXEN_TESTS_SUPPORT_LOOPBACK_SERVER_H_

#include <httplib.h>

#include <cstdint>
#include <string>
#include <thread>

namespace testing_support {

// An HTTP server on 127.0.0.1 and a free port, run in a thread of its own.
// Register handlers through `server()` first, then call Start(); the
// destructor stops it.
class LoopbackServer {
 public:
  LoopbackServer() = default;
  ~LoopbackServer();
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  httplib::Server& server() { return server_; }

  // Binds, starts serving and waits until the server accepts connections.
  void Start();

  // "http://127.0.0.1:<port>" followed by `path` (which starts with "/").
  std::string Url(const std::string& path) const;

  int port() const { return port_; }

 private:
  httplib::Server server_;
  std::thread thread_;
  int port_ = -1;
};

// `text` compressed in the gzip format.
std::string Gzip(const std::string& text);

// `decoded_bytes` zero bytes compressed in the gzip format (a small fraction
// of their size), built without holding them in memory.
std::string GzipZeros(uint64_t decoded_bytes);

}  // namespace testing_support

#endif  // PLOXEN_TESTS_SUPPORT_LOOPBACK_SERVER_H_
