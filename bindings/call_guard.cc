#include "call_guard.h"

namespace py {

namespace {

thread_local bool holds_gil = false;

// Created once per process, on the first panic; never freed.
PyObject* panic_exception_class() {
  static PyObject* panic_class = nullptr;
  if (panic_class == nullptr) {
    panic_class = PyErr_NewExceptionWithDoc(
        "ploxen_datasets.PanicException",
        "An internal failure of the native module that cannot continue.",
        PyExc_BaseException, nullptr);
  }
  return panic_class;
}

}  // namespace

bool thread_holds_gil() { return holds_gil; }

void set_thread_holds_gil(bool holds) { holds_gil = holds; }

void raise_panic(const char* message) {
  PyObject* panic_class = panic_exception_class();
  if (panic_class == nullptr) return;  // the class could not be made; its error is set
  PyErr_SetString(panic_class,
                  message != nullptr && *message != '\0'
                      ? message
                      : "internal failure in ploxen_datasets (no message)");
}

}  // namespace py
