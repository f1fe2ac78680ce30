#ifndef PLOXEN_SODIR_GEO_CONTEXT_POOL_H_
#define PLOXEN_SODIR_GEO_CONTEXT_POOL_H_

// The GEOS contexts of a parallel pass: one per thread, made by the thread on
// its first use. Geometries made in one context may be read in another (the
// contexts share GEOS's geometry factory) and destroyed from any thread while
// no other thread uses their context, but every geometry or prepared
// geometry made in a pool's contexts must be destroyed before the pool.

#include <memory>

#include "sodir/geo/context.h"

namespace sodir::geo {

class ContextPool {
 public:
  ContextPool();
  ~ContextPool();
  ContextPool(const ContextPool&) = delete;
  ContextPool& operator=(const ContextPool&) = delete;

  // The calling thread's context; throws std::bad_alloc when GEOS cannot
  // make it.
  const Context& local();

 private:
  struct Contexts;
  std::unique_ptr<Contexts> contexts_;
};

}  // namespace sodir::geo

#endif  // PLOXEN_SODIR_GEO_CONTEXT_POOL_H_
