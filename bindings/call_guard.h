#ifndef PLOXEN_BINDINGS_CALL_GUARD_H_
#define PLOXEN_BINDINGS_CALL_GUARD_H_

#include <Python.h>

#include <cassert>
#include <exception>
#include <new>
#include <utility>

namespace py {

// True while the calling thread runs a module function with the interpreter
// lock held; cleared by `without_gil` for the stretch that runs without it.
bool thread_holds_gil();
void set_thread_holds_gil(bool holds);

// Raises the module's panic exception (a BaseException subclass, created on
// first use) with `message`, or a generic text when `message` is null.
void raise_panic(const char* message);

// Runs the body of one module function. A C++ exception that escapes the body
// is an internal failure: it never unwinds into the interpreter but becomes
// the panic exception (MemoryError for an allocation failure). The lock record
// is restored on return, not cleared: a progress callback may call another
// module function while the outer one still runs.
template <typename Body>
PyObject* call_guarded(Body&& body) noexcept {
  bool outer_holds_gil = thread_holds_gil();
  set_thread_holds_gil(true);
  PyObject* result = nullptr;
  try {
    result = std::forward<Body>(body)();
  } catch (const std::bad_alloc&) {
    PyErr_NoMemory();
  } catch (const std::exception& error) {
    raise_panic(error.what());
  } catch (...) {
    raise_panic(nullptr);
  }
  set_thread_holds_gil(outer_holds_gil);
  return result;
}

// Runs `work` with the interpreter lock released and retakes it before
// returning, also when `work` throws. `work` must touch no Python object.
template <typename Work>
auto without_gil(Work&& work) -> decltype(work()) {
  struct Retake {
    PyThreadState* state;
    ~Retake() {
      PyEval_RestoreThread(state);
      set_thread_holds_gil(true);
    }
  };
  assert(thread_holds_gil() && "the interpreter lock is released only by its holder");
  set_thread_holds_gil(false);
  Retake retake{PyEval_SaveThread()};
  return std::forward<Work>(work)();
}

}  // namespace py

#endif  // PLOXEN_BINDINGS_CALL_GUARD_H_
