#include "util/worker_pool.h"

#include <oneapi/tbb/blocked_range.h>
#include <oneapi/tbb/global_control.h>
#include <oneapi/tbb/parallel_for.h>

#include <new>

namespace util {

struct WorkerPoolScope::Handle {
  tbb::task_scheduler_handle handle{tbb::attach{}};
};

WorkerPoolScope::WorkerPoolScope() : handle_(std::make_unique<Handle>()) {}

WorkerPoolScope::~WorkerPoolScope() { tbb::finalize(handle_->handle, std::nothrow); }

void run_in_parallel(size_t count, const std::function<void(size_t)>& task) {
  tbb::parallel_for(tbb::blocked_range<size_t>(0, count, 1),
                    [&](const tbb::blocked_range<size_t>& range) {
                      for (size_t i = range.begin(); i != range.end(); ++i) task(i);
                    });
}

}  // namespace util
