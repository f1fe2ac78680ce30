// The extraction entry of _sec_internal.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "args.h"
#include "errors.h"
#include "functions.h"

namespace py {

namespace {

using YearRange = std::pair<uint16_t, uint16_t>;

bool convert_year_range(PyObject* object, YearRange* out) {
  return check_tuple(object, 2) && convert_u16(PyTuple_GetItem(object, 0), &out->first) &&
         convert_u16(PyTuple_GetItem(object, 1), &out->second);
}

}  // namespace

PyObject* extract_all_py_trampoline(PyObject*, PyObject* const* args, Py_ssize_t nargs,
                                    PyObject* kwnames) {
  static const Signature signature{"extract_all_py",
                            {{"workdir", true}},
                            {{"force", false},
                             {"cik_list", false},
                             {"form_types", false},
                             {"year_range", false}}};
  return call_with_args(signature, args, nargs, kwnames, [](ArgReader& in) -> PyObject* {
    std::string workdir;
    bool force = false;
    std::optional<std::vector<uint64_t>> cik_list;
    std::optional<std::vector<std::string>> form_types;
    std::optional<YearRange> year_range;
    if (!in.path(&workdir) || !in.flag(&force, false) ||
        !in.optional_list(&cik_list, convert_u64) ||
        !in.optional_list(&form_types, convert_text) ||
        !in.optional_value(&year_range, convert_year_range)) {
      return nullptr;
    }
    return raise_not_implemented("extract_all_py");
  });
}

}  // namespace py
