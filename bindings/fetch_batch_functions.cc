// The six batch download functions of _sec_internal.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "args.h"
#include "batch_runner.h"
#include "functions.h"
#include "sec/fetchers.h"

namespace py {

namespace {

// (cik, accession_number, primary_document), as fetch_form4_batch and
// fetch_filing_batch take it.
struct BatchDocument {
  uint64_t cik = 0;
  std::string accession_number;
  std::string primary_document;
};

// (cik, accession_number), as fetch_13f_batch and fetch_exhibit21_batch take it.
struct BatchFiling {
  uint64_t cik = 0;
  std::string accession_number;
};

// Turns one batch item into a BatchDocument: it must be a tuple of exactly three items, a u64 cik
// followed by two texts, and the && chain returns false at the first failed check or conversion.
bool convert_batch_document(PyObject* object, BatchDocument* out) {
  return check_tuple(object, 3) && convert_u64(PyTuple_GetItem(object, 0), &out->cik) &&
         convert_text(PyTuple_GetItem(object, 1), &out->accession_number) &&
         convert_text(PyTuple_GetItem(object, 2), &out->primary_document);
}

// Same as above for two-item (cik, accession_number) tuples; a three-item document tuple fails the
// length check here.
bool convert_batch_filing(PyObject* object, BatchFiling* out) {
  return check_tuple(object, 2) && convert_u64(PyTuple_GetItem(object, 0), &out->cik) &&
         convert_text(PyTuple_GetItem(object, 1), &out->accession_number);
}

// fetch_form4_batch and fetch_filing_batch share the document batch shape;
// without a phase and label the batch fetches ownership documents.
PyObject* document_batch(ArgReader& in, bool has_phase_and_label) {
  std::string workdir;
  std::string user_agent;
  std::vector<BatchDocument> batch;
  std::string phase;
  std::string label;
  PyObject* progress = nullptr;
  // Arguments are read strictly in signature order: workdir, user_agent and batch, then, for
  // fetch_filing_batch only, phase and label with defaults "filings" and "Filings", and progress
  // last. Reading progress before phase would no longer match that function's signature.
  if (!in.path(&workdir) || !in.text(&user_agent) || !in.list(&batch, convert_batch_document)) {
    return nullptr;
  }
  if (has_phase_and_label && (!in.text(&phase, "filings") || !in.text(&label, "Filings"))) {
    return nullptr;
  }
  // progress starts null and is handed to run_batch as it stands once in.object returns.
  if (!in.object(&progress)) return nullptr;
  // The callbacks below capture root, batch and the strings by reference, so run_batch must be
  // done with its callback before this function returns.
  std::filesystem::path root(workdir);
  if (!has_phase_and_label) {
    // Each run_batch call gets a three-string descriptor, the item count and a callback that
    // fetches item i with the client run_batch supplies; counts_of_file adapts one fetcher result
    // for run_batch, which the module docs say returns (downloaded, skipped).
    return run_batch({"ownership", "Form 3/4/5 ownership", "filing"}, user_agent, batch.size(),
                     progress, [&](const sec::SecClient& client, size_t i) {
                       const BatchDocument& item = batch[i];
                       return counts_of_file(sec::fetch_form4(client, root, item.cik,
                                                              item.accession_number,
                                                              item.primary_document));
                     });
  }
  // Here the caller's phase and label name the progress, and the one fetch_filing call serves any
  // form whose primary document is wanted.
  return run_batch({phase, label, "filing"}, user_agent, batch.size(), progress,
                   [&](const sec::SecClient& client, size_t i) {
                     const BatchDocument& item = batch[i];
                     return counts_of_file(sec::fetch_filing(client, root, item.cik,
                                                             item.accession_number,
                                                             item.primary_document));
                   });
}

// fetch_13f_batch and fetch_exhibit21_batch share the filing batch shape.
PyObject* filing_batch(ArgReader& in, bool exhibit21) {
  std::string workdir;
  std::string user_agent;
  std::vector<BatchFiling> batch;
  PyObject* progress = nullptr;
  if (!in.path(&workdir) || !in.text(&user_agent) || !in.list(&batch, convert_batch_filing) ||
      !in.object(&progress)) {
    return nullptr;
  }
  std::filesystem::path root(workdir);
  // exhibit21 picks the fetcher. fetch_exhibit21 results go through counts_of_attachments, so
  // downloads are counted per attachment file rather than per filing. Otherwise one 13F
  // information table is fetched per filing.
  if (exhibit21) {
    return run_batch({"exhibit21", "Exhibit 21", "filing"}, user_agent, batch.size(), progress,
                     [&](const sec::SecClient& client, size_t i) {
                       return counts_of_attachments(sec::fetch_exhibit21(
                           client, root, batch[i].cik, batch[i].accession_number));
                     });
  }
  return run_batch({"form13f", "13F info tables", "filing"}, user_agent, batch.size(), progress,
                   [&](const sec::SecClient& client, size_t i) {
                     return counts_of_file(sec::fetch_13f_infotable(client, root, batch[i].cik,
                                                                    batch[i].accession_number));
                   });
}

// fetch_company_facts_batch and fetch_company_submissions_batch.
PyObject* company_batch(ArgReader& in, bool submissions) {
  std::string workdir;
  std::string user_agent;
  std::vector<uint64_t> ciks;
  bool force_refetch = false;
  PyObject* progress = nullptr;
  // force_refetch is read between ciks and progress, matching the signature order, and defaults to
  // false.
  if (!in.path(&workdir) || !in.text(&user_agent) || !in.list(&ciks, convert_u64) ||
      !in.flag(&force_refetch, false) || !in.object(&progress)) {
    return nullptr;
  }
  std::filesystem::path root(workdir);
  // submissions picks the fetcher; both fetch one document per CIK and pass force_refetch through
  // unchanged.
  if (submissions) {
    return run_batch({"submissions", "Company submissions", "company"}, user_agent, ciks.size(),
                     progress, [&](const sec::SecClient& client, size_t i) {
                       return counts_of_file(
                           sec::fetch_company_submissions(client, root, ciks[i], force_refetch));
                     });
  }
  return run_batch({"company_facts", "XBRL company facts", "company"}, user_agent, ciks.size(),
                   progress, [&](const sec::SecClient& client, size_t i) {
                     return counts_of_file(
                         sec::fetch_company_facts(client, root, ciks[i], force_refetch));
                   });
}

}  // namespace

// Entry for fetch_form4_batch: workdir is positional and the rest keyword-only; the static
// signature is built once, on the first call.
PyObject* fetch_form4_batch_trampoline(PyObject*, PyObject* const* args, Py_ssize_t nargs,
                                       PyObject* kwnames) {
  static const Signature signature{"fetch_form4_batch",
                            {{"workdir", true}},
                            {{"user_agent", true}, {"batch", true}, {"progress", false}}};
  // false selects the ownership descriptor and fetch_form4, and skips reading phase and label.
  return call_with_args(signature, args, nargs, kwnames, [](ArgReader& in) {
    return document_batch(in, false);
  });
}

// Same signature shape as fetch_form4_batch, but its batch items are (cik, accession_number)
// pairs.
PyObject* fetch_13f_batch_trampoline(PyObject*, PyObject* const* args, Py_ssize_t nargs,
                                     PyObject* kwnames) {
  static const Signature signature{"fetch_13f_batch",
                            {{"workdir", true}},
                            {{"user_agent", true}, {"batch", true}, {"progress", false}}};
  return call_with_args(signature, args, nargs, kwnames,
                        [](ArgReader& in) { return filing_batch(in, false); });
}

// Adds the keyword-only phase and label, which document_batch reads only when passed true.
PyObject* fetch_filing_batch_trampoline(PyObject*, PyObject* const* args, Py_ssize_t nargs,
                                        PyObject* kwnames) {
  static const Signature signature{"fetch_filing_batch",
                            {{"workdir", true}},
                            {{"user_agent", true},
                             {"batch", true},
                             {"phase", false},
                             {"label", false},
                             {"progress", false}}};
  return call_with_args(signature, args, nargs, kwnames, [](ArgReader& in) {
    return document_batch(in, true);
  });
}

// Shares filing_batch with fetch_13f_batch; true selects the Exhibit 21 attachment fetcher.
PyObject* fetch_exhibit21_batch_trampoline(PyObject*, PyObject* const* args, Py_ssize_t nargs,
                                           PyObject* kwnames) {
  static const Signature signature{"fetch_exhibit21_batch",
                            {{"workdir", true}},
                            {{"user_agent", true}, {"batch", true}, {"progress", false}}};
  return call_with_args(signature, args, nargs, kwnames,
                        [](ArgReader& in) { return filing_batch(in, true); });
}

// Same signature as fetch_company_submissions_batch; false selects the company-facts fetcher.
PyObject* fetch_company_facts_batch_trampoline(PyObject*, PyObject* const* args,
                                               Py_ssize_t nargs, PyObject* kwnames) {
  static const Signature signature{
      "fetch_company_facts_batch",
      {{"workdir", true}},
      {{"user_agent", true}, {"ciks", true}, {"force_refetch", false}, {"progress", false}}};
  return call_with_args(signature, args, nargs, kwnames, [](ArgReader& in) {
    return company_batch(in, false);
  });
}

// true selects the per-company submissions fetcher in company_batch.
PyObject* fetch_company_submissions_batch_trampoline(PyObject*, PyObject* const* args,
                                                     Py_ssize_t nargs, PyObject* kwnames) {
  static const Signature signature{
      "fetch_company_submissions_batch",
      {{"workdir", true}},
      {{"user_agent", true}, {"ciks", true}, {"force_refetch", false}, {"progress", false}}};
  return call_with_args(signature, args, nargs, kwnames, [](ArgReader& in) {
    return company_batch(in, true);
  });
}

}  // namespace py
