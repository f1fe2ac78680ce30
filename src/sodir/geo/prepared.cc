#include "sodir/geo/prepared.h"

namespace sodir::geo {

Prepared prepare(const Context& context, const GEOSGeometry* geometry) {
  const GEOSPreparedGeometry* prepared =
      geometry == nullptr ? nullptr : GEOSPrepare_r(context.handle(), geometry);
  return Prepared(prepared, PreparedDeleter{context.handle()});
}

Geometry polygon_of_ring(const Context& context, const GEOSGeometry* ring) {
  GEOSContextHandle_t handle = context.handle();
  GEOSGeometry* shell = ring == nullptr ? nullptr : GEOSGeom_clone_r(handle, ring);
  if (shell == nullptr) return adopt(context, nullptr);
  // The polygon owns the shell from the call on, also when it fails.
  return adopt(context, GEOSGeom_createPolygon_r(handle, shell, nullptr, 0));
}

}  // namespace sodir::geo
