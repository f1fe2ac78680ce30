#ifndef PLOXEN_SEC_EXTRACT_OWNERSHIP_XML_H_
#define PLOXEN_SEC_EXTRACT_OWNERSHIP_XML_H_

// The XML step: every XML document of an indexed filing is read as a Form
// 3/4/5 statement, a Form 144 notice or a Form D notice. Statements give the
// reporting owner's person, role, transaction and holding rows; notices go to
// notice_rows.h. The step itself, extract_ownership_xml, is in steps.h.

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "sec/error.h"
#include "sec/extract/provenance.h"
#include "sec/extract/run_context.h"
#include "sec/extract/steps.h"
#include "sec/parsers/form4.h"

namespace sec::extract {

// The per-file body: parsers::form4::parse_xml_filing of `path` with the
// run's issuer CIK set (null: every issuer). None when the file cannot be
// read or is of none of the three kinds.
std::optional<parsers::XmlFiling> parse_ownership_xml(const std::filesystem::path& path,
                                                      const parsers::CikFilter* ciks);

// Writes the rows of one parsed document (a statement, a Form 144 or a Form D
// notice; a skip writes nothing) found at `path`, and counts them under its
// kind. The first write error is returned.
SecResult<void> write_ownership_rows(parsers::XmlFiling document, const std::filesystem::path& path,
                                     TableSink& sink, IdentitySets& identities,
                                     std::string_view extracted_at, OwnershipStats& stats);

// What the role rows of one statement share.
struct OwnerRoles {
  std::string_view owner_cik;
  std::string_view issuer_cik;
  std::string_view person_key;
  std::string_view period_of_report;  // the since_date of a Form 3 role
  const Provenance& provenance;
  CsvWriter& writer;
  FormStats& stats;
};

// Writes the Form 3 role row "{owner}-{issuer}-initial-{role}", dated the
// period of report.
SecResult<void> write_initial_role(const OwnerRoles& roles, std::string_view role,
                                   std::string_view officer_title);

// Writes the Form 4/5 role row "{owner}-{issuer}-{role}", undated.
SecResult<void> write_role(const OwnerRoles& roles, std::string_view role,
                           std::string_view officer_title);

// The 14 cells of the insider_transaction row of a Form 4/5 transaction.
std::array<std::string, 14> build_transaction_row(
    std::string_view transaction_id, std::string_view person_key, std::string_view issuer_cik,
    const parsers::Form4Transaction& transaction, std::string total_value,
    std::string_view is_derivative, std::string_view direction);

}  // namespace sec::extract

#endif  // PLOXEN_SEC_EXTRACT_OWNERSHIP_XML_H_
