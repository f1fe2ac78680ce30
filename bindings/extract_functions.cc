// The extraction entry of _sec_internal.
#include <cstdint>
#include <new>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "args.h"
#include "errors.h"
#include "functions.h"
#include "py_ref.h"
#include "sec/extract/driver.h"
#include "values.h"

namespace py {

namespace {

using YearRange = std::pair<uint16_t, uint16_t>;

// Accepts only a tuple of exactly two items, each converted as u16 into (first, second); the &&
// chain stops at the first check or conversion that fails and returns false.
bool convert_year_range(PyObject* object, YearRange* out) {
  return check_tuple(object, 2) && convert_u16(PyTuple_GetItem(object, 0), &out->first) &&
         convert_u16(PyTuple_GetItem(object, 1), &out->second);
}

// Any failed allocation or insertion returns null, and the Ref then drops the partly filled dict.
PyObject* new_form_stats_dict(const sec::extract::FormStats& stats) {
  Ref dict(PyDict_New());
  if (!dict || !dict_put(dict.get(), "files_read", new_u64(stats.files_read)) ||
      !dict_put(dict.get(), "parse_errors", new_u64(stats.parse_errors)) ||
      !dict_put(dict.get(), "rows_written", new_u64(stats.rows_written)) ||
      !dict_put(dict.get(), "duration_ms", new_u64(stats.duration_ms))) {
    return nullptr;
  }
  return dict.release();
}

// The scalar counters go in first, in this fixed order, because a Python dict keeps insertion
// order and callers see the keys in that order.
PyObject* new_telemetry_dict(const sec::extract::RunTelemetry& run) {
  Ref dict(PyDict_New());
  if (!dict || !dict_put(dict.get(), "extracted_at", new_text(run.extracted_at)) ||
      !dict_put(dict.get(), "total_rows", new_u64(run.total_rows())) ||
      !dict_put(dict.get(), "submission_parse_errors", new_u64(run.submission_parse_errors)) ||
      !dict_put(dict.get(), "distinct_sic_codes", new_u64(run.distinct_sic_codes)) ||
      !dict_put(dict.get(), "total_ms", new_u64(run.total_ms)) ||
      !dict_put(dict.get(), "identity_ms", new_u64(run.identity_ms)) ||
      !dict_put(dict.get(), "companies", new_u64(run.companies)) ||
      !dict_put(dict.get(), "people", new_u64(run.people)) ||
      !dict_put(dict.get(), "securities", new_u64(run.securities)) ||
      !dict_put(dict.get(), "managers", new_u64(run.managers))) {
    return nullptr;
  }
  // Pairing each key with its stats lets the seventeen forms get their nested dicts in listed
  // order from one loop instead of seventeen copies of the put chain.
  const std::pair<const char*, const sec::extract::FormStats*> forms[] = {
      {"form3", &run.form3},     {"form4", &run.form4},
      {"form5", &run.form5},     {"form144", &run.form144},
      {"form13f", &run.form13f}, {"schedule13", &run.schedule13},
      {"def14a", &run.def14a},   {"eightk", &run.eightk},
      {"ten_k", &run.ten_k},     {"ten_q", &run.ten_q},
      {"s1", &run.s1},           {"s3", &run.s3},
      {"s4", &run.s4},           {"prospectus", &run.prospectus},
      {"formd", &run.formd},     {"npx", &run.npx},
      {"xbrl", &run.xbrl},
  };
  for (const auto& [key, stats] : forms) {
    if (!dict_put(dict.get(), key, new_form_stats_dict(*stats))) return nullptr;
  }
  // Last, so that every earlier key keeps its place.
  if (!dict_put(dict.get(), "failed_submissions",
                new_text_list(run.failed_submissions, new_lossy_text))) {
    // Names or reasons that are not UTF-8 already became U+FFFD through new_lossy_text, so only a
    // failed list build or insertion reaches this return.
    return nullptr;
  }
  return dict.release();
}

}  // namespace

// Entry for extract_all_py: workdir is its only positional argument and everything else is
// keyword-only, as the signature's two lists say.
PyObject* extract_all_py_trampoline(PyObject*, PyObject* const* args, Py_ssize_t nargs,
                                    PyObject* kwnames) {
  static const Signature signature{
      "extract_all_py",
      {{"workdir", true}},
      {{"force", false}, {"cik_list", false}, {"form_types", false}, {"year_range", false}}};
  return call_with_args(signature, args, nargs, kwnames, [](ArgReader& in) -> PyObject* {
    std::string workdir;
    bool force = false;
    std::optional<std::vector<uint64_t>> cik_list;
    std::optional<std::vector<std::string>> form_types;
    std::optional<YearRange> year_range;
    // The reads must follow the signature's order, and any one failing ends the call with null; an
    // optional the caller omits stays nullopt when passed to from_lists.
    if (!in.path(&workdir) || !in.flag(&force, false) ||
        !in.optional_list(&cik_list, convert_u64) || !in.optional_list(&form_types, convert_text) ||
        !in.optional_value(&year_range, convert_year_range)) {
      return nullptr;
    }
    sec::extract::ExtractFilter filter = sec::extract::ExtractFilter::from_lists(
        std::move(cik_list), std::move(form_types), year_range);
    // The interpreter lock stays held: the run touches no Python object, and
    // its parsing workers never call into the interpreter.
    sec::SecResult<sec::extract::RunTelemetry> run;
    // An allocation failure thrown by the run becomes MemoryError rather than unwinding into the
    // interpreter.
    try {
      run = sec::extract::run_all_now(workdir, filter, force);
    } catch (const std::bad_alloc&) {
      return PyErr_NoMemory();
    }
    // The error is moved into the converter, which consumes it; raise then sets the built
    // exception, or leaves the build failure set when the converter returns null.
    if (!run) return raise(sec_error_to_pyerr(std::move(run.error())));
    return new_telemetry_dict(*run);
  });
}

}  // namespace py
