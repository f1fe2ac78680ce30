/*
 * Forks a child that opens the file, tries a non-blocking exclusive flock and reports the outcome
 * as one byte over a pipe, then pauses until killed. The constructor blocks on that byte to set
 * holds_; kill() sends SIGKILL, reaps the child and forgets its pid.
 */
#include "support/lock_holder.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

namespace testing_support {

LockHolder::LockHolder(const std::filesystem::path& path) {
  const std::string name = path.string();
  int ready[2];
  // Without a pipe no child is forked: pid_ stays -1, holds_ false, and kill() returns false.
  if (::pipe(ready) != 0) return;
  pid_ = ::fork();
  if (pid_ == 0) {
    ::close(ready[0]);
    int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    // LOCK_NB makes a lock held elsewhere report 'n' instead of blocking the child.
    char held = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0 ? 'y' : 'n';
    if (::write(ready[1], &held, 1) != 1) _exit(1);
    // The child never returns into test code; it holds the lock until the signal arrives.
    for (;;) ::pause();
  }
  ::close(ready[1]);
  char held = 'n';
  // A failed fork (pid_ -1) leaves holds_ false without reading.
  holds_ = pid_ > 0 && ::read(ready[0], &held, 1) == 1 && held == 'y';
  ::close(ready[0]);
}

bool LockHolder::kill() {
  if (pid_ <= 0) return false;
  ::kill(pid_, SIGKILL);
  int status = 0;
  pid_t waited = ::waitpid(pid_, &status, 0);
  // True only when the reaped child ended through SIGKILL.
  bool killed = waited == pid_ && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
  // Cleared so the destructor's call does nothing after an explicit kill().
  pid_ = -1;
  return killed;
}

}  // namespace testing_support
