#ifndef PLOXEN_BINDINGS_VALUES_H_
#define PLOXEN_BINDINGS_VALUES_H_

#include <Python.h>

#include <cstdint>
#include <filesystem>
#include <string_view>

#include "py_ref.h"

namespace py {

// Builders of fresh result objects. Each returns a new reference, or null
// with a Python exception set.

// A str from UTF-8 text; invalid UTF-8 is an error (UnicodeDecodeError).
PyObject* new_text(std::string_view utf8);
// A str from text that may carry outside bytes: bytes that are not UTF-8
// become U+FFFD.
PyObject* new_lossy_text(std::string_view text);
// A str from a path; bytes that are not UTF-8 become U+FFFD.
PyObject* new_path_text(const std::filesystem::path& path);
PyObject* new_bool(bool value);
PyObject* new_u64(uint64_t value);
PyObject* new_float(double value);

// Sets dict[key] = value, consuming the reference to `value` (which may be
// null after a failed builder). Returns false with an exception set.
bool dict_put(PyObject* dict, const char* key, PyObject* value);
// Appends `value` to `list`, consuming the reference. Returns false on failure.
bool list_put(PyObject* list, PyObject* value);

// A list of str from texts, in their order, each made by `make` (new_text
// for UTF-8 texts).
template <typename Texts>
PyObject* new_text_list(const Texts& texts, PyObject* (*make)(std::string_view) = new_text) {
  Ref list(PyList_New(0));
  if (!list) return nullptr;
  for (const auto& text : texts) {
    if (!list_put(list.get(), make(text))) return nullptr;
  }
  return list.release();
}

}  // namespace py

#endif  // PLOXEN_BINDINGS_VALUES_H_
