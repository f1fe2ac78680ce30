/*
 * Keeps one Context per thread in a TBB enumerable_thread_specific, held behind a pointer so the
 * header needs no TBB include.
 */
#include "sodir/geo/context_pool.h"

#include <oneapi/tbb/enumerable_thread_specific.h>

namespace sodir::geo {

struct ContextPool::Contexts {
  tbb::enumerable_thread_specific<Context> by_thread;
};

ContextPool::ContextPool() : contexts_(std::make_unique<Contexts>()) {}

ContextPool::~ContextPool() = default;

const Context& ContextPool::local() { return contexts_->by_thread.local(); }

}  // namespace sodir::geo
