/*
 * Reads Form D XML through the shared element loop, which feeds FormDReader start and end events
 * along with a path of local names. At each primaryIssuer or issuerList/issuer start it opens an
 * issuer record, and at each relatedPersonInfo start a person record. Each closed element's
 * trimmed text goes through apply_field, either into the open issuer record (issuer fields only)
 * or into the document. When an issuer block closes, adopt_issuer decides whether its fields
 * become the document's, and persons are appended as their blocks close.
 */
#include "sec/parsers/formd.h"

#include <array>
#include <optional>
#include <utility>

#include "text/white_space.h"
#include "util/float_text.h"
#include "sec/parsers/element_loop.h"
#include "sec/parsers/xml_reader.h"

namespace sec::parsers::formd {
namespace {

// With local_names set, the handler sees names without their namespace prefix, so prefixed
// elements match the plain names tested here.
constexpr ElementLoopStyle kStyle = {
    .start_tag_error = "Form D tag",
    .end_tag_error = "Form D end tag",
    .empty_tag_error = "",
    .parse_error = "Form D XML parse",
    .text_context = "Form D text",
    .local_names = true,
};

// The flag elements of the types of securities offered.
constexpr std::array<std::pair<std::string_view, std::string_view>, 8> kSecurityTypeFlags = {{
    {"isDebtType", "debt"},
    {"isEquityType", "equity"},
    {"isOptionToAcquireType", "option"},
    {"isOtherType", "other"},
    {"isTenantInCommonType", "tic"},
    {"isMineralPropertyType", "mineral"},
    {"isSecurityToBeAcquiredType", "acquirable"},
    {"isPooledInvestmentFundType", "pooled_fund"},
}};

// A linear search over the eight flags: "isEquityType" gives "equity", and any other name gives
// none, which lets apply_field's last branch ignore unknown elements.
std::optional<std::string_view> security_type_of_flag(std::string_view name) {
  for (const auto& [flag, type] : kSecurityTypeFlags) {
    if (name == flag) return type;
  }
  return std::nullopt;
}

// Whether the element `name`, innermost in `path`, holds one issuer: the
// primary issuer or a co-issuer of the issuer list.
bool is_issuer_block(std::string_view name, const ElementPath& path) {
  // An issuer element counts only directly under issuerList.
  return name == "primaryIssuer" || (name == "issuer" && path.parent() == "issuerList");
}

// Whether the element describes the issuer itself.
bool is_issuer_field(std::string_view name, std::string_view parent) {
  // These are the fields adopt_issuer can move to the document; the others always go straight to
  // doc_.
  return name == "cik" || name == "entityName" || name == "entityType" ||
         name == "stateOfIncorp" || name == "jurisdictionOfInc" || name == "yearOfInc" ||
         (name == "value" && parent == "yearOfInc");
}

// Builds the related persons while the document is read, and takes the
// issuer's fields from the issuer block that gives the document its cik.
class FormDReader {
 public:
  void on_start(std::string_view name, const XmlReader&, const ElementPath& path) {
    // emplace replaces any record already open, so a block nested in another starts empty.
    if (is_issuer_block(name, path)) issuer_.emplace();
    if (name == "relatedPersonInfo") person_.emplace();
  }

  void on_end(std::string_view name, std::string_view text, const ElementPath& path) {
    if (!text.empty()) {
      // Outside an issuer block, issuer fields land on doc_ directly, and a later adopted issuer
      // overwrites them. Person fields also reach apply_field on the document, where names such as
      // firstName match no branch.
      bool of_issuer = issuer_ && is_issuer_field(name, path.parent());
      apply_field(name, path, text, of_issuer ? *issuer_ : doc_);
      if (person_) apply_person_field(name, path.parent(), text);
    }
    // The block is adopted only after all its fields have been applied; the reset sends issuer
    // fields after it back to doc_.
    if (is_issuer_block(name, path) && issuer_) {
      adopt_issuer();
      issuer_.reset();
    }
    if (name == "relatedPersonInfo" && person_) {
      doc_.related_persons.push_back(std::move(*person_));
      person_.reset();
    }
  }

  void on_empty(std::string_view, const XmlReader&, const ElementPath&) {}

  // Moves the record out, so it is called once, after the whole document has been read.
  FormDDoc take() { return std::move(doc_); }

 private:
  void apply_person_field(std::string_view name, std::string_view parent, std::string_view text) {
    if (parent == "relatedPersonName" &&
        (name == "firstName" || name == "middleName" || name == "lastName")) {
      // firstName "Jane", middleName "Q" and lastName "Doe" give "Jane Q Doe"; an empty name gets
      // no leading space.
      if (!person_->name.empty()) person_->name += ' ';
      person_->name += text;
    } else if (name == "relationship") {
      person_->relationships.emplace_back(text);
    } else if (name == "relationshipClarification") {
      person_->relationship_clarification = text;
    }
  }

