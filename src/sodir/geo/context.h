#ifndef PLOXEN_SODIR_GEO_CONTEXT_H_
#define PLOXEN_SODIR_GEO_CONTEXT_H_

// The planar geometry of the Sodir tables runs on GEOS through its reentrant
// C API. A Context is one GEOS context with silent message handlers (GEOS
// reports failures through return values here, never on a stream) and the
// WKT reader bound to it. A context and the geometries made in it belong to
// one thread at a time.

#include <geos_c.h>

#include <memory>

namespace sodir::geo {

class Context {
 public:
  // A fresh GEOS context; throws std::bad_alloc, like operator new, when
  // GEOS cannot allocate one.
  Context();
  ~Context();
  Context(Context&& other) noexcept;
  Context& operator=(Context&& other) noexcept;
  Context(const Context&) = delete;
  Context& operator=(const Context&) = delete;

  GEOSContextHandle_t handle() const { return handle_; }

  // The context's WKT reader, which closes rings left open.
  GEOSWKTReader* wkt_reader() const { return reader_; }

 private:
  void release();

  GEOSContextHandle_t handle_ = nullptr;
  GEOSWKTReader* reader_ = nullptr;
};

// Destroys a geometry in the context that made it.
struct GeometryDeleter {
  GEOSContextHandle_t handle = nullptr;
  void operator()(GEOSGeometry* geometry) const { GEOSGeom_destroy_r(handle, geometry); }
};

// An owned geometry; null where a GEOS call failed.
using Geometry = std::unique_ptr<GEOSGeometry, GeometryDeleter>;

// Takes ownership of `geometry` (which may be null), made in `context`.
inline Geometry adopt(const Context& context, GEOSGeometry* geometry) {
  return Geometry(geometry, GeometryDeleter{context.handle()});
}

}  // namespace sodir::geo

#endif  // PLOXEN_SODIR_GEO_CONTEXT_H_
