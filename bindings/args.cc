/*
 * Binds the arguments of a vectorcall-style call (an argument array plus a tuple of keyword names)
 * to a Signature and converts them into C++ values, raising exceptions worded like the
 * interpreter's own. bind_arguments fills BoundArgs::values with one pointer per parameter:
 * positional parameters first, then keyword-only ones, and null where nothing was given. ArgReader
 * then walks those slots in that same order, one slot per reader call, so a binding must call its
 * readers in signature order. Every converter returns false with a Python exception set, and
 * ArgReader::fail adds a note naming the parameter before passing the failure on.
 */
#include "args.h"

#include <unistd.h>

#include <cstdint>
#include <limits>
#include <string>

#include "py_ref.h"

namespace py {

namespace {

size_t required_count(const std::vector<Param>& params) {
  size_t count = 0;
  for (const Param& param : params) count += param.required ? 1 : 0;
  return count;
}

// "'a'", "'a' and 'b'", "'a', 'b', and 'c'".
std::string quoted_name_list(const std::vector<const char*>& names) {
  std::string text;
  for (size_t i = 0; i < names.size(); ++i) {
    if (i > 0) {
      if (names.size() == 2) {
        text += " and ";
      } else {
        // Two names take " and " without a comma, while three or more put ", and " before the last
        // one only.
        text += i + 1 == names.size() ? ", and " : ", ";
      }
    }
    text += '\'';
    text += names[i];
    text += '\'';
  }
  return text;
}

void raise_too_many_positional(const Signature& signature, Py_ssize_t given) {
  size_t total = signature.positional.size();
  size_t required = required_count(signature.positional);
  const char* verb = given == 1 ? "was" : "were";
  // When every positional parameter is required one count is named, e.g. "f() takes 2 positional
  // arguments but 3 were given"; otherwise it reads "from 1 to 2".
  if (required == total) {
    PyErr_Format(PyExc_TypeError, "%s() takes %zu positional arguments but %zd %s given",
                 signature.function, total, given, verb);
  } else {
    PyErr_Format(PyExc_TypeError,
                 "%s() takes from %zu to %zu positional arguments but %zd %s given",
                 signature.function, required, total, given, verb);
  }
}

// Raises TypeError for the missing required parameters of one kind, if any.
bool check_missing(const Signature& signature, const std::vector<Param>& params,
                   const PyObject* const* slots, const char* kind) {
  std::vector<const char*> missing;
  for (size_t i = 0; i < params.size(); ++i) {
    // slots points at this kind's first slot, so slots[i] belongs to params[i]; two gaps give, for
    // example, "f() missing 2 required positional arguments: 'a' and 'b'".
    if (params[i].required && slots[i] == nullptr) missing.push_back(params[i].name);
  }
  if (missing.empty()) return true;
  PyErr_Format(PyExc_TypeError, "%s() missing %zu required %s %s: %s", signature.function,
               missing.size(), kind, missing.size() == 1 ? "argument" : "arguments",
               quoted_name_list(missing).c_str());
  return false;
}

// Index of the parameter named `keyword`: keyword-only parameters first, then
// positional ones; -1 when none matches.
Py_ssize_t find_parameter(const Signature& signature, PyObject* keyword) {
  size_t positional = signature.positional.size();
  // The index returned follows the values layout, where keyword-only parameter i sits at
  // positional + i; a positional parameter may also be named by keyword.
  for (size_t i = 0; i < signature.keyword_only.size(); ++i) {
    if (PyUnicode_CompareWithASCIIString(keyword, signature.keyword_only[i].name) == 0) {
      return static_cast<Py_ssize_t>(positional + i);
    }
  }
  for (size_t i = 0; i < positional; ++i) {
    if (PyUnicode_CompareWithASCIIString(keyword, signature.positional[i].name) == 0) {
      return static_cast<Py_ssize_t>(i);
    }
  }
  return -1;
}

// The qualified name of `object`'s type, or "?" when it cannot be read.
std::string type_qualname(PyObject* object) {
  // Ref owns the new reference; any error is cleared so that the caller's own TypeError is the one
  // raised.
  Ref name(PyType_GetQualName(Py_TYPE(object)));
  if (!name) {
    PyErr_Clear();
    return "?";
  }
  const char* text = PyUnicode_AsUTF8AndSize(name.get(), nullptr);
  if (text == nullptr) {
    PyErr_Clear();
    return "?";
  }
  return text;
}

bool raise_not_instance(PyObject* object, const char* expected) {
  // None gets its own wording rather than its type's name.
  if (object == Py_None) {
    PyErr_Format(PyExc_TypeError, "'None' is not an instance of '%s'", expected);
  } else {
    PyErr_Format(PyExc_TypeError, "'%s' object is not an instance of '%s'",
                 type_qualname(object).c_str(), expected);
  }
  return false;
}

bool raise_out_of_range() {
  PyErr_SetString(PyExc_OverflowError, "out of range integral type conversion attempted");
  return false;
}

// A numpy boolean scalar: its type is numpy's "bool_" (or "bool" in numpy 2).
bool is_numpy_bool(PyObject* object) {
  PyTypeObject* type = Py_TYPE(object);
  // A type without a string __module__ is treated as not numpy, and the error is cleared so that
  // convert_flag raises its own TypeError.
  Ref module(PyObject_GetAttrString(reinterpret_cast<PyObject*>(type), "__module__"));
  if (!module || !PyUnicode_Check(module.get())) {
    PyErr_Clear();
    return false;
  }
  if (PyUnicode_CompareWithASCIIString(module.get(), "numpy") != 0) return false;
  std::string name = type_qualname(object);
  return name == "bool_" || name == "bool";
}

// Converts to an unsigned value of at most `max`. Values that do not fit a
// 64-bit integer keep the interpreter's own error; other out-of-range values
// (negative ones included) raise "out of range integral type conversion attempted".
bool convert_bounded_unsigned(PyObject* object, uint64_t max, uint64_t* out) {
  // PyNumber_Index accepts ints and objects with __index__ and raises TypeError for others, floats
  // included.
  Ref index(PyNumber_Index(object));
  if (!index) return false;
  int overflow = 0;
  long long value = PyLong_AsLongLongAndOverflow(index.get(), &overflow);
  if (value == -1 && PyErr_Occurred()) return false;
  if (overflow == 0) {
    // Covers values that fit a signed 64-bit integer, e.g. with max 255 both 256 and -1 raise the
    // OverflowError.
    if (value < 0 || static_cast<unsigned long long>(value) > max) return raise_out_of_range();
    *out = static_cast<uint64_t>(value);
    return true;
  }
  if (overflow < 0) {
    // A value below the signed range is converted again only so that the interpreter sets its
    // OverflowError; the returned value is ignored.
    PyLong_AsLongLong(index.get());  // sets the interpreter's own overflow error
    return false;
  }
  // Only values above the signed range reach this point; with the 32-, 16- and 8-bit maxima any of
  // them that fits 64 bits ends in raise_out_of_range.
  unsigned long long wide = PyLong_AsUnsignedLongLong(index.get());
  if (wide == static_cast<unsigned long long>(-1) && PyErr_Occurred()) return false;
  if (wide > max) return raise_out_of_range();
  *out = wide;
  return true;
}

}  // namespace

bool bind_arguments(const Signature& signature, PyObject* const* args, Py_ssize_t nargs,
                    PyObject* kwnames, BoundArgs* bound) {
  size_t positional = signature.positional.size();
  bound->signature = &signature;
  // Every slot starts null, meaning "not given", which check_missing and ArgReader rely on.
  bound->values.assign(positional + signature.keyword_only.size(), nullptr);
  // Too many positional values are refused before copying, so args never writes past the slots.
  if (static_cast<size_t>(nargs) > positional) {
    raise_too_many_positional(signature, nargs);
    return false;
  }
  // The pointers are stored as passed, with no reference taken.
  for (Py_ssize_t i = 0; i < nargs; ++i) bound->values[i] = args[i];

  Py_ssize_t keyword_count = kwnames == nullptr ? 0 : PyTuple_Size(kwnames);
  for (Py_ssize_t k = 0; k < keyword_count; ++k) {
    PyObject* keyword = PyTuple_GetItem(kwnames, k);
    Py_ssize_t slot = find_parameter(signature, keyword);
    if (slot < 0) {
      PyErr_Format(PyExc_TypeError, "%s() got an unexpected keyword argument '%U'",
                   signature.function, keyword);
      return false;
    }
    // The slot was filled positionally or by an earlier keyword of the same name.
    if (bound->values[slot] != nullptr) {
      PyErr_Format(PyExc_TypeError, "%s() got multiple values for argument '%U'",
                   signature.function, keyword);
      return false;
    }
    // Keyword values follow the nargs positional ones in args, in the order of kwnames.
    bound->values[slot] = args[nargs + k];
  }
  const PyObject* const* slots = bound->values.data();
  // && stops at the first failure, so at most one TypeError is raised, and missing positional
  // parameters are reported first.
  return check_missing(signature, signature.positional, slots, "positional") &&
         check_missing(signature, signature.keyword_only, slots + positional, "keyword");
}

bool convert_text(PyObject* object, std::string* out) {
  if (!PyUnicode_Check(object)) return raise_not_instance(object, "str");
  Py_ssize_t size = 0;
  const char* text = PyUnicode_AsUTF8AndSize(object, &size);
  // The UTF-8 conversion fails for strings it cannot encode, leaving the interpreter's error set.
  if (text == nullptr) return false;
  out->assign(text, static_cast<size_t>(size));
  return true;
}

bool convert_path_text(PyObject* object, std::string* out) {
  if (!convert_text(object, out)) return false;
  // A NUL byte would cut a C path short, so it is refused.
  if (out->find('\0') != std::string::npos) {
    PyErr_SetString(PyExc_ValueError, "embedded null byte");
    return false;
  }
  return true;
}

bool convert_flag(PyObject* object, bool* out) {
  // Only the two singletons pass here, so the ints 0 and 1 are refused; numpy booleans are read
  // through their truth value.
  if (object == Py_True || object == Py_False) {
    *out = object == Py_True;
    return true;
  }
  if (!is_numpy_bool(object)) return raise_not_instance(object, "bool");
  int truth = PyObject_IsTrue(object);
  if (truth < 0) return false;
  *out = truth == 1;
  return true;
}

bool convert_u64(PyObject* object, uint64_t* out) {
  Ref index(PyNumber_Index(object));
  if (!index) return false;
  // The whole unsigned 64-bit range is accepted; negative or larger values leave the interpreter's
  // OverflowError.
  unsigned long long value = PyLong_AsUnsignedLongLong(index.get());
  if (value == static_cast<unsigned long long>(-1) && PyErr_Occurred()) return false;
  *out = value;
  return true;
}

bool convert_u32(PyObject* object, uint32_t* out) {
  uint64_t value = 0;
  if (!convert_bounded_unsigned(object, std::numeric_limits<uint32_t>::max(), &value)) {
    return false;
  }
  *out = static_cast<uint32_t>(value);
  return true;
}

bool convert_u16(PyObject* object, uint16_t* out) {
  uint64_t value = 0;
  if (!convert_bounded_unsigned(object, std::numeric_limits<uint16_t>::max(), &value)) {
    return false;
  }
  *out = static_cast<uint16_t>(value);
  return true;
}

bool convert_u8(PyObject* object, uint8_t* out) {
  uint64_t value = 0;
  if (!convert_bounded_unsigned(object, std::numeric_limits<uint8_t>::max(), &value)) {
    return false;
  }
  *out = static_cast<uint8_t>(value);
  return true;
}

bool convert_i64(PyObject* object, int64_t* out) {
  Ref index(PyNumber_Index(object));
  if (!index) return false;
  long long value = PyLong_AsLongLong(index.get());
  if (value == -1 && PyErr_Occurred()) return false;
  *out = value;
  return true;
}

bool convert_real(PyObject* object, double* out) {
  double value = PyFloat_AsDouble(object);
  // -1.0 is a valid result, so only a set error means failure.
  if (value == -1.0 && PyErr_Occurred()) return false;
  *out = value;
  return true;
}

bool check_tuple(PyObject* object, Py_ssize_t length) {
  if (!PyTuple_Check(object)) return raise_not_instance(object, "tuple");
  Py_ssize_t given = PyTuple_Size(object);
  if (given != length) {
    PyErr_Format(PyExc_ValueError, "expected tuple of length %zd, but got tuple of length %zd",
                 length, given);
    return false;
  }
  return true;
}

bool check_sequence(PyObject* object) {
  // A str is itself a sequence, so it is refused explicitly rather than read as a sequence of
  // characters.
  if (PyUnicode_Check(object)) {
    PyErr_SetString(PyExc_TypeError, "a str is not accepted as a sequence of items");
    return false;
  }
  if (!PySequence_Check(object)) return raise_not_instance(object, "Sequence");
  return true;
}

bool raise_sequence_too_large(Py_ssize_t size) {
  PyErr_Format(PyExc_MemoryError, "sequence of %zd items is too large to hold", size);
  return false;
}

// An example: with 8 GiB of physical memory and 24-byte items, any count above 8589934592 / 24 =
// 357913941 is too large; the max_items bound applies first.
bool too_large_to_hold(Py_ssize_t size, size_t item_bytes, size_t max_items) {
  if (static_cast<size_t>(size) > max_items) return true;
  long pages = sysconf(_SC_PHYS_PAGES);
  long page_bytes = sysconf(_SC_PAGESIZE);
  // sysconf returns -1 when it cannot tell, and then no memory bound is applied.
  if (pages <= 0 || page_bytes <= 0) return false;  // unknown: the items will tell
  uint64_t memory = static_cast<uint64_t>(pages) * static_cast<uint64_t>(page_bytes);
  return static_cast<uint64_t>(size) > memory / item_bytes;
}

void add_parameter_note(const char* parameter) {
  PyObject* type = nullptr;
  PyObject* value = nullptr;
  PyObject* traceback = nullptr;
  // The exception is normalized so that value is an instance, on which add_note can be called.
  PyErr_Fetch(&type, &value, &traceback);
  PyErr_NormalizeException(&type, &value, &traceback);
  if (value != nullptr) {
    Ref note(PyUnicode_FromFormat("while processing '%s'", parameter));
    Ref added(note ? PyObject_CallMethod(value, "add_note", "O", note.get()) : nullptr);
    if (!added) PyErr_Clear();  // the exception is raised without its note
  }
  // Restore hands the fetched references back, with or without the note.
  PyErr_Restore(type, value, traceback);
}

PyObject* ArgReader::next(const char** name) {
  const Signature& signature = *bound_.signature;
  // position_ advances even for an empty slot, so each reader call uses exactly one parameter.
  size_t index = position_++;
  *name = index < signature.positional.size()
              ? signature.positional[index].name
              : signature.keyword_only[index - signature.positional.size()].name;
  return bound_.values[index];
}

bool ArgReader::fail(const char* name) {
  add_parameter_note(name);
  return false;
}

bool ArgReader::text(std::string* out, const char* default_value) {
  const char* name = nullptr;
  PyObject* object = next(&name);
  if (object == nullptr) {
    // A null default leaves out untouched.
    if (default_value != nullptr) *out = default_value;
    return true;
  }
  return convert_text(object, out) || fail(name);
}

bool ArgReader::path(std::string* out) {
  const char* name = nullptr;
  PyObject* object = next(&name);
  // An absent path leaves out untouched; fail runs only when the conversion returns false.
  return object == nullptr || convert_path_text(object, out) || fail(name);
}

bool ArgReader::flag(bool* out, bool default_value) {
  const char* name = nullptr;
  PyObject* object = next(&name);
  if (object == nullptr) {
    *out = default_value;
    return true;
  }
  return convert_flag(object, out) || fail(name);
}

template <typename T>
bool ArgReader::number(T* out, T default_value, bool (*convert)(PyObject*, T*)) {
  const char* name = nullptr;
  PyObject* object = next(&name);
  if (object == nullptr) {
    *out = default_value;
    return true;
  }
  // Each numeric reader shares this path: the default when no value was given, otherwise the
  // converter, with the parameter note on failure.
  return convert(object, out) || fail(name);
}

bool ArgReader::u64(uint64_t* out, uint64_t default_value) {
  return number(out, default_value, convert_u64);
}

bool ArgReader::u32(uint32_t* out, uint32_t default_value) {
  return number(out, default_value, convert_u32);
}

bool ArgReader::u16(uint16_t* out, uint16_t default_value) {
  return number(out, default_value, convert_u16);
}

bool ArgReader::u8(uint8_t* out, uint8_t default_value) {
  return number(out, default_value, convert_u8);
}

bool ArgReader::i64(int64_t* out, int64_t default_value) {
  return number(out, default_value, convert_i64);
}

bool ArgReader::real(double* out, double default_value) {
  return number(out, default_value, convert_real);
}

bool ArgReader::optional_text(std::optional<std::string>* out) {
  return optional_value(out, convert_text);
}

bool ArgReader::optional_u64(std::optional<uint64_t>* out) {
  return optional_value(out, convert_u64);
}

bool ArgReader::object(PyObject** out) {
  const char* name = nullptr;
  PyObject* object = next(&name);
  *out = object == Py_None ? nullptr : object;
  return true;
}

}  // namespace py
