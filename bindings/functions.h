#ifndef PLOXEN_BINDINGS_FUNCTIONS_H_
#define PLOXEN_BINDINGS_FUNCTIONS_H_

#include <Python.h>

// The C entry of every module function. Fast-call entries take (bound module,
// arguments, positional count, keyword names); no-argument entries take
// (bound module, unused). Each returns a new reference or null with an
// exception set, and never lets a C++ exception escape.

#define PLOXEN_FASTCALL(name) \
  PyObject* name##_trampoline(PyObject*, PyObject* const*, Py_ssize_t, PyObject*)
#define PLOXEN_NOARGS(name) PyObject* name##_trampoline(PyObject*, PyObject*)

namespace py {

// _disk_graph
PLOXEN_FASTCALL(commit_marker);
PLOXEN_FASTCALL(exists);

// _sec_internal
PLOXEN_FASTCALL(fetch_raw);
PLOXEN_FASTCALL(fetch_form4_batch);
PLOXEN_FASTCALL(fetch_13f_batch);
PLOXEN_FASTCALL(fetch_filing_batch);
PLOXEN_FASTCALL(fetch_exhibit21_batch);
PLOXEN_FASTCALL(fetch_company_facts_batch);
PLOXEN_FASTCALL(fetch_company_submissions_batch);
PLOXEN_FASTCALL(extract_all_py);
PLOXEN_FASTCALL(predict_graph_size_gb);
PLOXEN_FASTCALL(pick_storage_mode);
PLOXEN_FASTCALL(sec_graph_dir);
PLOXEN_FASTCALL(sec_graph_exists);
PLOXEN_FASTCALL(resolve_fetch_buckets_py);
PLOXEN_FASTCALL(parse_tickers_json_py);
PLOXEN_NOARGS(all_buckets_py);
PLOXEN_FASTCALL(prepare_dispatch_plan_py);

// _sodir_internal
PLOXEN_FASTCALL(refresh);
PLOXEN_FASTCALL(merge_blueprint);
PLOXEN_FASTCALL(datasets_for_blueprint);
PLOXEN_FASTCALL(sodir_graph_dir);
PLOXEN_FASTCALL(sodir_graph_exists);
PLOXEN_FASTCALL(disk_graph_age_days);
PLOXEN_NOARGS(enhancement_version);

// _wikidata_internal
PLOXEN_FASTCALL(ensure_dump);
PLOXEN_NOARGS(remote_last_modified);
PLOXEN_FASTCALL(decide_cache_freshness);

}  // namespace py

#undef PLOXEN_FASTCALL
#undef PLOXEN_NOARGS

#endif  // PLOXEN_BINDINGS_FUNCTIONS_H_
