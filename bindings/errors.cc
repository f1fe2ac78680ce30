/*
 * Maps the two library error kinds to Python exception types, then builds or raises exceptions
 * from them. Each builder returns a new reference, or null with an exception set. raise consumes
 * whatever it is given, so a failed build passes through as null and its own error stays current.
 */
#include "errors.h"

#include "py_ref.h"
#include "values.h"

namespace py {

namespace {

// Io maps to OSError and MissingUserAgent to ValueError; any other kind falls to RuntimeError.
PyObject* exception_type_for(sec::SecErrorKind kind) {
  switch (kind) {
    case sec::SecErrorKind::Io:
      return PyExc_OSError;
    case sec::SecErrorKind::MissingUserAgent:
      return PyExc_ValueError;
    default:
      return PyExc_RuntimeError;
  }
}

PyObject* exception_type_for(sodir::SodirErrorKind kind) {
  switch (kind) {
    case sodir::SodirErrorKind::Io:
      return PyExc_OSError;
    case sodir::SodirErrorKind::Decode:
    case sodir::SodirErrorKind::UnknownDatasetStem:
      return PyExc_ValueError;
    default:
      return PyExc_RuntimeError;
  }
}

// Messages may carry outside bytes (a path, a server's text): bytes that are
// not UTF-8 become U+FFFD rather than turning the error into a decode error.
PyObject* new_exception(PyObject* type, std::string_view message) {
  Ref text(new_lossy_text(message));
  if (!text) return nullptr;
  return PyObject_CallFunctionObjArgs(type, text.get(), nullptr);
}

}  // namespace

PyObject* sec_error_to_pyerr(sec::SecError error) {
  return new_exception(exception_type_for(error.kind), sec::message(error));
}

PyObject* sodir_error_to_pyerr(const sodir::SodirError& error) {
  return new_exception(exception_type_for(error.kind), sodir::message(error));
}

PyObject* raise(PyObject* exception) {
  Ref owned(exception);
  // Raising by the instance's own type keeps the chosen subclass; when exception is null, the
  // error set by the failed build stays in place.
  if (owned) PyErr_SetObject(reinterpret_cast<PyObject*>(Py_TYPE(owned.get())), owned.get());
  return nullptr;
}

PyObject* raise_message(PyObject* type, std::string_view message) {
  return raise(new_exception(type, message));
}

PyObject* raise_not_implemented(const char* function) {
  PyErr_Format(PyExc_NotImplementedError, "%s is not implemented yet", function);
  return nullptr;
}

}  // namespace py
