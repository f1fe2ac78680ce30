#ifndef PLOXEN_UTIL_RUN_LOCK_H_
#define PLOXEN_UTIL_RUN_LOCK_H_

// An advisory lock that one run holds on a directory for its whole length,
// so that a second run over the same files fails at once instead of
// interleaving with the first. It is an exclusive flock on a lock file in
// that directory. It is released explicitly when the holder is dropped, and
// by the system when its process ends in any way (a killed run never blocks
// the next); it excludes another holder in this process as well as in any
// other. A flock belongs to the open file, which a process forked while the
// lock is held shares: the explicit release frees the lock for that child
// too, so the lock never outlives its run. The lock file itself stays on
// disk; it is never removed, since a run that removed it could let a later
// one lock a new file while the old one is still held. Only writers that take
// the same lock are kept out. The file is opened close-on-exec, and read-only
// when it cannot be opened for writing (one left by another user of a shared
// workdir): a flock needs no write access.

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include "util/fresh_file.h"

namespace util {

// Why a lock was not taken.
struct LockFailure {
  bool held = false;           // another holder has it
  std::filesystem::path path;  // the lock file
  std::error_code code;        // the error of opening or locking the lock file
};

// "lock {path}: {OS error text}", e.g. "lock /w/csv/.refresh.lock: Is a directory".
std::string describe(const LockFailure& failure);

class RunLock {
 public:
  // Takes the lock on `lock_file` without waiting, creating the file (mode
  // 0666 less the umask) when it is missing; an existing file that this
  // process may not write is opened read-only. Fails with `held` when another
  // holder has it, else with the error of the open or the lock: a link at
  // `lock_file` is not followed (ELOOP), anything but a regular file there is
  // EINVAL (a directory is EISDIR), and a file that can be opened neither
  // way gives the error of opening it for writing.
  static std::expected<RunLock, LockFailure> try_acquire(const std::filesystem::path& lock_file);

  RunLock(RunLock&& other) noexcept;
  RunLock& operator=(RunLock&& other) noexcept;
  RunLock(const RunLock&) = delete;
  RunLock& operator=(const RunLock&) = delete;

  // Releases the lock (LOCK_UN, for every process sharing the open file),
  // then closes the file.
  ~RunLock();

 private:
  explicit RunLock(int fd) : fd_(fd) {}
  void release();

  int fd_ = -1;
};

// Takes the lock on the lock file `lock_name` in `dir` (RunLock::try_acquire)
// and, once it holds it, removes the temporary files of the targets that
// `is_target` accepts which a killed holder left in `dir`
// (remove_stale_temporaries in util/fresh_file.h): every run that writes
// those targets holds this lock, so none of them is a live run's. Refused,
// it removes nothing.
std::expected<RunLock, LockFailure> lock_directory(const std::filesystem::path& dir,
                                                   std::string_view lock_name,
                                                   const IsTarget& is_target);

}  // namespace util

#endif  // PLOXEN_UTIL_RUN_LOCK_H_
