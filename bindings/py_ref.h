#ifndef PLOXEN_BINDINGS_PY_REF_H_
#define PLOXEN_BINDINGS_PY_REF_H_

#include <Python.h>

#include <utility>

namespace py {

// Owns one strong reference to a Python object (or none) and drops it when
// destroyed, so that early returns on errors release what was built.
class Ref {
 public:
  Ref() = default;
  explicit Ref(PyObject* owned) : object_(owned) {}
  Ref(const Ref&) = delete;
  Ref& operator=(const Ref&) = delete;
  Ref(Ref&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
  Ref& operator=(Ref&& other) noexcept {
    Ref dropped(std::exchange(object_, std::exchange(other.object_, nullptr)));
    return *this;
  }
  ~Ref() { Py_XDECREF(object_); }

  PyObject* get() const { return object_; }
  explicit operator bool() const { return object_ != nullptr; }
  // Hands the reference to the caller.
  PyObject* release() { return std::exchange(object_, nullptr); }

 private:
  PyObject* object_ = nullptr;
};

}  // namespace py

#endif  // PLOXEN_BINDINGS_PY_REF_H_
