// Raw-tier fetch, fetch buckets, ticker list and dispatch plan of _sec_internal.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "args.h"
#include "errors.h"
#include "functions.h"
#include "py_ref.h"
#include "sec/buckets.h"
#include "sec/client.h"
#include "sec/dispatch.h"
#include "sec/raw_tier.h"
#include "sec/tickers.h"
#include "values.h"

namespace py {

namespace {

// Every SEC request of fetch_raw: 10 per second, 3 retries.
constexpr uint32_t kSecRate = 10;
constexpr uint64_t kSecRetries = 3;

// Builds a four-key dict: the two master_idx counts become ints, and the submissions and
// company_tickers fields become bools. dict_put consumes each builder's result even when it is
// null, so the first failed builder ends the chain. The Ref then frees the partly filled dict, and
// null is returned with the builder's exception still set.
PyObject* new_raw_tier_dict(const sec::RawTierReport& report) {
  Ref dict(PyDict_New());
  if (!dict ||
      !dict_put(dict.get(), "master_idx_downloaded", new_u64(report.master_idx_downloaded)) ||
      !dict_put(dict.get(), "master_idx_cached", new_u64(report.master_idx_cached)) ||
      !dict_put(dict.get(), "submissions_downloaded", new_bool(report.submissions_downloaded)) ||
      !dict_put(dict.get(), "company_tickers_downloaded",
                new_bool(report.company_tickers_downloaded))) {
    return nullptr;
  }
  return dict.release();
}

// Returns a (name, form_types list) 2-tuple. PyTuple_Pack takes its own references, so both Refs
// still drop theirs on return. If the second builder fails, the first one's list is freed by its
// Ref.
PyObject* new_bucket_row(std::string_view name, const std::vector<std::string>& form_types) {
  Ref forms(new_text_list(form_types));
  if (!forms) return nullptr;
  Ref text(new_text(name));
  if (!text) return nullptr;
  return PyTuple_Pack(2, text.get(), forms.get());
}

// Maps each ticker text to its CIK as an int, in the TickerMap's iteration order. PyDict_SetItem
// does not steal references, so key and value are dropped by their Refs after every round. A
// failed text or int build, or a failed insert, drops the whole dict.
PyObject* new_ticker_dict(const sec::TickerMap& tickers) {
  Ref dict(PyDict_New());
  if (!dict) return nullptr;
  for (const auto& [ticker, cik] : tickers) {
    Ref key(new_text(ticker));
    Ref value(new_u64(cik));
    if (!key || !value || PyDict_SetItem(dict.get(), key.get(), value.get()) != 0) return nullptr;
  }
  return dict.release();
}

// Puts `item` (a new reference, or null after a failed builder) at `index`
// of a new tuple. Returns false when `item` is null.
bool tuple_put(PyObject* tuple, Py_ssize_t index, PyObject* item) {
  // A null item leaves the slot empty and stops the caller's chain. The caller's Ref then frees
  // the tuple along with any slots already filled.
  if (item == nullptr) return false;
  PyTuple_SetItem(tuple, index, item);  // steals `item`
  return true;
}

// Returns a (cik, accession_number, primary_document) 3-tuple built in place. Each tuple_put
// steals its item, so nothing else needs releasing on either path.
PyObject* new_dispatch_entry(const sec::dispatch::DispatchEntry& entry) {
  Ref tuple(PyTuple_New(3));
  if (!tuple || !tuple_put(tuple.get(), 0, new_u64(entry.cik)) ||
      !tuple_put(tuple.get(), 1, new_text(entry.accession_number)) ||
      !tuple_put(tuple.get(), 2, new_text(entry.primary_document))) {
    return nullptr;
  }
  return tuple.release();
}

// Pauses the cyclic garbage collector while a large result of fresh tuples is
// built (none of them can be part of a cycle yet); the lock is held meanwhile.
class GcPause {
 public:
  // PyGC_Disable returns the previous state (1 when enabled). When collection was already off on
  // entry, the destructor leaves it off rather than turning it on.
  GcPause() : was_enabled_(PyGC_Disable() == 1) {}
  ~GcPause() {
    if (was_enabled_) PyGC_Enable();
  }
  GcPause(const GcPause&) = delete;
  GcPause& operator=(const GcPause&) = delete;

