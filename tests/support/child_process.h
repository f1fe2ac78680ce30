#ifndef PLOXEN_TESTS_SUPPORT_CHILD_PROCESS_H_
#define PLOXEN_TESTS_SUPPORT_CHILD_PROCESS_H_

#include <httplib.h>
#include <sys/types.h>

#include <functional>
#include <string>

namespace testing_support {

// A function run in a forked child process, for tests of two runs at once.
// A fork copies the calling thread alone, so a child could wait forever on a
// lock that another thread held at the fork: tests fork before they start
// threads of their own, and run their servers in a ServerProcess.
class ChildProcess {
 public:
  // Forks; the child runs `work`, sends back the text it returns and ends.
  explicit ChildProcess(const std::function<std::string()>& work);
  // Kills a child still running and waits for it.
  ~ChildProcess() { Kill(); }

  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // Waits for the child to end and returns its text; "died" when it ended
  // without sending one (killed, or crashed).
  std::string Result();

  // Ends the child with SIGKILL and waits for it.
  void Kill();

 private:
  pid_t pid_ = -1;
  int output_ = -1;  // read end of the child's pipe
};

// An HTTP server on 127.0.0.1 and a free port in a process of its own, so
// that the test process keeps a single thread and may fork run processes
// beside it. `routes` registers the handlers in that process; what they see
// does not reach the test except through files.
class ServerProcess {
 public:
  explicit ServerProcess(const std::function<void(httplib::Server&)>& routes);
  ~ServerProcess();

  ServerProcess(const ServerProcess&) = delete;
  ServerProcess& operator=(const ServerProcess&) = delete;

  // "http://127.0.0.1:<port>" followed by `path` (which starts with "/").
  std::string Url(const std::string& path) const;

 private:
  pid_t pid_ = -1;
  int port_ = -1;
};

}  // namespace testing_support

#endif  // PLOXEN_TESTS_SUPPORT_CHILD_PROCESS_H_
