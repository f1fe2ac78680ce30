#ifndef PLOXEN_SEC_EXTRACT_COMPANIES_H_
#define PLOXEN_SEC_EXTRACT_COMPANIES_H_

// The first step of every run: the company rows, processed/filing_index.csv
// and the SIC code list, from the company submissions documents.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "sec/csv_writer.h"
#include "sec/error.h"
#include "sec/extract/filter.h"
#include "sec/extract/submission.h"
#include "sec/extract/text_set.h"

namespace sec::extract {

// SIC code to description; the first description met for a code is kept.
using SicMap = TextMap<std::string>;

// The most documents named in CompanyIndexSummary::failed_submissions.
inline constexpr size_t kNamedFailures = 10;

struct CompanyIndexSummary {
  uint64_t submission_parse_errors = 0;  // documents found but not read or parsed
  uint64_t distinct_sic_codes = 0;       // entries of sic_descriptions
  SicMap sic_descriptions;
  // The first kNamedFailures of those documents, in the order met, each as
  // "<file or entry name>: <why>".
  std::vector<std::string> failed_submissions;
};

// What the step leaves: its counts and the new filing index, written out to
// "filing_index.csv.tmp" and not yet in place (commit() puts it there).
struct CompanyIndex {
  CompanyIndexSummary summary;
  CsvWriter filing_index;
};

// Writes a company row to `company` (new keys of `company_keys` only) and the
// filing rows to a new filing index for every company considered:
//  - with a CIK set in `filter`, its CIKs in ascending order;
//  - otherwise the CIKs named by the directories of raw/filings and the
//    "companyfacts_CIK<n>.json" files of raw/financials, ascending;
//  - when there are none either, every "CIK*.json" entry of the archive, in
//    archive order (read_archive_documents, with kArchiveBytesInFlight as
//    the bound of the entries in flight), their rows written here in order.
// A company's document is raw/submissions/CIK<10 digits>.json when that is a
// regular file, else the archive entry of that name. The archive
// raw/submissions/submissions.zip must be a regular file: Malformed
// "missing {path}; run fetch_submissions_bulk first" otherwise; an archive
// that cannot be read, is empty or lists no entry is a Zip error. Documents
// that are found but cannot be read or parsed (an entry past kMaxEntryBytes
// or its declared size, or one that memory cannot hold, among them) are
// counted as parse errors, and the first few named.
SecResult<CompanyIndex> build_companies_and_filing_index(const std::filesystem::path& workdir,
                                                         const ExtractFilter& filter,
                                                         CsvWriter& company, TextSet& company_keys);

// The rows of one document, made ready on any thread: the cells of its
// company row and its filing_index.csv records, encoded. Whether the company
// row and the SIC code are new is left to write_company_and_filings, which
// alone knows the run's earlier documents.
struct DocumentRows {
  std::string cik;                   // without leading zeros; empty: nothing to write
  std::vector<std::string> company;  // the company row: cik, name, sic, sic_description, ...
  std::string filings;               // the records of the filings that pass the filter
};

// The rows of `record`: none for a document without CIK or name or whose CIK
// `filter` does not admit; else its company row and the filing records that
// pass the form and year filters.
DocumentRows document_rows(const SubmissionRecord& record, const ExtractFilter& filter);

// The rows of a document read whole (see document_rows), or
// read_submission's error when it cannot be parsed, memory running out
// included. Safe to call on any thread.
SecResult<DocumentRows> parse_document(std::string_view document, const ExtractFilter& filter);

// Writes one document's company row (when its CIK is new to `company_keys`),
// its SIC entry (when its code is new) and its filing records.
SecResult<void> write_company_and_filings(const DocumentRows& rows, CsvWriter& company,
                                          TextSet& company_keys, CsvWriter& filing_index,
                                          SicMap& sic_descriptions);

// Malformed "filing_index.csv row: {error}".
SecError filing_index_row_error(std::string_view error);

// Writes processed/sic.csv ("sic,description", rows sorted by code in byte
// order) out to "sic.csv.tmp"; commit() puts it in place.
SecResult<CsvWriter> write_sic_csv(const std::filesystem::path& workdir,
                                   const SicMap& sic_descriptions);

}  // namespace sec::extract

#endif  // PLOXEN_SEC_EXTRACT_COMPANIES_H_
