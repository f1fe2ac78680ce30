/*
 * Hides oneTBB behind opaque structs, so the header includes no TBB: WorkerPoolScope attaches a
 * scheduler handle and finalizes it on destruction, run_in_parallel maps the indices through
 * parallel_for, and BackgroundRun queues that same map in a task_group that wait joins.
 */
#include "util/worker_pool.h"

#include <oneapi/tbb/blocked_range.h>
#include <oneapi/tbb/global_control.h>
#include <oneapi/tbb/parallel_for.h>
#include <oneapi/tbb/task_group.h>

#include <new>

namespace util {

struct WorkerPoolScope::Handle {
  tbb::task_scheduler_handle handle{tbb::attach{}};
};

WorkerPoolScope::WorkerPoolScope() : handle_(std::make_unique<Handle>()) {}

WorkerPoolScope::~WorkerPoolScope() { tbb::finalize(handle_->handle, std::nothrow); }

void run_in_parallel(size_t count, const std::function<void(size_t)>& task) {
  // A grain size of 1 lets the range be split down to single indices, so even a few costly tasks
  // can spread over the workers.
  tbb::parallel_for(tbb::blocked_range<size_t>(0, count, 1),
                    [&](const tbb::blocked_range<size_t>& range) {
                      for (size_t i = range.begin(); i != range.end(); ++i) task(i);
                    });
}

struct BackgroundRun::Group {
  tbb::task_group tasks;
};

BackgroundRun::BackgroundRun(size_t count, const std::function<void(size_t)>& task)
    : group_(std::make_unique<Group>()) {
  group_->tasks.run([count, &task] { run_in_parallel(count, task); });
}

BackgroundRun::~BackgroundRun() {
  try {
    wait();
  } catch (...) {
    // Only a task that broke its promise not to throw gets here; a destructor
    // must not throw in turn.
  }
}

void BackgroundRun::wait() { group_->tasks.wait(); }

}  // namespace util
