#ifndef PLOXEN_TESTS_SUPPORT_LOCK_HOLDER_H_
#define PLOXEN_TESTS_SUPPORT_LOCK_HOLDER_H_

#include <sys/types.h>

#include <filesystem>

namespace testing_support {

// A child process that takes the exclusive flock of the file at `path`
// (created when missing), as a run takes its lock, and holds it until it is
// killed, as a run that dies. After the fork the child makes system calls
// only, so it is safe beside this process's threads: a child that allocated
// could wait forever on a lock that a parent thread held at the fork.
class LockHolder {
 public:
  explicit LockHolder(const std::filesystem::path& path);
  ~LockHolder() { kill(); }

  LockHolder(const LockHolder&) = delete;
  LockHolder& operator=(const LockHolder&) = delete;

  // Whether the child took the lock.
  bool holds() const { return holds_; }

  // Ends the child with SIGKILL and waits for it; whether it ended by that
  // signal (false when no child is left).
  bool kill();

 private:
  pid_t pid_ = -1;
  bool holds_ = false;
};

}  // namespace testing_support

#endif  // PLOXEN_TESTS_SUPPORT_LOCK_HOLDER_H_
