#ifndef PLOXEN_SODIR_GEO_PREPARED_H_
#define PLOXEN_SODIR_GEO_PREPARED_H_

// Prepared geometries, GEOS's indexed form of a geometry for repeated tests,
// and the polygon of a single ring, which point tests prepare.

#include <memory>

#include "sodir/geo/context.h"

namespace sodir::geo {

// Destroys a prepared geometry in the context that made it.
struct PreparedDeleter {
  GEOSContextHandle_t handle = nullptr;
  void operator()(const GEOSPreparedGeometry* prepared) const {
    GEOSPreparedGeom_destroy_r(handle, prepared);
  }
};

// An owned prepared geometry; null where GEOS failed. The geometry it was
// prepared from must outlive it.
using Prepared = std::unique_ptr<const GEOSPreparedGeometry, PreparedDeleter>;

// `geometry` prepared in `context`; null when `geometry` is null or GEOS fails.
Prepared prepare(const Context& context, const GEOSGeometry* geometry);

// The polygon that `ring` bounds, without holes; null when `ring` is null or
// GEOS fails.
Geometry polygon_of_ring(const Context& context, const GEOSGeometry* ring);

}  // namespace sodir::geo

#endif  // PLOXEN_SODIR_GEO_PREPARED_H_
