#ifndef PLOXEN_BINDINGS_ERRORS_H_
#define PLOXEN_BINDINGS_ERRORS_H_

#include <Python.h>

#include <string_view>

#include "sec/error.h"
#include "sodir/error.h"

namespace py {

// The Python exception for a SEC-side error, consuming it: OSError (without
// errno) for Io, ValueError for MissingUserAgent, RuntimeError otherwise; the
// single argument is the error's message. Returns a new reference, or null
// with the failure to build it set.
PyObject* sec_error_to_pyerr(sec::SecError error);

// The Python exception for a Sodir-side error: OSError (without errno) for
// Io, ValueError for Decode and UnknownDatasetStem, RuntimeError otherwise;
// the single argument is the error's message. Returns a new reference, or null
// with the failure to build it set.
PyObject* sodir_error_to_pyerr(const sodir::SodirError& error);

// Sets `exception` (a new reference, consumed) as the current exception and
// returns null, for `return raise(...)` in module functions.
PyObject* raise(PyObject* exception);

// Sets an exception of `type` whose single argument is `message`; returns null.
PyObject* raise_message(PyObject* type, std::string_view message);

// Raises NotImplementedError naming `function`; returns null.
PyObject* raise_not_implemented(const char* function);

}  // namespace py

#endif  // PLOXEN_BINDINGS_ERRORS_H_
