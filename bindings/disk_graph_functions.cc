// Graph directories, commit-marker probes, storage modes and the size estimate.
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
  if (!mode) {
    raise_message(PyExc_ValueError, mode.error());
    return std::nullopt;
  }
  return *mode;
}

}  // namespace

PyObject* commit_marker_trampoline(PyObject*, PyObject* const* args, Py_ssize_t nargs,
                                   PyObject* kwnames) {
  static const ArgSpec spec{"commit_marker", {{"graph_dir", true}}, {}};
  return call_with_args(spec, args, nargs, kwnames, [](ArgReader& in) -> PyObject* {
    std::string graph_dir;
    if (!in.text(&graph_dir)) return nullptr;
    auto marker = workdir::disk_graph::find_commit_marker(graph_dir);
    if (!marker) Py_RETURN_NONE;
    return new_path_text(*marker);
  });
}

PyObject* exists_trampoline(PyObject*, PyObject* const* args, Py_ssize_t nargs,
                            PyObject* kwnames) {
  static const ArgSpec spec{"exists", {{"graph_dir", true}}, {}};
  return call_with_args(spec, args, nargs, kwnames, [](ArgReader& in) -> PyObject* {
    std::string graph_dir;
    if (!in.text(&graph_dir)) return nullptr;
    return new_bool(workdir::disk_graph::find_commit_marker(graph_dir).has_value());
  });
}

PyObject* predict_graph_size_gb_trampoline(PyObject*, PyObject* const* args, Py_ssize_t nargs,
                                           PyObject* kwnames) {
  static const ArgSpec spec{"predict_graph_size_gb",
                            {{"years", true},
                             {"detailed", true},
                             {"cik_count", false},
                             {"include_subsidiaries", false},
                             {"include_xbrl_metrics", false},
                             {"include_8k_events", false}},
                            {}};
  return call_with_args(spec, args, nargs, kwnames, [](ArgReader& in) -> PyObject* {
    uint32_t years = 0;
    uint32_t detailed = 0;
    std::optional<uint64_t> cik_count;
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
  static const ArgSpec spec{"pick_storage_mode", {{"predicted_gb", true}}, {}};
  return call_with_args(spec, args, nargs, kwnames, [](ArgReader& in) -> PyObject* {
    double predicted_gb = 0.0;
    if (!in.real(&predicted_gb)) return nullptr;
    return new_text(workdir::storage_mode_name(workdir::pick_storage_mode(predicted_gb)));
  });
}

PyObject* sec_graph_dir_trampoline(PyObject*, PyObject* const* args, Py_ssize_t nargs,
                                   PyObject* kwnames) {
  static const ArgSpec spec{"graph_dir", {{"workdir", true}, {"mode", true}}, {}};
  return call_with_args(spec, args, nargs, kwnames, [](ArgReader& in) -> PyObject* {
    std::string workdir;
    std::string mode;
    if (!in.text(&workdir) || !in.text(&mode)) return nullptr;
    auto parsed = parse_mode(mode);
    if (!parsed) return nullptr;
    return new_path_text(workdir::SecWorkdir{workdir}.graph_dir(*parsed));
  });
}

PyObject* sec_graph_exists_trampoline(PyObject*, PyObject* const* args, Py_ssize_t nargs,
                                      PyObject* kwnames) {
  static const ArgSpec spec{"graph_exists", {{"workdir", true}, {"mode", true}}, {}};
  return call_with_args(spec, args, nargs, kwnames, [](ArgReader& in) -> PyObject* {
    std::string workdir;
    std::string mode;
    if (!in.text(&workdir) || !in.text(&mode)) return nullptr;
    auto parsed = parse_mode(mode);
    if (!parsed) return nullptr;
    return new_bool(workdir::SecWorkdir{workdir}.graph_exists(*parsed));
  });
}

PyObject* sodir_graph_dir_trampoline(PyObject*, PyObject* const* args, Py_ssize_t nargs,
                                     PyObject* kwnames) {
  static const ArgSpec spec{"graph_dir", {{"workdir", true}}, {}};
  return call_with_args(spec, args, nargs, kwnames, [](ArgReader& in) -> PyObject* {
    std::string workdir;
    if (!in.text(&workdir)) return nullptr;
    return new_path_text(workdir::Workdir{workdir}.graph_dir());
  });
}

PyObject* sodir_graph_exists_trampoline(PyObject*, PyObject* const* args, Py_ssize_t nargs,
                                        PyObject* kwnames) {
  static const ArgSpec spec{"graph_exists", {{"workdir", true}}, {}};
  return call_with_args(spec, args, nargs, kwnames, [](ArgReader& in) -> PyObject* {
    std::string workdir;
    if (!in.text(&workdir)) return nullptr;
    return new_bool(workdir::Workdir{workdir}.graph_exists());
  });
}

PyObject* disk_graph_age_days_trampoline(PyObject*, PyObject* const* args, Py_ssize_t nargs,
                                         PyObject* kwnames) {
  static const ArgSpec spec{"disk_graph_age_days", {{"workdir", true}}, {}};
  return call_with_args(spec, args, nargs, kwnames, [](ArgReader& in) -> PyObject* {
    std::string workdir;
    if (!in.text(&workdir)) return nullptr;
    auto age = workdir::Workdir{workdir}.disk_graph_age_days();
    if (!age) Py_RETURN_NONE;
    return new_float(*age);
  });
}

}  // namespace py
