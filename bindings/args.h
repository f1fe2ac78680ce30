#ifndef PLOXEN_BINDINGS_ARGS_H_
#define PLOXEN_BINDINGS_ARGS_H_

#include <Python.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "call_guard.h"
#include "py_ref.h"

namespace py {

// One parameter of a function's Python signature.
struct Param {
  const char* name;
  bool required;
};

// The Python signature of one function, for the argument parser: positional
// parameters (each may also be passed by keyword; the required ones lead)
// and keyword-only parameters.
struct Signature {
  const char* function;
  std::vector<Param> positional;
  std::vector<Param> keyword_only;
};

// The argument objects of one call, one slot per parameter in signature
// order (positional first); a slot is null when the argument was not given.
// The objects are borrowed from the caller.
struct BoundArgs {
  const Signature* signature = nullptr;
  std::vector<PyObject*> values;
};

// Matches the fast-call arguments against `signature`. On a mismatch (too many
// positional arguments, an unknown or repeated keyword, a missing required
// parameter) sets TypeError and returns false.
bool bind_arguments(const Signature& signature, PyObject* const* args, Py_ssize_t nargs,
                    PyObject* kwnames, BoundArgs* bound);

// Converters of single objects. Each sets a Python exception and returns false
// when the object is not accepted; none adds a note.
bool convert_text(PyObject* object, std::string* out);
// A str naming a file-system path: as convert_text, but a NUL character,
// which would cut the path short at the operating system, raises ValueError
// "embedded null byte" as the interpreter's own path functions do.
bool convert_path_text(PyObject* object, std::string* out);
bool convert_flag(PyObject* object, bool* out);
bool convert_u64(PyObject* object, uint64_t* out);
bool convert_u32(PyObject* object, uint32_t* out);
bool convert_u16(PyObject* object, uint16_t* out);
bool convert_u8(PyObject* object, uint8_t* out);
bool convert_i64(PyObject* object, int64_t* out);
bool convert_real(PyObject* object, double* out);
// Checks that `object` is a tuple (or subclass) of exactly `length` items.
bool check_tuple(PyObject* object, Py_ssize_t length);
// Checks that `object` is a sequence other than a str.
bool check_sequence(PyObject* object);
// Raises MemoryError for a sequence of `size` items that cannot be held.
bool raise_sequence_too_large(Py_ssize_t size);
// Whether a list of `size` items of `item_bytes` each cannot be held,
// whatever its items: more than `max_items` (what its vector can hold), or
// more bytes than the machine's physical memory.
bool too_large_to_hold(Py_ssize_t size, size_t item_bytes, size_t max_items);

// The most items of a list argument reserved before any is converted: the
// length a sequence announces is no promise that its items exist or fit in
// memory, so a longer list grows as its items arrive.
inline constexpr size_t kListReserveLimit = 4096;

// Adds the note "while processing '<parameter>'" to the exception being raised.
void add_parameter_note(const char* parameter);

// Converts the arguments of one call in signature order. Every method takes
// the next parameter; on failure it leaves the converter's exception set,
// with the note naming the parameter, and returns false.
class ArgReader {
 public:
  explicit ArgReader(const BoundArgs& bound) : bound_(bound) {}

  bool text(std::string* out, const char* default_value = nullptr);
  // A required str naming a file-system path (convert_path_text).
  bool path(std::string* out);
  bool flag(bool* out, bool default_value = false);
  bool u64(uint64_t* out, uint64_t default_value = 0);
  bool u32(uint32_t* out, uint32_t default_value = 0);
  bool u16(uint16_t* out, uint16_t default_value = 0);
  bool u8(uint8_t* out, uint8_t default_value = 0);
  bool i64(int64_t* out, int64_t default_value = 0);
  bool real(double* out, double default_value = 0.0);
  // A parameter whose default is None: absent and None both give nullopt.
  bool optional_text(std::optional<std::string>* out);
  bool optional_u64(std::optional<uint64_t>* out);
  // Any value `convert` takes, for a parameter whose default is None.
  template <typename T>
  bool optional_value(std::optional<T>* out, bool (*convert)(PyObject*, T*));
  // Any object, borrowed; null when absent or None.
  bool object(PyObject** out);

