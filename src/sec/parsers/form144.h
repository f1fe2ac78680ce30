#ifndef PLOXEN_SEC_PARSERS_FORM144_H_
#define PLOXEN_SEC_PARSERS_FORM144_H_

// Form 144, the notice of proposed sale of securities. Elements are matched
// by local name (any namespace prefix is ignored). Besides the plain element
// names, the SEC's own layout is read: the filer's number in
// filerCredentials/cik, the person in
// nameOfPersonForWhoseAccountTheSecuritiesAreToBeSold, one securities record
// per securitiesInformation block (its noOfUnitsSold is the number of units
// to be sold; its broker and aggregate market value are its own), the
// document's broker from the last brokerOrMarketmakerDetails (name and
// address of the same block), one acquisition record per securitiesToBeSold
// block (which also fills the document's acquisition fields), and each past
// sale in securitiesSoldInPast3Months with the seller's name in its
// sellerDetails.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sec/error.h"
#include "sec/parsers/element_loop.h"
#include "sec/parsers/element_path.h"

namespace sec::parsers {

// One block of securities to be sold.
struct Form144SecurityInfo {
  std::string security_class;
  std::string approx_sale_date;
  double shares = 0;
  std::string broker_name;                       // empty when the block names no broker
  std::optional<double> aggregate_market_value;  // none when the block states none
};

// How the seller acquired securities to be sold: one securitiesToBeSold block.
struct Form144Acquisition {
  std::string security_class;
  std::string acquired_date;
  std::string nature_of_acquisition;
};

// One sale of the issuer's securities in the past three months.
struct Form144Seller {
  std::string name;
  std::string security_class;
  std::string sale_date;
  double amount_sold = 0;
  double gross_proceeds = 0;
};

struct Form144Doc {
  std::string filer_name;
  std::string filer_cik;
  std::string issuer_name;
  std::string issuer_cik;
  std::string security_class;
  std::string broker_name;
  std::string broker_address;
  std::string securities_acquired_date;
  std::string nature_of_acquisition;
  std::string nature_of_payment;
  std::string approx_sale_date;
  std::vector<Form144SecurityInfo> securities_to_be_sold;
  std::vector<Form144Acquisition> acquisitions;  // in the order their blocks close
  std::vector<Form144Seller> sellers;
  double aggregate_market_value = 0;
  double shares = 0;
};

namespace form144 {

// Reads `bytes` as a Form 144 notice. Any document that is well-formed XML
// yields a record (possibly empty); failures are SecError::Decode
// ("Form 144 XML parse: ...", "Form 144 text: ...", ...).
SecResult<Form144Doc> read_form144(std::string_view bytes);

// The Form 144 reading as one try of a pass that serves several parsers
// (element_loop.h); read_form144 is that try alone.
std::unique_ptr<DocumentTry<Form144Doc>> make_try();

// The records open while an element closes; each may be null.
struct OpenRecords {
  Form144SecurityInfo* security = nullptr;
  Form144Acquisition* acquisition = nullptr;
  Form144Seller* seller = nullptr;
};

// Stores the text (trimmed, not empty) of the element `name` that has just
// closed. `path` holds the local names of the open elements, the closing one
// innermost.
void apply_field(std::string_view name, const ElementPath& path, std::string_view text,
                 Form144Doc& doc, const OpenRecords& open);

}  // namespace form144
}  // namespace sec::parsers

#endif  // PLOXEN_SEC_PARSERS_FORM144_H_
