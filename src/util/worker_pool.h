#ifndef PLOXEN_UTIL_WORKER_POOL_H_
#define PLOXEN_UTIL_WORKER_POOL_H_

// The process-wide worker pool (oneTBB's) on which the parallel passes map
// their items. It starts with the first parallel call; a WorkerPoolScope
// around each call of the module that uses it ends its threads again before
// the call returns.

#include <cstddef>
#include <functional>
#include <memory>

namespace util {

// Holds the process-wide worker pool for the length of a run; on destruction
// waits until the pool's worker threads have ended, so that no thread of the
// run outlives it.
class WorkerPoolScope {
 public:
  WorkerPoolScope();
  ~WorkerPoolScope();
  WorkerPoolScope(const WorkerPoolScope&) = delete;
  WorkerPoolScope& operator=(const WorkerPoolScope&) = delete;

 private:
  struct Handle;
  std::unique_ptr<Handle> handle_;
};

// Runs task(0) ... task(count - 1) on the worker pool and returns when all
// have ended. The tasks must not throw.
void run_in_parallel(size_t count, const std::function<void(size_t)>& task);

}  // namespace util

#endif  // PLOXEN_UTIL_WORKER_POOL_H_
