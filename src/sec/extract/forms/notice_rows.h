#ifndef PLOXEN_SEC_EXTRACT_FORMS_NOTICE_ROWS_H_
#define PLOXEN_SEC_EXTRACT_FORMS_NOTICE_ROWS_H_

// The rows of the two notices among the XML documents: a Form 144 notice of
// proposed sale (the filer as a person, one planned sale per security to be
// sold, one insider sale per past sale) and a Form D notice of exempt offering
// (one offering, and its use of proceeds when the notice states one).

#include <string_view>

#include "sec/error.h"
#include "sec/extract/filing_documents.h"
#include "sec/extract/run_context.h"
#include "sec/extract/telemetry.h"
#include "sec/parsers/form144.h"
#include "sec/parsers/formd.h"

namespace sec::extract {

// Where an XML document was found and what the run knows of its filing.
struct XmlDocumentSource {
  std::string_view accession;  // dashed
  std::string_view document;   // the stored file's name
  const FilingForms& forms;    // the run's filing catalogue
  std::string_view extracted_at;
};

// The acquisition block of planned sale `sale` of `notice`: the one at the
// same position when it has the sale's class title (compared without regard
// to ASCII case), else the first with that title, else the one at the same
// position; null when there is none.
const parsers::Form144Acquisition* acquisition_of_sale(const parsers::Form144Doc& notice,
                                                       size_t sale);

// Writes the rows of a Form 144 notice into `sink`, counting them in `stats`
// (form144). A planned sale carries its block's broker and aggregate market
// value and the acquisition cells of acquisition_of_sale; the document's own
// cells stand in for whatever these lack.
SecResult<void> write_form144_rows(const parsers::Form144Doc& notice,
                                   const XmlDocumentSource& source, TableSink& sink,
                                   IdentitySets& identities, FormStats& stats);

// Writes the rows of the Form D notice, counting them in `stats` (formd).
SecResult<void> write_formd_rows(const parsers::FormDDoc& notice, const XmlDocumentSource& source,
                                 TableSink& sink, FormStats& stats);

}  // namespace sec::extract

#endif  // PLOXEN_SEC_EXTRACT_FORMS_NOTICE_ROWS_H_
