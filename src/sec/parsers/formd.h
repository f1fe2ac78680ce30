#ifndef PLOXEN_SEC_PARSERS_FORMD_H_
#define PLOXEN_SEC_PARSERS_FORMD_H_

// Form D, the notice of an exempt offering of securities. Elements are
// matched by local name (any namespace prefix is ignored); besides the plain
// element names, the SEC's own layout is read (yearOfInc/value,
// dateOfFirstSale/value, salesCommissions/dollarAmount,
// findersFees/dollarAmount, numberNonAccreditedInvestors,
// useOfProceeds/clarificationOfResponse, relatedPersonInfo). In the SEC's
// layout the issuer texts (cik, name, type, jurisdiction, year of
// incorporation) all come from one issuer: the first block of primaryIssuer
// or issuerList/issuer that holds a cik.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "sec/error.h"
#include "sec/parsers/element_loop.h"
#include "sec/parsers/element_path.h"

namespace sec::parsers {

// An executive officer, director or promoter named in the notice.
struct FormDRelatedPerson {
  std::string name;  // first, middle and last name joined by single spaces
  std::vector<std::string> relationships;
  std::string relationship_clarification;
};

struct FormDDoc {
  std::string cik;  // the first cik with text, as written (the primary issuer's)
  std::string entity_name;
  std::string entity_type;
  std::string jurisdiction;
  std::string year_of_inc;
  std::string industry_group_type;
  std::string is_indefinite_amount;
  std::vector<std::string> security_types;  // "debt", "equity", ... one per flag reading "true"
  std::string first_sale;
  std::string use_of_proceeds_summary;
  double total_offering_amount = 0;
  double total_amount_sold = 0;
  double total_remaining = 0;
  uint64_t non_accredited_investors = 0;
  uint64_t total_already_invested = 0;
  double total_sales_commission = 0;
  double total_finders_fees = 0;
  std::vector<FormDRelatedPerson> related_persons;  // in document order
};

namespace formd {

// Reads `bytes` as a Form D notice. Any well-formed XML document yields a
// record (possibly empty); failures are SecError::Decode ("Form D XML parse:
// ...", "Form D text: ...", ...).
SecResult<FormDDoc> read_formd(std::string_view bytes);

// The Form D reading as one try of a pass that serves several parsers
// (element_loop.h); read_formd is that try alone.
std::unique_ptr<DocumentTry<FormDDoc>> make_try();

// Stores the text (trimmed, not empty) of the element `name` that has just
// closed; `path` holds the local names of the open elements, the closing one
// innermost. Related persons and the choice among issuers are read_formd's,
// not done here.
void apply_field(std::string_view name, const ElementPath& path, std::string_view text,
                 FormDDoc& doc);

// Money: white space trimmed, every '$' and ',' removed, the rest read as a
// decimal number; 0 when it is not one. "$1,250,000.50" gives 1250000.5.
double parse_money(std::string_view text);

// Integer: the ASCII digits of the text, in order, as an unsigned number; 0
// when there are none or they do not fit in 64 bits. "1,204" gives 1204.
uint64_t parse_integer(std::string_view text);

}  // namespace formd
}  // namespace sec::parsers

#endif  // PLOXEN_SEC_PARSERS_FORMD_H_
