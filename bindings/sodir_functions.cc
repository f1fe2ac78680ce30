// The Sodir functions of _sodir_internal other than the graph probes.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "args.h"
#include "call_guard.h"
#include "errors.h"
#include "functions.h"
#include "json_arg.h"
#include "py_ref.h"
#include "sodir/orchestrator/refresh.h"
#include "sodir/preprocess/blueprint.h"
#include "sodir/preprocess/stem_datasets.h"
#include "values.h"
#include "workdir/workdir.h"

namespace py {

namespace {

// The version of the discovery-play enhancement's output, for the package's
// cache decisions.
constexpr uint64_t kEnhancementVersion = 15;

// The tables the discovery-play enhancement and the volume pass write: no
// datasets to fetch when the enhancement runs.
constexpr std::string_view kEnhancementOutputs[] = {
    "_derived_field_play", "_derived_discovery_play", "_derived_discovery_volume",
    "_derived_discovery_play_candidate"};

// Removes, in place, every stem that equals one of the four enhancement tables byte for byte. All
// other stems keep their order.
void drop_enhancement_outputs(std::vector<std::string>& stems) {
  std::erase_if(stems, [](const std::string& stem) {
    return std::ranges::find(kEnhancementOutputs, stem) != std::end(kEnhancementOutputs);
  });
}

// An absent count becomes None (Py_RETURN_NONE returns a new reference); a present one becomes an
// int.
PyObject* new_count(std::optional<uint64_t> count) {
  if (!count) Py_RETURN_NONE;
  return new_u64(*count);
}

// Returns a list of (name, message) tuples in the report's order. Names must be valid UTF-8, while
// messages are decoded lossily, so stray bytes become U+FFFD. If the name fails, the message is
// never built, and the single null check below covers both.
PyObject* new_error_list(const std::vector<std::pair<std::string, std::string>>& errors) {
  Ref list(PyList_New(0));
  if (!list) return nullptr;
  for (const auto& [name, message] : errors) {
    Ref name_text(new_text(name));
    Ref message_text(name_text ? new_lossy_text(message) : nullptr);
    if (!message_text) return nullptr;
    if (!list_put(list.get(), PyTuple_Pack(2, name_text.get(), message_text.get()))) {
      return nullptr;
    }
  }
  return list.release();
}

// The preprocessing counts in report order (the kept-row count left out),
// then every derived counter in byte order of its name.
PyObject* new_preprocess_dict(const sodir::preprocess::PreprocessReport& counts) {
  // Four counts are optional and go through new_count, so each is None when absent; the rest are
  // ints. Derived counters are inserted after the fixed keys, so a derived name equal to a fixed
  // key would replace that key's value.
  Ref dict(PyDict_New());
  if (!dict) return nullptr;
  if (!dict_put(dict.get(), "petreg_licence_pk", new_count(counts.petreg_licence_pk)) ||
      !dict_put(dict.get(), "seismic_progress_fk", new_count(counts.seismic_progress_fk)) ||
      !dict_put(dict.get(), "chrono_parent_fk", new_count(counts.chrono_parent_fk)) ||
      !dict_put(dict.get(), "announced_block_fk", new_count(counts.announced_block_fk)) ||
      !dict_put(dict.get(), "discovery_play_links", new_u64(counts.discovery_play_links)) ||
      !dict_put(dict.get(), "discovery_play_contained", new_u64(counts.discovery_play_contained)) ||
      !dict_put(dict.get(), "discovery_play_nearest", new_u64(counts.discovery_play_nearest)) ||
      !dict_put(dict.get(), "discovery_play_unmatched", new_u64(counts.discovery_play_unmatched)) ||
      !dict_put(dict.get(), "discovery_play_candidates",
                new_u64(counts.discovery_play_candidates)) ||
      !dict_put(dict.get(), "field_play_links", new_u64(counts.field_play_links)) ||
      !dict_put(dict.get(), "discovery_volume_discovery",
                new_u64(counts.discovery_volume_discovery)) ||
      !dict_put(dict.get(), "discovery_volume_field_fallback",
                new_u64(counts.discovery_volume_field_fallback)) ||
      !dict_put(dict.get(), "discovery_volume_null", new_u64(counts.discovery_volume_null)) ||
      !dict_put(dict.get(), "temporal_tables", new_u64(counts.temporal_tables)) ||
      !dict_put(dict.get(), "temporal_empty_kept", new_u64(counts.temporal_empty_kept)) ||
      !dict_put(dict.get(), "temporal_inverted_dropped",
                new_u64(counts.temporal_inverted_dropped))) {
    return nullptr;
  }
  for (const auto& [name, count] : counts.derived.counts) {
    Ref key(new_text(name));
    // The value is built only when the key succeeded, so one null check covers both failures.
    Ref value(key ? new_u64(count) : nullptr);
    if (!value || PyDict_SetItem(dict.get(), key.get(), value.get()) != 0) return nullptr;
  }
  return dict.release();
}

// Returns a seven-key dict: five lists of dataset texts, the (name, message) error list, and the
// nested preprocess counts. The first builder or insert that fails ends the chain with null.
PyObject* new_refresh_dict(const sodir::orchestrator::RefreshResult& result) {
  const sodir::orchestrator::RefreshReport& report = result.report;
  Ref dict(PyDict_New());
  if (!dict) return nullptr;
  if (!dict_put(dict.get(), "fetched", new_text_list(report.fetched)) ||
      !dict_put(dict.get(), "unchanged", new_text_list(report.unchanged)) ||
      !dict_put(dict.get(), "user_supplied", new_text_list(report.user_supplied)) ||
      !dict_put(dict.get(), "cached", new_text_list(report.cached)) ||
      !dict_put(dict.get(), "unfetchable", new_text_list(report.unfetchable)) ||
      !dict_put(dict.get(), "errors", new_error_list(report.errors)) ||
      !dict_put(dict.get(), "preprocess", new_preprocess_dict(result.preprocess))) {
    return nullptr;
  }
  return dict.release();
}

}  // namespace

// Binds the refresh arguments and returns the refresh report as a dict. The defaults handed to the
// readers (14, 30, 10, false) repeat the variables' initial values. The blueprint text is parsed
// before any work starts, and an unparsable blueprint ends the call with null.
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
    std::optional<nlohmann::json> blueprint = parse_json_arg(blueprint_json);
    if (!blueprint) return nullptr;
    std::vector<std::string> stems = sodir::preprocess::blueprint_stems(*blueprint);
    // With the enhancement on, the four tables it writes are taken out of the stem list, so
    // refresh is not asked to fetch them as datasets.
    if (enhance_discovery_play) drop_enhancement_outputs(stems);
    // The refresh runs through without_gil, and its lambda captures only C++ locals by reference.
    // The result dict is built after without_gil has returned.
    auto result = without_gil([&] {
      return sodir::orchestrator::refresh(workdir::Workdir{workdir}, stems, index_cooldown_days,
                                          dataset_cooldown_days, concurrency,
                                          enhance_discovery_play);
    });
    if (!result) return raise(sodir_error_to_pyerr(result.error()));
    return new_refresh_dict(*result);
  });
}

