/*
 * Owns one GEOS context handle and the WKT reader made in it, with notice and error messages
 * silenced. It releases the reader before the handle. Moves take both pointers and null them in
 * the source, whose destructor then releases nothing.
 */
#include "sodir/geo/context.h"

#include <new>
#include <utility>

namespace sodir::geo {
namespace {

void ignore_message(const char*, void*) {}

}  // namespace

Context::Context() : handle_(GEOS_init_r()) {
  if (handle_ == nullptr) throw std::bad_alloc();
  GEOSContext_setNoticeMessageHandler_r(handle_, ignore_message, nullptr);
  GEOSContext_setErrorMessageHandler_r(handle_, ignore_message, nullptr);
  reader_ = GEOSWKTReader_create_r(handle_);
  if (reader_ == nullptr) {
    // A constructor that throws runs no destructor, so the handle is finished here before
    // throwing.
    GEOS_finish_r(handle_);
    throw std::bad_alloc();
  }
  GEOSWKTReader_setFixStructure_r(handle_, reader_, 1);
}

Context::~Context() { release(); }

Context::Context(Context&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)),
      reader_(std::exchange(other.reader_, nullptr)) {}

Context& Context::operator=(Context&& other) noexcept {
  if (this != &other) {
    release();
    handle_ = std::exchange(other.handle_, nullptr);
    reader_ = std::exchange(other.reader_, nullptr);
  }
  return *this;
}

void Context::release() {
  // The reader is destroyed through its own handle, so it must go before GEOS_finish_r ends that
  // handle.
  if (reader_ != nullptr) GEOSWKTReader_destroy_r(handle_, std::exchange(reader_, nullptr));
  if (handle_ != nullptr) GEOS_finish_r(std::exchange(handle_, nullptr));
}

}  // namespace sodir::geo
