#ifndef PLOXEN_SEC_EXTRACT_RUN_CONTEXT_H_
#define PLOXEN_SEC_EXTRACT_RUN_CONTEXT_H_

#include <filesystem>
#include <string>

#include "sec/extract/filing_documents.h"
#include "sec/extract/filter.h"
#include "sec/extract/tables.h"
#include "sec/extract/text_set.h"

namespace sec::extract {

// The keys already written to the four identity tables in this run. An
// identity row is written only when its key is new (insert_new is true), so
// the first step that meets an entity writes its row.
struct IdentitySets {
  TextSet company_keys;   // company.cik, without leading zeros
  TextSet person_keys;    // person.person_nid
  TextSet security_keys;  // security.cusip
  TextSet manager_keys;   // institutional_manager.manager_cik
};

// What every extraction step of a run works with. The steps use it on the
// run's calling thread only; their parallel bodies get the filter alone.
struct RunContext {
  std::filesystem::path workdir;
  const ExtractFilter& filter;
  // Accession (dashed) to form type and primary document, from the run's new
  // filing_index.csv, for the filings fetched under raw/filings.
  const FilingForms& forms;
  TableSink& sink;
  IdentitySets& identities;
  std::string extracted_at;  // the run's stamp
};

}  // namespace sec::extract

#endif  // PLOXEN_SEC_EXTRACT_RUN_CONTEXT_H_
