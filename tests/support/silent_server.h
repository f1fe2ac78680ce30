#ifndef PLOXEN_TESTS_SUPPORT_SILENT_SERVER_H_
#define PLOXEN_TESTS_SUPPORT_SILENT_SERVER_H_

#include <string>

namespace testing_support {

// A TCP listener on 127.0.0.1 that lets connections complete (the kernel
// accepts them into its backlog) but never reads a request nor answers one:
// a server that hangs. The destructor closes it.
class SilentServer {
 public:
  SilentServer();
  ~SilentServer();
  SilentServer(const SilentServer&) = delete;
  SilentServer& operator=(const SilentServer&) = delete;

  // "http://127.0.0.1:<port>" followed by `path` (which starts with "/").
  std::string Url(const std::string& path) const;

 private:
  int fd_ = -1;
  int port_ = -1;
};

}  // namespace testing_support

#endif  // PLOXEN_TESTS_SUPPORT_SILENT_SERVER_H_
