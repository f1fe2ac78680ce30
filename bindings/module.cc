// The module `ploxen_datasets`: its definition, its execution step and the
// function tables of its four submodules.
#include <Python.h>

#include <iterator>

#include "functions.h"
#include "py_ref.h"

namespace py {

namespace {

// Each flag set must match the C signature that functions.h declares for that kind of entry.
// Fast-call entries receive the argument vector, the positional count and the keyword names, while
// no-argument entries receive one unused argument.
constexpr int kFastCallFlags = METH_FASTCALL | METH_KEYWORDS | METH_STATIC;  // 0xa2
constexpr int kNoArgsFlags = METH_NOARGS | METH_STATIC;                      // 0x24

// Going through void (*)() avoids a direct cast between incompatible function types. The
// interpreter calls the pointer back with the argument shape its flags announce, not as a plain
// PyCFunction.
template <typename Entry>
PyCFunction entry_point(Entry entry) {
  return reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(entry));
}

// The docstring starts with the call signature followed by "\n--\n\n". The interpreter takes the
// part before that marker as __text_signature__ and the prose after it as __doc__, so the
// signature text must start with the Python name.
#define PLOXEN_FUNCTION(name, entry, signature, prose) \
  {name, entry_point(entry##_trampoline), kFastCallFlags, signature "\n--\n\n" prose}
// No-argument variant: the signature text is the Python name followed by "()", so the prose may
// even be empty, as for enhancement_version.
#define PLOXEN_NOARGS_FUNCTION(name, entry, prose) \
  {name, entry_point(entry##_trampoline), kNoArgsFlags, name "()\n--\n\n" prose}

// Each table ends with an all-null entry; add_submodule stops at the first entry whose ml_name is
// null, so without it the walk would run past the array.
PyMethodDef kDiskGraphFunctions[] = {
    PLOXEN_FUNCTION("commit_marker", commit_marker, "commit_marker(graph_dir)",
                    "The file whose modification time dates the committed graph in graph_dir, "
                    "or None when the directory holds no committed graph."),
    PLOXEN_FUNCTION("exists", exists, "exists(graph_dir)",
                    "True when graph_dir holds a committed disk graph. A probe, not a "
                    "validation: the caller must still fall back to a rebuild when loading "
                    "fails."),
    {nullptr, nullptr, 0, nullptr},
};

// The Python name and the C entry may differ. Here graph_dir and graph_exists call sec_graph_dir
// and sec_graph_exists, while the same Python names in kSodirFunctions call the sodir entries.
// Each table becomes its own submodule, so the names do not collide.
PyMethodDef kSecFunctions[] = {
    PLOXEN_FUNCTION("fetch_raw", fetch_raw,
                    "fetch_raw(workdir, *, user_agent, years, current_year, current_quarter, "
                    "force_refetch=False, staleness_hours=24)",
                    "Fetches the raw tier: the quarterly master index files of the window, the "
                    "nightly bulk archive submissions.zip and company_tickers.json."),
    PLOXEN_FUNCTION("fetch_form4_batch", fetch_form4_batch,
                    "fetch_form4_batch(workdir, *, user_agent, batch, progress=None)",
                    "Batch download of Form 3/4/5 ownership XML documents; returns "
                    "(downloaded, skipped)."),
    PLOXEN_FUNCTION("fetch_13f_batch", fetch_13f_batch,
                    "fetch_13f_batch(workdir, *, user_agent, batch, progress=None)",
                    "Batch download of 13F information tables; returns (downloaded, skipped)."),
    PLOXEN_FUNCTION("fetch_filing_batch", fetch_filing_batch,
                    "fetch_filing_batch(workdir, *, user_agent, batch, phase=\"filings\", "
                    "label=\"Filings\", progress=None)",
                    "Batch download of any filing's primary document; phase and label name the "
                    "progress bar. The same fetcher serves 8-K, SC 13D/G, DEF 14A and Form 144. "
                    "Returns (downloaded, skipped)."),
    PLOXEN_FUNCTION("fetch_exhibit21_batch", fetch_exhibit21_batch,
                    "fetch_exhibit21_batch(workdir, *, user_agent, batch, progress=None)",
                    "Batch download of Exhibit 21 attachments; returns (downloaded, skipped), "
                    "where downloaded counts attachment files, not 10-K filings."),
    PLOXEN_FUNCTION("fetch_company_facts_batch", fetch_company_facts_batch,
                    "fetch_company_facts_batch(workdir, *, user_agent, ciks, "
                    "force_refetch=False, progress=None)",
                    "Batch download of XBRL company-facts JSON for a list of CIKs (one document "
                    "with every tagged financial fact of a company); returns (downloaded, "
                    "skipped)."),
    PLOXEN_FUNCTION("fetch_company_submissions_batch", fetch_company_submissions_batch,
                    "fetch_company_submissions_batch(workdir, *, user_agent, ciks, "
                    "force_refetch=False, progress=None)",
                    "Batch download of per-company submission JSON. For runs over a slice of "
                    "companies it avoids the bulk archive of about 1 GB and the parse of its "
                    "central directory of about 528,000 entries at extraction time. Returns "
                    "(downloaded, skipped)."),
    PLOXEN_FUNCTION("extract_all_py", extract_all_py,
                    "extract_all_py(workdir, *, force=False, cik_list=None, form_types=None, "
                    "year_range=None)",
                    "The single extraction entry point: runs every form-specific extractor in "
                    "turn over the submissions data and the documents fetched under raw/, and "
                    "writes under processed/ the filing catalogue filing_index.csv, sic.csv, "
                    "the identity tables (company, person, security, institutional_manager) and "
                    "the fact tables (insider_transaction, holding, role, planned_sale, "
                    "institutional_holding, corporate_event, subsidiary, offering, metric_fact "
                    "and more). Without force, a workdir whose processed/holding.csv exists is "
                    "left alone and every count is 0. Returns a dict: extracted_at, total_rows, "
                    "the identity counts (companies, people, securities, managers), per form a "
                    "dict of files_read, parse_errors, rows_written and duration_ms, and last "
                    "failed_submissions, the first submissions documents that could not be "
                    "read, each as \"<name>: <why>\"."),
    PLOXEN_FUNCTION("predict_graph_size_gb", predict_graph_size_gb,
                    "predict_graph_size_gb(years, detailed, cik_count=None, "
                    "include_subsidiaries=True, include_xbrl_metrics=True, "
                    "include_8k_events=True)",
                    "Estimates the built graph's resident size in GB for the given scope."),
    PLOXEN_FUNCTION("pick_storage_mode", pick_storage_mode, "pick_storage_mode(predicted_gb)",
                    "Picks a storage backend (\"memory\", \"mapped\" or \"disk\") for an "
                    "estimated graph size."),
    PLOXEN_FUNCTION("graph_dir", sec_graph_dir, "graph_dir(workdir, mode)",
                    "Path of the workdir's expected output directory for the given mode, "
                    "returned as a str."),
    PLOXEN_FUNCTION("graph_exists", sec_graph_exists, "graph_exists(workdir, mode)",
                    "True when a built graph for mode already exists in workdir/graph/{mode}/."),
    PLOXEN_FUNCTION("resolve_fetch_buckets_py", resolve_fetch_buckets_py,
                    "resolve_fetch_buckets_py(form_types=None)",
                    "Resolves a list of form types to per-filing fetch bucket names plus the "
                    "form strings that match no bucket, so that the Python package need not "
                    "carry its own table."),
    PLOXEN_FUNCTION("parse_tickers_json_py", parse_tickers_json_py, "parse_tickers_json_py(json)",
                    "Parses the SEC's company_tickers.json payload into a dict TICKER -> CIK."),
    PLOXEN_NOARGS_FUNCTION("all_buckets_py", all_buckets_py,
                           "Snapshot of the whole table bucket name -> matching form strings, "
                           "called once when the Python package is imported."),
    PLOXEN_FUNCTION("prepare_dispatch_plan_py", prepare_dispatch_plan_py,
                    "prepare_dispatch_plan_py(workdir, *, companies=None, year_lo, year_hi)",
                    "The filings to fetch, from the filing catalogue processed/filing_index.csv "
                    "that an extraction writes: a dict from fetch bucket name (\"form4\", "
                    "\"form144\", \"form13f\", \"form8k\", \"form10k\", ...) to a list of "
                    "(cik, accession_number, primary_document) tuples, the batch items of "
                    "fetch_form4_batch and fetch_filing_batch, in the catalogue's row order. "
                    "Keeps the filings of year_lo to year_hi (inclusive) and, when companies "
                    "lists CIKs, of those companies only; a bucket without filings is absent, "
                    "and a workdir without the catalogue gives {}."),
    {nullptr, nullptr, 0, nullptr},
};

// Holds the second graph_dir and graph_exists. enhancement_version takes no arguments and has an
// empty prose part, so its docstring has only the signature part.
PyMethodDef kSodirFunctions[] = {
    PLOXEN_FUNCTION("refresh", refresh,
                    "refresh(workdir, blueprint_json, *, index_cooldown_days=14, "
                    "dataset_cooldown_days=30, concurrency=10, enhance_discovery_play=False)",
                    "Refreshes the CSV cache for every dataset the blueprint references, then "
                    "runs the foreign-key preprocessing. blueprint_json is the already merged "
                    "blueprint. Returns a flat report dict."),
    PLOXEN_FUNCTION("merge_blueprint", merge_blueprint,
                    "merge_blueprint(base_json, complement_json=None, complement_overrides=False)",
                    "Deep-merges a base blueprint with an optional complement and returns the "
                    "merged blueprint as a JSON str. The base wins on leaf collisions unless "
                    "complement_overrides."),
    PLOXEN_FUNCTION("datasets_for_blueprint", datasets_for_blueprint,
                    "datasets_for_blueprint(blueprint_json)",
                    "The dataset stems (CSV file-name stems) that a blueprint references, a "
                    "valid-time copy (_derived_temporal_<stem>) or a derived table being "
                    "reported as the dataset it is built from."),
    PLOXEN_FUNCTION("graph_dir", sodir_graph_dir, "graph_dir(workdir)",
                    "Path of the workdir's graph/ directory."),
    PLOXEN_FUNCTION("graph_exists", sodir_graph_exists, "graph_exists(workdir)",
                    "True when a disk-mode graph already exists in the workdir."),
    PLOXEN_FUNCTION("disk_graph_age_days", disk_graph_age_days, "disk_graph_age_days(workdir)",
                    "Age in days of the disk-mode graph metadata, or None when no graph has "
                    "been built."),
    PLOXEN_NOARGS_FUNCTION("enhancement_version", enhancement_version, ""),
    {nullptr, nullptr, 0, nullptr},
};

// remote_last_modified is the only no-argument entry here; ensure_dump and decide_cache_freshness
// take the fast-call path with keyword arguments.
PyMethodDef kWikidataFunctions[] = {
    PLOXEN_FUNCTION("ensure_dump", ensure_dump,
                    "ensure_dump(workdir, *, cooldown_days=31, verbose=True)",
                    "Makes sure the local Wikidata dump exists, downloading or resuming as "
                    "needed; returns (dump_path, remote_last_modified_iso). The download runs "
                    "synchronously on the calling thread with the interpreter lock released for "
                    "its whole length; its progress lines need no lock, and the Python exception "
                    "is built only after the lock is retaken."),
    PLOXEN_NOARGS_FUNCTION("remote_last_modified", remote_last_modified,
                           "The remote dump's Last-Modified as an ISO str, or None when the "
                           "dump server is unreachable. One live HEAD request, with the "
                           "interpreter lock released for the round trip."),
    PLOXEN_FUNCTION("decide_cache_freshness", decide_cache_freshness,
                    "decide_cache_freshness(*, force_rebuild, graph_meta_path, source_meta_path, "
                    "cooldown_days, remote_mtime_iso=None)",
                    "Runs the cache-freshness decision tree and returns (action, reason), action "
                    "being one of \"build\", \"load\", \"rebuild\"."),
    {nullptr, nullptr, 0, nullptr},
};

#undef PLOXEN_FUNCTION
#undef PLOXEN_NOARGS_FUNCTION

// Pairs a submodule's short name with its null-terminated function table. The name is used three
// ways: as the attribute on the root module, as each function's __module__, and as the tail of the
// sys.modules key.
struct Submodule {
  const char* name;
  PyMethodDef* functions;
};

// module_exec builds these in this order; a failure part way returns at once, leaving the earlier
// submodules attached to the root.
const Submodule kSubmodules[] = {
    {"_disk_graph", kDiskGraphFunctions},
    {"_sec_internal", kSecFunctions},
    {"_sodir_internal", kSodirFunctions},
    {"_wikidata_internal", kWikidataFunctions},
};

// Appends `name` to module.__all__ (creating the list when missing) and sets
// the attribute. Consumes the reference to `value`.
int add_public(PyObject* module, PyObject* name, PyObject* value) {
  // Owning the value from entry releases it on every early return. A null value, from a
  // constructor that failed in the caller, returns -1 with that constructor's error still set.
  Ref owned(value);
  if (!owned) return -1;
  Ref all(PyObject_GetAttrString(module, "__all__"));
  // A missing __all__ (AttributeError) is created as an empty list, and any other lookup error
  // propagates. An existing __all__ is appended to as it is, and PyList_Append fails on anything
  // that is not a list.
  if (!all) {
    if (!PyErr_ExceptionMatches(PyExc_AttributeError)) return -1;
    PyErr_Clear();
    all = Ref(PyList_New(0));
    if (!all || PyObject_SetAttrString(module, "__all__", all.get()) < 0) return -1;
  }
  // No duplicate check is made, so adding the same name twice lists it twice in __all__.
  if (PyList_Append(all.get(), name) < 0) return -1;
  // PyObject_SetAttr takes its own reference; owned drops the one passed in once this returns.
  return PyObject_SetAttr(module, name, owned.get());
}

int add_public(PyObject* module, const char* name, PyObject* value) {
  // The value is taken first so it is released even when building the key fails; release() then
  // hands it on to the other overload.
  Ref owned(value);
  Ref key(PyUnicode_FromString(name));
  if (!key) return -1;
  return add_public(module, key.get(), owned.release());
}

// Builds one submodule with its functions, attaches it to `root` and enters
// it in sys.modules under "ploxen_datasets.<name>".
int add_submodule(PyObject* root, const Submodule& table) {
  // PyModule_New gives the submodule a bare __name__ such as "_sec_internal", and module_name
  // becomes each of its functions' __module__.
  Ref submodule(PyModule_New(table.name));
  Ref module_name(PyUnicode_FromString(table.name));
  if (!submodule || !module_name) return -1;
  // Walks the table to its null sentinel. Each function is bound to the submodule, which the
  // trampolines receive as their first argument, and is published under its __name__, which comes
  // from the entry's ml_name.
  for (PyMethodDef* def = table.functions; def->ml_name != nullptr; ++def) {
    Ref function(PyCFunction_NewEx(def, submodule.get(), module_name.get()));
    if (!function) return -1;
    Ref function_name(PyObject_GetAttrString(function.get(), "__name__"));
    if (!function_name) return -1;
    // release() hands the function's reference to add_public, which frees it on failure as well.
    if (add_public(submodule.get(), function_name.get(), function.release()) < 0) return -1;
  }
  // add_public consumes one reference, so an extra one is taken here. The submodule is still
  // needed for the sys.modules entry below, and its own Ref drops the local reference at return.
  Py_INCREF(submodule.get());
  if (add_public(root, table.name, submodule.get()) < 0) return -1;

  // Entering the submodule as "ploxen_datasets.<name>" lets imports of that dotted name resolve to
  // this object from sys.modules; the root name is written here, not read from the module.
  Ref sys(PyImport_ImportModule("sys"));
  // A failed sys import leaves modules null, and the single check below turns that into -1 with
  // the import error still set.
  Ref modules(sys ? PyObject_GetAttrString(sys.get(), "modules") : nullptr);
  if (!modules) return -1;
  Ref key(PyUnicode_FromFormat("ploxen_datasets.%s", table.name));
  if (!key) return -1;
  return PyObject_SetItem(modules.get(), key.get(), submodule.get());
}

// Exec step of multi-phase initialisation, run after the interpreter has created the module from
// kModule. It adds __version__ first, then the four submodules in table order, and any -1 makes
// the import fail with the error set.
int module_exec(PyObject* module) {
  if (!PyModule_Check(module)) {
    PyErr_SetString(PyExc_TypeError, "module_exec expects a module object");
    return -1;
  }
  // PyUnicode_FromString's result goes straight to add_public, which returns -1 on null and so
  // keeps that error.
  if (add_public(module, "__version__", PyUnicode_FromString("0.1.28")) < 0) return -1;
  for (const Submodule& submodule : kSubmodules) {
    if (add_submodule(module, submodule) < 0) return -1;
  }
  return 0;
}

// Only an exec slot is given, so the interpreter creates a plain module object itself and then
// passes it to module_exec.
PyModuleDef_Slot kSlots[] = {
    {Py_mod_exec, reinterpret_cast<void*>(&module_exec)},
    {0, nullptr},
};

// Multi-phase definition: m_size 0 means no per-module state, and the method table is null because
// every function lives in a submodule rather than on the root.
PyModuleDef kModule = {
    PyModuleDef_HEAD_INIT,
    "ploxen_datasets",
    "Native extension module of ploxen_datasets, installed in the Python package as "
    "ploxen_datasets.ploxen_datasets; the package's __init__.py re-exports it with "
    "`from .ploxen_datasets import *`.",
    0,
    nullptr,
    kSlots,
    nullptr,
    nullptr,
    nullptr,
};

}  // namespace
}  // namespace py

// PyModuleDef_Init returns the definition itself for multi-phase initialisation, and the import
// system creates and executes the module afterwards. The exported PyInit_ name must match the
// extension's module name for the interpreter to find it.
extern "C" __attribute__((visibility("default"))) PyObject* PyInit_ploxen_datasets() {
  return PyModuleDef_Init(&py::kModule);
}
