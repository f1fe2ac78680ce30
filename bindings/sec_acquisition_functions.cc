// Raw-tier fetch, fetch buckets, ticker list and dispatch plan of _sec_internal.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "args.h"
#include "errors.h"
#include "functions.h"

namespace py {

PyObject* fetch_raw_trampoline(PyObject*, PyObject* const* args, Py_ssize_t nargs,
                               PyObject* kwnames) {
  static const ArgSpec spec{"fetch_raw",
                            {{"workdir", true}},
                            {{"user_agent", true},
                             {"years", true},
                             {"current_year", true},
                             {"current_quarter", true},
                             {"force_refetch", false},
                             {"staleness_hours", false}}};
  return call_with_args(spec, args, nargs, kwnames, [](ArgReader& in) -> PyObject* {
    std::string workdir;
    std::string user_agent;
    uint16_t years = 0;
    uint16_t current_year = 0;
    uint8_t current_quarter = 0;
    bool force_refetch = false;
    uint64_t staleness_hours = 24;
    if (!in.text(&workdir) || !in.text(&user_agent) || !in.u16(&years) ||
        !in.u16(&current_year) || !in.u8(&current_quarter) || !in.flag(&force_refetch, false) ||
        !in.u64(&staleness_hours, 24)) {
      return nullptr;
    }
    return raise_not_implemented("fetch_raw");
  });
}

PyObject* resolve_fetch_buckets_py_trampoline(PyObject*, PyObject* const* args,
                                              Py_ssize_t nargs, PyObject* kwnames) {
  static const ArgSpec spec{"resolve_fetch_buckets_py", {{"form_types", false}}, {}};
  return call_with_args(spec, args, nargs, kwnames, [](ArgReader& in) -> PyObject* {
    std::optional<std::vector<std::string>> form_types;
    if (!in.optional_list(&form_types, convert_text)) return nullptr;
    return raise_not_implemented("resolve_fetch_buckets_py");
  });
}

PyObject* parse_tickers_json_py_trampoline(PyObject*, PyObject* const* args, Py_ssize_t nargs,
                                           PyObject* kwnames) {
  static const ArgSpec spec{"parse_tickers_json_py", {{"json", true}}, {}};
  return call_with_args(spec, args, nargs, kwnames, [](ArgReader& in) -> PyObject* {
    std::string json;
    if (!in.text(&json)) return nullptr;
    return raise_not_implemented("parse_tickers_json_py");
  });
}

PyObject* all_buckets_py_trampoline(PyObject*, PyObject*) {
  return call_guarded([]() -> PyObject* { return raise_not_implemented("all_buckets_py"); });
}

PyObject* prepare_dispatch_plan_py_trampoline(PyObject*, PyObject* const* args,
                                              Py_ssize_t nargs, PyObject* kwnames) {
  static const ArgSpec spec{"prepare_dispatch_plan_py",
                            {{"workdir", true}},
                            {{"companies", false}, {"year_lo", true}, {"year_hi", true}}};
  return call_with_args(spec, args, nargs, kwnames, [](ArgReader& in) -> PyObject* {
    std::string workdir;
    std::optional<std::vector<uint64_t>> companies;
    uint16_t year_lo = 0;
    uint16_t year_hi = 0;
    if (!in.text(&workdir) || !in.optional_list(&companies, convert_u64) || !in.u16(&year_lo) ||
        !in.u16(&year_hi)) {
      return nullptr;
    }
    return raise_not_implemented("prepare_dispatch_plan_py");
  });
}

}  // namespace py
