#ifndef PLOXEN_SEC_EXTRACT_COMPANIES_H_
#define PLOXEN_SEC_EXTRACT_COMPANIES_H_

// The first step of every run: the company rows, processed/filing_index.csv
// and the SIC code list, from the company submissions documents.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "sec/csv_writer.h"
#include "sec/error.h"
#include "sec/extract/filter.h"
#include "sec/extract/submission.h"
#include "sec/extract/text_set.h"

namespace sec::extract {

// SIC code to description; the first description met for a code is kept.
using SicMap = TextMap<std::string>;

struct CompanyIndexSummary {
  uint64_t submission_parse_errors = 0;  // documents found but not read or parsed
  uint64_t distinct_sic_codes = 0;       // entries of sic_descriptions
  SicMap sic_descriptions;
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
//  - when there are none either, every "CIK*.json" entry of the archive.
// A company's document is raw/submissions/CIK<10 digits>.json when that is a
// regular file, else the archive entry of that name. The archive
// raw/submissions/submissions.zip must be a regular file: Malformed
// "missing {path}; run fetch_submissions_bulk first" otherwise. Documents
// that are found but cannot be read or parsed are counted as parse errors.
SecResult<CompanyIndex> build_companies_and_filing_index(const std::filesystem::path& workdir,
                                                         const ExtractFilter& filter,
                                                         CsvWriter& company, TextSet& company_keys);

// Writes the company row, the SIC entry and the filing rows of one document
// that passes `filter`; a document without CIK or name writes nothing.
SecResult<void> write_company_and_filings(const SubmissionRecord& record,
                                          const ExtractFilter& filter, CsvWriter& company,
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