  // The first issuer block with a cik is the primary issuer: its cik and
  // its other issuer fields become the document's; later co-issuers change
  // none of them.
  void adopt_issuer() {
    // A primary issuer without a cik is passed over, so a co-issuer with cik "0001234" becomes the
    // document's issuer; once doc_.cik is set, no block changes the issuer fields.
    if (!doc_.cik.empty() || issuer_->cik.empty()) return;
    doc_.cik = std::move(issuer_->cik);
    doc_.entity_name = std::move(issuer_->entity_name);
    doc_.entity_type = std::move(issuer_->entity_type);
    doc_.jurisdiction = std::move(issuer_->jurisdiction);
    doc_.year_of_inc = std::move(issuer_->year_of_inc);
  }

  FormDDoc doc_;
  std::optional<FormDDoc> issuer_;  // the issuer fields of the open issuer block
  std::optional<FormDRelatedPerson> person_;
};

}  // namespace

SecResult<FormDDoc> read_formd(std::string_view bytes) {
  return read_document(XmlReader::over_memory(bytes), kStyle, FormDReader());
}

std::unique_ptr<DocumentTry<FormDDoc>> make_try() {
  return std::make_unique<HandlerTry<FormDReader>>(kStyle);
}

void apply_field(std::string_view name, const ElementPath& path, std::string_view text,
                 FormDDoc& doc) {
  std::string_view parent = path.parent();
  if (name == "cik") {
    // Only the first cik is kept, so a later cik text never overwrites it.
    if (doc.cik.empty()) doc.cik = text;
  } else if (name == "entityName") {
    doc.entity_name = text;
  } else if (name == "entityType") {
    doc.entity_type = text;
  } else if (name == "stateOfIncorp" || name == "jurisdictionOfInc") {
    doc.jurisdiction = text;
  } else if (name == "yearOfInc" || (name == "value" && parent == "yearOfInc")) {
    doc.year_of_inc = text;
  } else if (name == "industryGroupType") {
    doc.industry_group_type = text;
  } else if (name == "isIndefiniteAmount") {
    doc.is_indefinite_amount = text;
  } else if (name == "firstSale" || (name == "value" && parent == "dateOfFirstSale")) {
    doc.first_sale = text;
  } else if (name == "useOfProceedsSummary" ||
             (name == "clarificationOfResponse" && parent == "useOfProceeds")) {
    doc.use_of_proceeds_summary = text;
  } else if (name == "totalOfferingAmount") {
    doc.total_offering_amount = parse_money(text);
  } else if (name == "totalAmountSold") {
    doc.total_amount_sold = parse_money(text);
  } else if (name == "totalRemaining") {
    doc.total_remaining = parse_money(text);
  } else if (name == "nonAccreditedInvestorsCount" || name == "numberNonAccreditedInvestors") {
    doc.non_accredited_investors = parse_integer(text);
  } else if (name == "totalNumberAlreadyInvested") {
    doc.total_already_invested = parse_integer(text);
  } else if (name == "totalSalesCommission" ||
             (name == "dollarAmount" && parent == "salesCommissions")) {
    doc.total_sales_commission = parse_money(text);
  } else if (name == "totalFindersFees" || (name == "dollarAmount" && parent == "findersFees")) {
    doc.total_finders_fees = parse_money(text);
  } else if (auto type = security_type_of_flag(name)) {
    // Only the exact text "true" adds a type; a flag reading "false" or "1" adds none.
    if (text == "true") doc.security_types.emplace_back(*type);
  }
}

double parse_money(std::string_view text) {
  // "$1,250" loses '$' and ',' before parsing; unparsable text yields 0.
  return util::parse_float_ignoring(text::trim(text), "$,").value_or(0.0);
}

uint64_t parse_integer(std::string_view text) {
  uint64_t value = 0;
  bool any_digit = false;
  for (char c : text::trim(text)) {
    // Non-digits are skipped anywhere, not only as separators: "12a3" gives 123.
    if (c < '0' || c > '9') continue;
    any_digit = true;
    uint64_t digit = static_cast<uint64_t>(c - '0');
    // Equivalent to value * 10 + digit > UINT64_MAX without overflowing: with value
    // 1844674407370955161, digit 6 returns 0 but digit 5 fits.
    if (value > (UINT64_MAX - digit) / 10) return 0;
    value = value * 10 + digit;
  }
  return any_digit ? value : 0;
}

}  // namespace sec::parsers::formd
