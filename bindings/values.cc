/*
 * Turns C++ values into new Python references and stores builder results in containers. dict_put
 * and list_put wrap the incoming value in a Ref, so it is released whether the store succeeds or
 * fails. This lets callers pass a builder's result, even a null one, straight in.
 */
#include "values.h"

#include <string>

#include "py_ref.h"

namespace py {

PyObject* new_text(std::string_view utf8) {
  return PyUnicode_DecodeUTF8(utf8.data(), static_cast<Py_ssize_t>(utf8.size()), "strict");
}

PyObject* new_lossy_text(std::string_view text) {
  return PyUnicode_DecodeUTF8(text.data(), static_cast<Py_ssize_t>(text.size()), "replace");
}

PyObject* new_path_text(const std::filesystem::path& path) { return new_lossy_text(path.native()); }

PyObject* new_bool(bool value) { return PyBool_FromLong(value ? 1 : 0); }

PyObject* new_u64(uint64_t value) { return PyLong_FromUnsignedLongLong(value); }

PyObject* new_float(double value) { return PyFloat_FromDouble(value); }

bool dict_put(PyObject* dict, const char* key, PyObject* value) {
  Ref owned(value);
  return owned && PyDict_SetItemString(dict, key, owned.get()) == 0;
}

bool list_put(PyObject* list, PyObject* value) {
  Ref owned(value);
  return owned && PyList_Append(list, owned.get()) == 0;
}

}  // namespace py
