// The Wikidata dump functions and the cache-freshness decision.
#include <cstdint>
#include <optional>
#include <string>

#include "args.h"
#include "errors.h"
#include "functions.h"
#include "py_ref.h"
#include "values.h"
#include "wikidata/dump.h"
#include "workdir/freshness.h"
#include "workdir/timestamp.h"

namespace py {

namespace {

// OSError for Io, RuntimeError for every other variant; the error's message
// is the single argument. Returns null.
PyObject* raise_wikidata_error(const wikidata::WikidataError& error) {
  PyObject* type =
      error.kind == wikidata::WikidataErrorKind::Io ? PyExc_OSError : PyExc_RuntimeError;
  return raise_message(type, wikidata::message(error));
}

// The instant as "+00:00" time stamp text, or None.
PyObject* new_instant_or_none(const std::optional<workdir::UtcInstant>& instant) {
  // Py_RETURN_NONE returns a new reference to None, so the result always follows the builders'
  // ownership rule.
  if (!instant) Py_RETURN_NONE;
  return new_text(workdir::format_rfc3339(*instant));
}

// Takes ownership of both arguments, so either may be a failed builder's null. In that case both
// are dropped and null is returned. PyTuple_Pack adds its own references, and the Refs release the
// originals.
PyObject* new_text_pair(PyObject* first, PyObject* second) {
  Ref a(first);
  Ref b(second);
  if (!a || !b) return nullptr;
  return PyTuple_Pack(2, a.get(), b.get());
}

}  // namespace

// Defaults: 31 cooldown days, verbose on. The dump is ensured with the GIL released. The result is
// a (path text, last-modified time stamp or None) pair, and the path is decoded lossily.
PyObject* ensure_dump_trampoline(PyObject*, PyObject* const* args, Py_ssize_t nargs,
                                 PyObject* kwnames) {
  static const Signature signature{
      "ensure_dump", {{"workdir", true}}, {{"cooldown_days", false}, {"verbose", false}}};
  return call_with_args(signature, args, nargs, kwnames, [](ArgReader& in) -> PyObject* {
    std::string workdir;
    int64_t cooldown_days = 31;
    bool verbose = true;
    if (!in.path(&workdir) || !in.i64(&cooldown_days, 31) || !in.flag(&verbose, true)) {
      return nullptr;
    }
    auto ensured = without_gil([&] {
      return wikidata::ensure_dump(workdir, cooldown_days, verbose, wikidata::DumpSource{});
    });
    if (!ensured) return raise_wikidata_error(ensured.error());
    return new_text_pair(new_path_text(ensured->path), new_instant_or_none(ensured->instant));
  });
}

// Looks up the last-modified time of kDumpUrl with the GIL released. Any result without an instant
// comes back as None.
PyObject* remote_last_modified_trampoline(PyObject*, PyObject*) {
  return call_guarded([]() -> PyObject* {
    auto instant = without_gil([] { return wikidata::remote_last_modified(wikidata::kDumpUrl); });
    return new_instant_or_none(instant);
  });
}

// Fills a freshness query and returns an (action text, reason) pair. All arguments are required
// except remote_mtime_iso, and the readers run in the signature's order.
PyObject* decide_cache_freshness_trampoline(PyObject*, PyObject* const* args, Py_ssize_t nargs,
                                            PyObject* kwnames) {
  static const Signature signature{"decide_cache_freshness",
                            {},
                            {{"force_rebuild", true},
                             {"graph_meta_path", true},
                             {"source_meta_path", true},
                             {"cooldown_days", true},
                             {"remote_mtime_iso", false}}};
  return call_with_args(signature, args, nargs, kwnames, [](ArgReader& in) -> PyObject* {
    bool force_rebuild = false;
    std::string graph_meta_path;
    std::string source_meta_path;
    int64_t cooldown_days = 0;
    std::optional<std::string> remote_mtime_iso;
    if (!in.flag(&force_rebuild) || !in.path(&graph_meta_path) ||
        !in.path(&source_meta_path) || !in.i64(&cooldown_days) ||
        !in.optional_text(&remote_mtime_iso)) {
      return nullptr;
    }
    workdir::FreshnessQuery query;
    query.graph_meta_path = graph_meta_path;
    query.source_meta_path = source_meta_path;
    query.cooldown_days = cooldown_days;
    query.force_rebuild = force_rebuild;
    // When remote_mtime_iso is absent, remote_mtime is left unset in the query. When it is given,
    // it must parse as RFC 3339; otherwise ValueError carries the parser's message.
    if (remote_mtime_iso) {
      auto remote = workdir::parse_rfc3339(*remote_mtime_iso);
      if (!remote) {
        return raise_message(PyExc_ValueError, "invalid remote_mtime_iso: " + remote.error());
      }
      query.remote_mtime = *remote;
    }
    auto [action, reason] = workdir::decide_cache_freshness(query);
    return new_text_pair(new_text(workdir::action_text(action)), new_text(reason));
  });
}

}  // namespace py
