#ifndef PLOXEN_SEC_PARSERS_FORM4_H_
#define PLOXEN_SEC_PARSERS_FORM4_H_

// Ownership XML documents: Forms 3, 4 and 5 (statements of beneficial
// ownership), and the entry that also recognises Form 144 and Form D.
// Form 3/4/5 element names are compared whole, prefix included.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <variant>
#include <vector>

#include "sec/error.h"
#include "sec/parsers/element_loop.h"
#include "sec/parsers/element_path.h"
#include "sec/parsers/form144.h"
#include "sec/parsers/formd.h"
#include "sec/parsers/xml_reader.h"

namespace sec::parsers {

// One nonDerivativeTransaction or derivativeTransaction element.
struct Form4Transaction {
  std::string security_title;
  std::string transaction_date;
  std::string transaction_code;
  std::string acquired_disposed_code;
  std::string direct_indirect;
  double shares = 0;
  double price_per_share = 0;
  double shares_owned_following = 0;
  bool is_derivative = false;
  // The texts `shares` and `price_per_share` were read from; when a footnote's
  // range replaced the price, the price's shortest text.
  std::string shares_text;
  std::string price_text;
};

// One nonDerivativeHolding or derivativeHolding element.
struct Form4Holding {
  std::string security_title;
  std::string direct_indirect;
  double shares_owned_following = 0;
  bool is_derivative = false;
};

// A Form 3, 4 or 5 statement. The reporting owner's fields all come from the
// last reportingOwner block.
struct Form4Doc {
  std::string document_type;
  std::string period_of_report;
  std::string issuer_cik;  // leading zeros removed
  std::string issuer_name;
  std::string issuer_trading_symbol;
  std::string rpt_owner_cik;  // leading zeros removed
  std::string rpt_owner_name;
  std::string officer_title;
  std::vector<Form4Transaction> transactions;  // in the order their elements close
  std::vector<Form4Holding> holdings;          // in the order their elements close
  bool is_director = false;
  bool is_officer = false;
  bool is_ten_percent_owner = false;
  bool is_other = false;
};

// A document of a known form that the issuer filter rejects or that lacks a
// required CIK.
struct XmlSkip {};

using XmlFiling = std::variant<Form4Doc, Form144Doc, FormDDoc, XmlSkip>;

// Issuer CIK numbers to keep.
using CikFilter = std::unordered_set<uint64_t>;

namespace form4 {

// Reads the file at `path` as a Form 3/4/5, else a Form 144, else a Form D.
// `issuer_filter` (null: keep all) restricts the issuer CIK. None when the
// file cannot be read or is of none of the three forms (or not well-formed).
std::optional<XmlFiling> parse_xml_filing(const CikFilter* issuer_filter,
                                          const std::filesystem::path& path);

// parse_xml_filing over bytes already in memory. One pass of the reader
// serves the three tries, which decide in the order above as if each had
// read the document alone. A document whose root element is an
// ownershipDocument is read as a statement alone, and only when it is none
// once more for the other two.
std::optional<XmlFiling> parse_xml_document(const CikFilter* issuer_filter,
                                            std::string_view bytes);

// Reads `bytes` as a Form 3/4/5 statement: any well-formed document yields a
// record, whatever its documentType; failures are SecError::Decode.
SecResult<Form4Doc> read_form4(std::string_view bytes);

// The Form 3/4/5 reading as one try of a pass that serves several parsers
// (element_loop.h); read_form4 is that try alone.
std::unique_ptr<DocumentTry<Form4Doc>> make_try();

// Stores the text (trimmed, not empty) of the element `name` that has just
// closed; `path` holds the open elements, the closing one innermost. A
// `value` element stands for its parent. `transaction` and `holding` are the
// open records, or null.
void apply_field(std::string_view name, const ElementPath& path, std::string_view text,
                 Form4Doc& doc, Form4Transaction* transaction, Form4Holding* holding);

// The text, trimmed, as a decimal number ("1,000" is not one); 0 otherwise.
double parse_f64_or_zero(std::string_view text);

// The longest prefix made of digits, at most one '.', and ',' followed by
// three digits: "1,234.50 per" gives "1,234.50", "1,23" gives "1".
std::string_view numeric_prefix(std::string_view text);

// The (low, high) of "... from $<low> ... to $<high>" in a footnote.
std::optional<std::pair<double, double>> footnote_price_range(std::string_view text);

// The trimmed text without leading zeros; "0" when nothing is left.
std::string strip_cik_zeros(std::string_view text);

// The `id` attribute of the reader's current tag, when present.
std::optional<std::string> id_attribute(const XmlReader& reader);

}  // namespace form4
}  // namespace sec::parsers

#endif  // PLOXEN_SEC_PARSERS_FORM4_H_
