// The six batch download functions of _sec_internal.
#include <cstdint>
#include <string>
#include <vector>

#include "args.h"
#include "errors.h"
#include "functions.h"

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

bool convert_batch_document(PyObject* object, BatchDocument* out) {
  return check_tuple(object, 3) && convert_u64(PyTuple_GetItem(object, 0), &out->cik) &&
         convert_text(PyTuple_GetItem(object, 1), &out->accession_number) &&
         convert_text(PyTuple_GetItem(object, 2), &out->primary_document);
}

bool convert_batch_filing(PyObject* object, BatchFiling* out) {
  return check_tuple(object, 2) && convert_u64(PyTuple_GetItem(object, 0), &out->cik) &&
         convert_text(PyTuple_GetItem(object, 1), &out->accession_number);
}

// fetch_form4_batch and fetch_filing_batch share the document batch shape.
PyObject* document_batch(const char* function, ArgReader& in, bool has_phase_and_label) {
  std::string workdir;
  std::string user_agent;
  std::vector<BatchDocument> batch;
  std::string phase;
  std::string label;
  PyObject* progress = nullptr;
  if (!in.text(&workdir) || !in.text(&user_agent) || !in.list(&batch, convert_batch_document)) {
    return nullptr;
  }
  if (has_phase_and_label && (!in.text(&phase, "filings") || !in.text(&label, "Filings"))) {
    return nullptr;
  }
  if (!in.object(&progress)) return nullptr;
  return raise_not_implemented(function);
}

PyObject* filing_batch(const char* function, ArgReader& in) {
  std::string workdir;
  std::string user_agent;
  std::vector<BatchFiling> batch;
  PyObject* progress = nullptr;
  if (!in.text(&workdir) || !in.text(&user_agent) || !in.list(&batch, convert_batch_filing) ||
      !in.object(&progress)) {
    return nullptr;
  }
  return raise_not_implemented(function);
}

PyObject* company_batch(const char* function, ArgReader& in) {
  std::string workdir;
  std::string user_agent;
  std::vector<uint64_t> ciks;
  bool force_refetch = false;
  PyObject* progress = nullptr;
  if (!in.text(&workdir) || !in.text(&user_agent) || !in.list(&ciks, convert_u64) ||
      !in.flag(&force_refetch, false) || !in.object(&progress)) {
    return nullptr;
  }
  return raise_not_implemented(function);
}

}  // namespace

PyObject* fetch_form4_batch_trampoline(PyObject*, PyObject* const* args, Py_ssize_t nargs,
                                       PyObject* kwnames) {
  static const ArgSpec spec{"fetch_form4_batch",
                            {{"workdir", true}},
                            {{"user_agent", true}, {"batch", true}, {"progress", false}}};
  return call_with_args(spec, args, nargs, kwnames, [](ArgReader& in) {
    return document_batch("fetch_form4_batch", in, false);
  });
}

PyObject* fetch_13f_batch_trampoline(PyObject*, PyObject* const* args, Py_ssize_t nargs,
                                     PyObject* kwnames) {
  static const ArgSpec spec{"fetch_13f_batch",
                            {{"workdir", true}},
                            {{"user_agent", true}, {"batch", true}, {"progress", false}}};
  return call_with_args(spec, args, nargs, kwnames,
                        [](ArgReader& in) { return filing_batch("fetch_13f_batch", in); });
}

PyObject* fetch_filing_batch_trampoline(PyObject*, PyObject* const* args, Py_ssize_t nargs,
                                        PyObject* kwnames) {
  static const ArgSpec spec{"fetch_filing_batch",
                            {{"workdir", true}},
                            {{"user_agent", true},
                             {"batch", true},
                             {"phase", false},
                             {"label", false},
                             {"progress", false}}};
  return call_with_args(spec, args, nargs, kwnames, [](ArgReader& in) {
    return document_batch("fetch_filing_batch", in, true);
  });
}

PyObject* fetch_exhibit21_batch_trampoline(PyObject*, PyObject* const* args, Py_ssize_t nargs,
                                           PyObject* kwnames) {
  static const ArgSpec spec{"fetch_exhibit21_batch",
                            {{"workdir", true}},
                            {{"user_agent", true}, {"batch", true}, {"progress", false}}};
  return call_with_args(spec, args, nargs, kwnames,
                        [](ArgReader& in) { return filing_batch("fetch_exhibit21_batch", in); });
}

PyObject* fetch_company_facts_batch_trampoline(PyObject*, PyObject* const* args,
                                               Py_ssize_t nargs, PyObject* kwnames) {
  static const ArgSpec spec{
      "fetch_company_facts_batch",
      {{"workdir", true}},
      {{"user_agent", true}, {"ciks", true}, {"force_refetch", false}, {"progress", false}}};
  return call_with_args(spec, args, nargs, kwnames, [](ArgReader& in) {
    return company_batch("fetch_company_facts_batch", in);
  });
}

PyObject* fetch_company_submissions_batch_trampoline(PyObject*, PyObject* const* args,
                                                     Py_ssize_t nargs, PyObject* kwnames) {
  static const ArgSpec spec{
      "fetch_company_submissions_batch",
      {{"workdir", true}},
      {{"user_agent", true}, {"ciks", true}, {"force_refetch", false}, {"progress", false}}};
  return call_with_args(spec, args, nargs, kwnames, [](ArgReader& in) {
    return company_batch("fetch_company_submissions_batch", in);
  });
}

}  // namespace py