 private:
  bool was_enabled_;
};

// Maps each bucket's name to a list of entry tuples in the plan's entry order. Each list is
// pre-sized and filled by PyList_SetItem, which steals the tuple. If an entry fails, the list's
// Ref frees it together with its still-empty slots.
PyObject* new_plan_dict(const sec::dispatch::DispatchPlan& plan) {
  // Held for the whole build, so the collector is restored on every return path, including errors.
  GcPause pause;
  Ref dict(PyDict_New());
  if (!dict) return nullptr;
  for (const auto& [bucket, entries] : plan) {
    Ref list(PyList_New(static_cast<Py_ssize_t>(entries.size())));
    if (!list) return nullptr;
    for (size_t i = 0; i < entries.size(); ++i) {
      PyObject* tuple = new_dispatch_entry(entries[i]);
      if (tuple == nullptr) return nullptr;
      PyList_SetItem(list.get(), static_cast<Py_ssize_t>(i), tuple);  // steals `tuple`
    }
    // bucket_name yields a view, as its use in a vector of string_view below shows. It is copied
    // into a std::string to get the NUL-terminated key that dict_put takes. list.release() hands
    // the list to dict_put, which consumes it even when the insert fails.
    if (!dict_put(dict.get(), std::string(sec::bucket_name(bucket)).c_str(), list.release())) {
      return nullptr;
    }
  }
  return dict.release();
}

}  // namespace

// Binds Python arguments to a raw-tier fetch and returns its report as a dict. The reader calls
// must follow the signature's order: path, text, u16, u16, u8, flag, u64. The defaults passed to
// flag and u64 (false, 24) match the variables' initial values.
PyObject* fetch_raw_trampoline(PyObject*, PyObject* const* args, Py_ssize_t nargs,
                               PyObject* kwnames) {
  static const Signature signature{"fetch_raw",
                            {{"workdir", true}},
                            {{"user_agent", true},
                             {"years", true},
                             {"current_year", true},
                             {"current_quarter", true},
                             {"force_refetch", false},
                             {"staleness_hours", false}}};
  return call_with_args(signature, args, nargs, kwnames, [](ArgReader& in) -> PyObject* {
    std::string workdir;
    std::string user_agent;
    uint16_t years = 0;
    uint16_t current_year = 0;
    uint8_t current_quarter = 0;
    bool force_refetch = false;
    uint64_t staleness_hours = 24;
    if (!in.path(&workdir) || !in.text(&user_agent) || !in.u16(&years) ||
        !in.u16(&current_year) || !in.u8(&current_quarter) || !in.flag(&force_refetch, false) ||
        !in.u64(&staleness_hours, 24)) {
      return nullptr;
    }
    // A new client is made per call with the fixed rate and retry count. Both a client-creation
    // failure and a fetch failure are converted by sec_error_to_pyerr and raised, so the call
    // returns null.
    auto client = sec::SecClient::create(user_agent, kSecRate, kSecRetries);
    if (!client) return raise(sec_error_to_pyerr(std::move(client.error())));
    sec::RawTierRequest request{years, current_year, current_quarter, force_refetch,
                                staleness_hours};
    auto report = sec::fetch_raw_tier(*client, workdir, request);
    if (!report) return raise(sec_error_to_pyerr(std::move(report.error())));
    return new_raw_tier_dict(*report);
  });
}

// Returns a 2-tuple: the resolved bucket names in resolved order, and the form types that matched
// no bucket. form_types is optional and passes to resolve_fetch_buckets as an empty optional when
// absent.
PyObject* resolve_fetch_buckets_py_trampoline(PyObject*, PyObject* const* args,
                                              Py_ssize_t nargs, PyObject* kwnames) {
  static const Signature signature{"resolve_fetch_buckets_py", {{"form_types", false}}, {}};
  return call_with_args(signature, args, nargs, kwnames, [](ArgReader& in) -> PyObject* {
    std::optional<std::vector<std::string>> form_types;
    if (!in.optional_list(&form_types, convert_text)) return nullptr;
    sec::ResolvedBuckets resolved = sec::resolve_fetch_buckets(form_types);
    std::vector<std::string_view> names;
    // Bucket names are collected as views first so that new_text_list can turn the whole sequence
    // into a list in one pass.
    for (sec::FetchBucket bucket : resolved.buckets) names.push_back(sec::bucket_name(bucket));
    Ref buckets(new_text_list(names));
    if (!buckets) return nullptr;
    Ref unmatched(new_text_list(resolved.unmatched));
    if (!unmatched) return nullptr;
    return PyTuple_Pack(2, buckets.get(), unmatched.get());
  });
}

// Parses ticker JSON text into a {ticker: cik} dict. A parse failure raises ValueError, with the
// parser's error text appended after the fixed prefix.
PyObject* parse_tickers_json_py_trampoline(PyObject*, PyObject* const* args, Py_ssize_t nargs,
                                           PyObject* kwnames) {
  static const Signature signature{"parse_tickers_json_py", {{"json", true}}, {}};
  return call_with_args(signature, args, nargs, kwnames, [](ArgReader& in) -> PyObject* {
    std::string json;
    if (!in.text(&json)) return nullptr;
    auto tickers = sec::parse_tickers_json(json);
    if (!tickers) {
      return raise_message(PyExc_ValueError,
                           "invalid tickers JSON: " + json::to_string(tickers.error()));
    }
    return new_ticker_dict(*tickers);
  });
}

// Takes no arguments and lists every bucket as a (name, form_types) row in all_buckets order.
// list_put consumes each row even when the row's builder failed and returned null.
PyObject* all_buckets_py_trampoline(PyObject*, PyObject*) {
  return call_guarded([]() -> PyObject* {
    Ref list(PyList_New(0));
    if (!list) return nullptr;
    for (const auto& [name, form_types] : sec::all_buckets()) {
      if (!list_put(list.get(), new_bucket_row(name, form_types))) return nullptr;
    }
    return list.release();
  });
}

// Reads the workdir, an optional list of CIKs and the required year bounds, then returns the
// dispatch plan as a bucket-name-keyed dict. The three values fill the plan request in that order:
// companies, year_lo, year_hi.
PyObject* prepare_dispatch_plan_py_trampoline(PyObject*, PyObject* const* args,
                                              Py_ssize_t nargs, PyObject* kwnames) {
  static const Signature signature{"prepare_dispatch_plan_py",
                            {{"workdir", true}},
                            {{"companies", false}, {"year_lo", true}, {"year_hi", true}}};
  return call_with_args(signature, args, nargs, kwnames, [](ArgReader& in) -> PyObject* {
    std::string workdir;
    std::optional<std::vector<uint64_t>> companies;
    uint16_t year_lo = 0;
    uint16_t year_hi = 0;
    if (!in.path(&workdir) || !in.optional_list(&companies, convert_u64) || !in.u16(&year_lo) ||
        !in.u16(&year_hi)) {
      return nullptr;
    }
    auto plan = sec::dispatch::prepare_dispatch_plan(workdir, {companies, year_lo, year_hi});
    if (!plan) return raise(sec_error_to_pyerr(std::move(plan.error())));
    return new_plan_dict(*plan);
  });
}

}  // namespace py
