// Graph directories, commit-marker probes, storage modes and the size estimate.
#include <filesystem>
#include <optional>
#include <string>

#include "args.h"
#include "errors.h"
#include "functions.h"
#include "values.h"
#include "workdir/disk_graph.h"
#include "workdir/graph_size.h"
#include "workdir/storage_mode.h"
#include "workdir/workdir.h"

namespace py {

namespace {

// Parses a storage-mode argument, raising ValueError (without a note) for an
// unknown mode.
std::optional<workdir::StorageMode> parse_mode(const std::string& text) {
  auto mode = workdir::parse_storage_mode(text);
  // The parse's error text becomes the ValueError message. The empty optional tells the caller to
  // return nullptr with that error already set.
  if (!mode) {
    raise_message(PyExc_ValueError, mode.error());
    return std::nullopt;
  }
  return *mode;
}

// The body of a probe whose one parameter is a path text: `answer(path)`.
template <typename Answer>
PyObject* path_probe(const Signature& signature, PyObject* const* args, Py_ssize_t nargs,
                     PyObject* kwnames, Answer answer) {
  // `answer` is captured by reference, which is sound because call_with_args runs the lambda
  // before returning.
  return call_with_args(signature, args, nargs, kwnames, [&](ArgReader& in) -> PyObject* {
    std::string path;
    // path() goes through convert_path_text, so a non-str or a path containing a NUL fails here,
    // with the parameter note, before `answer` runs.
    if (!in.path(&path)) return nullptr;
    // `answer` must return a new reference, or nullptr with an error set; it becomes the
    // function's result unchanged.
    return answer(std::filesystem::path(path));
  });
}

// The body of a SEC probe taking (workdir, mode): `answer(layout, mode)`.
template <typename Answer>
PyObject* mode_probe(const Signature& signature, PyObject* const* args, Py_ssize_t nargs,
                     PyObject* kwnames, Answer answer) {
  return call_with_args(signature, args, nargs, kwnames, [&](ArgReader& in) -> PyObject* {
    std::string workdir;
    std::string mode;
    // The reads follow the signature order (workdir, then mode), because each ArgReader call takes
    // the next parameter; swapping them would convert the wrong argument.
    if (!in.path(&workdir) || !in.text(&mode)) return nullptr;
    // An unknown mode raises ValueError without the "while processing" note, because the reader
    // has already accepted the text.
    auto parsed = parse_mode(mode);
    if (!parsed) return nullptr;
    return answer(workdir::SecWorkdir{workdir}, *parsed);
  });
}

}  // namespace

PyObject* commit_marker_trampoline(PyObject*, PyObject* const* args, Py_ssize_t nargs,
                                   PyObject* kwnames) {
  // Static, so the signature is built once and outlives every BoundArgs that points to it.
  static const Signature signature{"commit_marker", {{"graph_dir", true}}, {}};
  return path_probe(signature, args, nargs, kwnames, [](const std::filesystem::path& graph_dir) {
    auto marker = workdir::disk_graph::find_commit_marker(graph_dir);
    // When no marker is found the result is None; Py_NewRef supplies the owned reference that a
    // module function must return.
    return marker ? new_path_text(*marker) : Py_NewRef(Py_None);
  });
}

PyObject* exists_trampoline(PyObject*, PyObject* const* args, Py_ssize_t nargs,
                            PyObject* kwnames) {
  static const Signature signature{"exists", {{"graph_dir", true}}, {}};
  return path_probe(signature, args, nargs, kwnames, [](const std::filesystem::path& graph_dir) {
    // Uses the same probe as commit_marker, so this is True exactly when commit_marker would
    // return a path.
    return new_bool(workdir::disk_graph::find_commit_marker(graph_dir).has_value());
  });
}

PyObject* predict_graph_size_gb_trampoline(PyObject*, PyObject* const* args, Py_ssize_t nargs,
                                           PyObject* kwnames) {
  // Only years and detailed are required. A missing cik_count becomes nullopt, and each missing
  // flag takes the default passed to flag() below.
  static const Signature signature{"predict_graph_size_gb",
                            {{"years", true},
                             {"detailed", true},
                             {"cik_count", false},
                             {"include_subsidiaries", false},
                             {"include_xbrl_metrics", false},
                             {"include_8k_events", false}},
                            {}};
  return call_with_args(signature, args, nargs, kwnames, [](ArgReader& in) -> PyObject* {
    uint32_t years = 0;
    uint32_t detailed = 0;
    std::optional<uint64_t> cik_count;
    // These initial values are overwritten by the reader. The defaults that apply are the `true`
    // arguments given to flag().
    bool subsidiaries = true;
    bool xbrl_metrics = true;
    bool eightk_events = true;
    if (!in.u32(&years) || !in.u32(&detailed) || !in.optional_u64(&cik_count) ||
        !in.flag(&subsidiaries, true) || !in.flag(&xbrl_metrics, true) ||
        !in.flag(&eightk_events, true)) {
      return nullptr;
    }
    return new_float(workdir::predict_graph_size_gb(years, detailed, cik_count, subsidiaries,
                                                   xbrl_metrics, eightk_events));
  });
}

PyObject* pick_storage_mode_trampoline(PyObject*, PyObject* const* args, Py_ssize_t nargs,
                                       PyObject* kwnames) {
  static const Signature signature{"pick_storage_mode", {{"predicted_gb", true}}, {}};
  return call_with_args(signature, args, nargs, kwnames, [](ArgReader& in) -> PyObject* {
    double predicted_gb = 0.0;
    // Any float the converter accepts is passed on as it is; pick_storage_mode alone decides which
    // mode a given estimate selects.
    if (!in.real(&predicted_gb)) return nullptr;
    return new_text(workdir::storage_mode_name(workdir::pick_storage_mode(predicted_gb)));
  });
}

PyObject* sec_graph_dir_trampoline(PyObject*, PyObject* const* args, Py_ssize_t nargs,
                                   PyObject* kwnames) {
  // Shares the Python name "graph_dir" with the workdir-only signature below; this variant also
  // requires a storage mode.
  static const Signature signature{"graph_dir", {{"workdir", true}, {"mode", true}}, {}};
  return mode_probe(signature, args, nargs, kwnames,
                    [](const workdir::SecWorkdir& layout, workdir::StorageMode mode) {
                      return new_path_text(layout.graph_dir(mode));
                    });
}

PyObject* sec_graph_exists_trampoline(PyObject*, PyObject* const* args, Py_ssize_t nargs,
                                      PyObject* kwnames) {
  static const Signature signature{"graph_exists", {{"workdir", true}, {"mode", true}}, {}};
  return mode_probe(signature, args, nargs, kwnames,
                    [](const workdir::SecWorkdir& layout, workdir::StorageMode mode) {
                      return new_bool(layout.graph_exists(mode));
                    });
}

PyObject* sodir_graph_dir_trampoline(PyObject*, PyObject* const* args, Py_ssize_t nargs,
                                     PyObject* kwnames) {
  static const Signature signature{"graph_dir", {{"workdir", true}}, {}};
  return path_probe(signature, args, nargs, kwnames, [](const std::filesystem::path& root) {
    // A Workdir is built from the raw path on each call, and no state is kept between calls.
    return new_path_text(workdir::Workdir{root}.graph_dir());
  });
}

PyObject* sodir_graph_exists_trampoline(PyObject*, PyObject* const* args, Py_ssize_t nargs,
                                        PyObject* kwnames) {
  static const Signature signature{"graph_exists", {{"workdir", true}}, {}};
  return path_probe(signature, args, nargs, kwnames, [](const std::filesystem::path& root) {
    return new_bool(workdir::Workdir{root}.graph_exists());
  });
}

PyObject* disk_graph_age_days_trampoline(PyObject*, PyObject* const* args, Py_ssize_t nargs,
                                         PyObject* kwnames) {
  static const Signature signature{"disk_graph_age_days", {{"workdir", true}}, {}};
  return path_probe(signature, args, nargs, kwnames, [](const std::filesystem::path& root) {
    auto age = workdir::Workdir{root}.disk_graph_age_days();
    // When disk_graph_age_days yields no value, the result is None rather than a number, so
    // callers can tell that case apart from an age of zero.
    return age ? new_float(*age) : Py_NewRef(Py_None);
  });
}

}  // namespace py
