// The Sodir functions of _sodir_internal other than the graph probes.
#include <cstdint>
#include <optional>
#include <string>

#include "args.h"
#include "errors.h"
#include "functions.h"
#include "json_arg.h"
#include "sodir/blueprint.h"
#include "sodir/stem_datasets.h"
#include "values.h"

namespace py {

namespace {

// The version of the discovery-play enhancement's output, for the package's
// cache decisions.
constexpr uint64_t kEnhancementVersion = 15;

}  // namespace

PyObject* refresh_trampoline(PyObject*, PyObject* const* args, Py_ssize_t nargs,
                             PyObject* kwnames) {
  static const Signature signature{"refresh",
                                   {{"workdir", true}, {"blueprint_json", true}},
                                   {{"index_cooldown_days", false},
                                    {"dataset_cooldown_days", false},
                                    {"concurrency", false},
                                    {"enhance_discovery_play", false}}};
  return call_with_args(signature, args, nargs, kwnames, [](ArgReader& in) -> PyObject* {
    std::string workdir;
    std::string blueprint_json;
    int64_t index_cooldown_days = 14;
    int64_t dataset_cooldown_days = 30;
    uint64_t concurrency = 10;
    bool enhance_discovery_play = false;
    if (!in.path(&workdir) || !in.text(&blueprint_json) || !in.i64(&index_cooldown_days, 14) ||
        !in.i64(&dataset_cooldown_days, 30) || !in.u64(&concurrency, 10) ||
        !in.flag(&enhance_discovery_play, false)) {
      return nullptr;
    }
    if (!parse_json_arg(blueprint_json)) return nullptr;
    return raise_not_implemented("refresh");
  });
}

PyObject* merge_blueprint_trampoline(PyObject*, PyObject* const* args, Py_ssize_t nargs,
                                     PyObject* kwnames) {
  static const Signature signature{
      "merge_blueprint",
      {{"base_json", true}, {"complement_json", false}, {"complement_overrides", false}},
      {}};
  return call_with_args(signature, args, nargs, kwnames, [](ArgReader& in) -> PyObject* {
    std::string base_json;
    std::optional<std::string> complement_json;
    bool complement_overrides = false;
    if (!in.text(&base_json) || !in.optional_text(&complement_json) ||
        !in.flag(&complement_overrides, false)) {
      return nullptr;
    }
    auto merged =
        sodir::blueprint::merge_blueprint(base_json, complement_json, complement_overrides);
    if (!merged) return raise_message(PyExc_RuntimeError, merged.error());
    return new_text(*merged);
  });
}

PyObject* datasets_for_blueprint_trampoline(PyObject*, PyObject* const* args, Py_ssize_t nargs,
                                            PyObject* kwnames) {
  static const Signature signature{"datasets_for_blueprint", {{"blueprint_json", true}}, {}};
  return call_with_args(signature, args, nargs, kwnames, [](ArgReader& in) -> PyObject* {
    std::string blueprint_json;
    if (!in.text(&blueprint_json)) return nullptr;
    std::optional<nlohmann::json> blueprint = parse_json_arg(blueprint_json);
    if (!blueprint) return nullptr;
    std::vector<std::string> stems = sodir::blueprint::blueprint_stems(*blueprint);
    return new_text_list(sodir::datasets_for_stems(stems));
  });
}

PyObject* enhancement_version_trampoline(PyObject*, PyObject*) {
  return call_guarded([]() -> PyObject* { return new_u64(kEnhancementVersion); });
}

}  // namespace py
