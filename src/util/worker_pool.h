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

// run_in_parallel(count, task) started on the worker pool while the calling
// thread goes on with other work; wait() (or destruction) returns when all
// tasks have ended, the calling thread taking tasks meanwhile. With one
// worker the tasks run only then, on the calling thread. `task` must not
// throw and must outlive the run.
class BackgroundRun {
 public:
  BackgroundRun(size_t count, const std::function<void(size_t)>& task);
  ~BackgroundRun();
  BackgroundRun(const BackgroundRun&) = delete;
  BackgroundRun& operator=(const BackgroundRun&) = delete;

  void wait();

 private:
  struct Group;
  std::unique_ptr<Group> group_;
};

}  // namespace util

#endif  // PLOXEN_UTIL_WORKER_POOL_H_