  // A sequence (not a str) whose items `convert_item` converts one by one.
  template <typename T>
  bool list(std::vector<T>* out, bool (*convert_item)(PyObject*, T*));
  // As `list`, for a parameter whose default is None.
  template <typename T>
  bool optional_list(std::optional<std::vector<T>>* out, bool (*convert_item)(PyObject*, T*));

 private:
  // The next parameter's object (null when absent) and its name.
  PyObject* next(const char** name);
  bool fail(const char* name);
  template <typename T>
  bool number(T* out, T default_value, bool (*convert)(PyObject*, T*));
  template <typename T>
  bool convert_list_items(PyObject* sequence, std::vector<T>* out,
                          bool (*convert_item)(PyObject*, T*));

  const BoundArgs& bound_;
  size_t position_ = 0;
};

// A sequence whose length alone is more than memory could hold (its length
// times the size of one converted item above the physical memory, or above
// what a vector can hold) raises MemoryError at once, before any item is
// converted; so does one whose items exhaust memory as they are converted
// (MemoryError, not the panic exception).
template <typename T>
bool ArgReader::convert_list_items(PyObject* sequence, std::vector<T>* out,
                                   bool (*convert_item)(PyObject*, T*)) {
  if (!check_sequence(sequence)) return false;
  Py_ssize_t size = PySequence_Size(sequence);
  if (size < 0) return false;
  out->clear();
  if (too_large_to_hold(size, sizeof(T), out->max_size())) return raise_sequence_too_large(size);
  auto too_large = [&] {
    out->clear();
    out->shrink_to_fit();
    return raise_sequence_too_large(size);
  };
  try {
    out->reserve(std::min(static_cast<size_t>(size), kListReserveLimit));
    for (Py_ssize_t i = 0; i < size; ++i) {
      Ref item(PySequence_GetItem(sequence, i));
      if (!item) return false;
      T value;
      if (!convert_item(item.get(), &value)) return false;
      out->push_back(std::move(value));
    }
  } catch (const std::bad_alloc&) {
    return too_large();
  } catch (const std::length_error&) {
    return too_large();
  }
  return true;
}

template <typename T>
bool ArgReader::optional_value(std::optional<T>* out, bool (*convert)(PyObject*, T*)) {
  const char* name = nullptr;
  PyObject* object = next(&name);
  out->reset();
  if (object == nullptr || object == Py_None) return true;
  T value;
  if (!convert(object, &value)) return fail(name);
  *out = std::move(value);
  return true;
}

template <typename T>
bool ArgReader::list(std::vector<T>* out, bool (*convert_item)(PyObject*, T*)) {
  const char* name = nullptr;
  PyObject* object = next(&name);
  if (object == nullptr) return true;  // only optional lists may be absent
  return convert_list_items(object, out, convert_item) || fail(name);
}

template <typename T>
bool ArgReader::optional_list(std::optional<std::vector<T>>* out,
                              bool (*convert_item)(PyObject*, T*)) {
  const char* name = nullptr;
  PyObject* object = next(&name);
  out->reset();
  if (object == nullptr || object == Py_None) return true;
  std::vector<T> items;
  if (!convert_list_items(object, &items, convert_item)) return fail(name);
  *out = std::move(items);
  return true;
}

// The whole body of a fast-call module function: binds the arguments to
// `signature`, then runs `body(ArgReader&)` under the call guard.
template <typename Body>
PyObject* call_with_args(const Signature& signature, PyObject* const* args, Py_ssize_t nargs,
                         PyObject* kwnames, Body&& body) {
  return call_guarded([&]() -> PyObject* {
    BoundArgs bound;
    if (!bind_arguments(signature, args, nargs, kwnames, &bound)) return nullptr;
    ArgReader reader(bound);
    return body(reader);
  });
}

}  // namespace py

#endif  // PLOXEN_BINDINGS_ARGS_H_