// Merges an optional complement blueprint into the base blueprint and returns the merged text. A
// merge failure's message is raised as RuntimeError.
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
        sodir::preprocess::merge_blueprint(base_json, complement_json, complement_overrides);
    if (!merged) return raise_message(PyExc_RuntimeError, merged.error());
    return new_text(*merged);
  });
}

// Uses the same stem extraction as refresh but never drops the enhancement outputs. It returns the
// datasets that datasets_for_stems derives from the stems, in the order given.
PyObject* datasets_for_blueprint_trampoline(PyObject*, PyObject* const* args, Py_ssize_t nargs,
                                            PyObject* kwnames) {
  static const Signature signature{"datasets_for_blueprint", {{"blueprint_json", true}}, {}};
  return call_with_args(signature, args, nargs, kwnames, [](ArgReader& in) -> PyObject* {
    std::string blueprint_json;
    if (!in.text(&blueprint_json)) return nullptr;
    std::optional<nlohmann::json> blueprint = parse_json_arg(blueprint_json);
    if (!blueprint) return nullptr;
    std::vector<std::string> stems = sodir::preprocess::blueprint_stems(*blueprint);
    return new_text_list(sodir::preprocess::datasets_for_stems(stems));
  });
}

// Returns kEnhancementVersion (15) as an int, built inside call_guarded.
PyObject* enhancement_version_trampoline(PyObject*, PyObject*) {
  return call_guarded([]() -> PyObject* { return new_u64(kEnhancementVersion); });
}

}  // namespace py
