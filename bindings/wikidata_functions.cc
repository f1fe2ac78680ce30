// The Wikidata dump functions and the cache-freshness decision.
#include <cstdint>
#include <optional>
#include <string>

#include "args.h"
#include "errors.h"
#include "functions.h"

namespace py {

PyObject* ensure_dump_trampoline(PyObject*, PyObject* const* args, Py_ssize_t nargs,
                                 PyObject* kwnames) {
  static const ArgSpec spec{
      "ensure_dump", {{"workdir", true}}, {{"cooldown_days", false}, {"verbose", false}}};
  return call_with_args(spec, args, nargs, kwnames, [](ArgReader& in) -> PyObject* {
    std::string workdir;
    int64_t cooldown_days = 31;
    bool verbose = true;
    if (!in.text(&workdir) || !in.i64(&cooldown_days, 31) || !in.flag(&verbose, true)) {
      return nullptr;
    }
    return raise_not_implemented("ensure_dump");
  });
}

PyObject* remote_last_modified_trampoline(PyObject*, PyObject*) {
  return call_guarded(
      []() -> PyObject* { return raise_not_implemented("remote_last_modified"); });
}

PyObject* decide_cache_freshness_trampoline(PyObject*, PyObject* const* args, Py_ssize_t nargs,
                                            PyObject* kwnames) {
  static const ArgSpec spec{"decide_cache_freshness",
                            {},
                            {{"force_rebuild", true},
                             {"graph_meta_path", true},
                             {"source_meta_path", true},
                             {"cooldown_days", true},
                             {"remote_mtime_iso", false}}};
  return call_with_args(spec, args, nargs, kwnames, [](ArgReader& in) -> PyObject* {
    bool force_rebuild = false;
    std::string graph_meta_path;
    std::string source_meta_path;
    int64_t cooldown_days = 0;
    std::optional<std::string> remote_mtime_iso;
    if (!in.flag(&force_rebuild) || !in.text(&graph_meta_path) ||
        !in.text(&source_meta_path) || !in.i64(&cooldown_days) ||
        !in.optional_text(&remote_mtime_iso)) {
      return nullptr;
    }
    return raise_not_implemented("decide_cache_freshness");
  });
}

}  // namespace py
