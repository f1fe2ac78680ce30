#ifndef PLOXEN_SEC_EXTRACT_SUBMISSION_H_
#define PLOXEN_SEC_EXTRACT_SUBMISSION_H_

#include <string>
#include <string_view>
#include <vector>

#include "sec/error.h"
#include "sec/extract/text_list.h"

namespace sec::extract {

// The most recent filings of a company, column-wise: element i of each
// column describes filing i. The columns are kept as read; their lengths may
// differ.
struct RawRecent {
  TextList accession_number;  // with dashes
  TextList filing_date;       // YYYY-MM-DD
  TextList report_date;       // may be empty
  TextList form;
  TextList primary_document;
};

// A company's filings: the recent ones and the names of the further
// documents that list older filings (read, but used nowhere).
struct RawFilings {
  RawRecent recent;
  std::vector<std::string> files;
};

// One company's submissions document, flattened.
struct SubmissionRecord {
  std::string cik;  // decimal without leading zeros; empty when the document gives none
  std::string name;
  std::string sic;
  std::string sic_description;
  std::string state_of_incorporation;
  std::string fiscal_year_end;
  std::vector<std::string> tickers;
  std::vector<std::string> exchanges;
  std::string entity_type;
  std::string former_names;  // "A (from D1, until D2); B (until D0)"
  RawFilings filings;
};

// Reads one submissions document (UTF-8 JSON held whole in memory). Members
// may come in any order; unknown members are passed over at every level; an
// absent member is empty. A member of the wrong JSON type (null is accepted
// only for "cik"), a known member given twice, a "files" element without
// "name", or anything but white space after the document make it unreadable:
// Decode "submission JSON: {reader's message}". Each object may also be
// given as an array of its member values in declaration order.
SecResult<SubmissionRecord> read_submission(std::string_view document);

}  // namespace sec::extract

#endif  // PLOXEN_SEC_EXTRACT_SUBMISSION_H_
