#ifndef PLOXEN_SEC_EXTRACT_FORMS_FINANCIALS_H_
#define PLOXEN_SEC_EXTRACT_FORMS_FINANCIALS_H_

// The XBRL step: the company-facts documents under raw/financials, one per
// company, flattened to one metric_fact row per fact of 24 financial
// concepts. Only the run's CIK set applies; no filing index is read. The step
// itself, extract_financials, is in steps.h.
//
// A document is an object whose member "facts" maps taxonomy names to
// objects of concepts; a concept's member "units" maps unit names to arrays
// of facts. Other members are skipped at every level, but every value is
// checked for its type. Taxonomies, concepts and units are visited in
// document order; a name repeated within its object keeps only its last
// member, where that member stands.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "sec/extract/chunked_runner.h"
#include "sec/extract/filter.h"

namespace sec::extract {

// The 24 concepts whose facts are kept, whatever their taxonomy.
extern const std::string_view kFinancialConcepts[24];

// One kept fact.
struct FlatFact {
  std::string tag;    // "{taxonomy}:{concept}"
  std::string unit;   // the unit name
  std::string start;  // empty when absent
  std::string end;
  std::string fp;  // empty when absent or null
  std::string form;
  std::string accn;
  std::string frame;
  double val = 0;  // 0 when absent
  int64_t fy = 0;  // 0 when absent or null
};

// The facts of the listed concepts (every concept when `concepts` is empty)
// in one company-facts document, in document order. The error is
// "companyfacts JSON: {message} at line {line} column {column}".
std::expected<std::vector<FlatFact>, std::string> read_company_facts(
    std::string_view document, std::span<const std::string_view> concepts);

// The kept facts of one document and the CIK text of its file name.
struct CompanyFacts {
  std::vector<FlatFact> facts;  // never empty
  std::string cik;
};

// The per-file body. Skipped unless the name is companyfacts_CIK{cik}.json
// (exact case) and the filter admits the CIK (read before the file is), or
// when no fact is kept; Failed when the file cannot be read or parsed.
DocumentOutcome<CompanyFacts> parse_company_facts_file(const std::filesystem::path& path,
                                                       const ExtractFilter& filter);

// The qtrs cell: 0 without a start; 4 for FY, 1 for Q1 to Q4, else 0.
int fact_quarters(const FlatFact& fact);

// The dimensional_context cell: the frame, or the fiscal year followed by the
// fiscal period.
std::string fact_context(const FlatFact& fact);

}  // namespace sec::extract

#endif  // PLOXEN_SEC_EXTRACT_FORMS_FINANCIALS_H_
