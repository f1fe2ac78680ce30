/*
 * Builds a Form144Doc from a Form 144 notice in XML, matching elements by local name.
 * Form144Reader keeps up to three records open at once (a securities block, an acquisition block
 * and a seller), opening each when its element starts and appending it to the document when that
 * element closes. In between, each closing element with text goes to apply_field, which writes
 * document-level fields, copies some values into whichever records are open, and hands the
 * remaining names to apply_seller_field. read_form144 runs the reader over in-memory bytes;
 * make_try wraps it for a pass shared with other parsers.
 */
#include "sec/parsers/form144.h"

#include <optional>

#include "sec/parsers/element_loop.h"
#include "sec/parsers/formd.h"
#include "sec/parsers/xml_reader.h"

namespace sec::parsers::form144 {
namespace {

using formd::parse_money;

// local_names is on, so namespace-prefixed tags match the plain names tested below.
constexpr ElementLoopStyle kStyle = {
    .start_tag_error = "Form 144 tag",
    .end_tag_error = "Form 144 end tag",
    .empty_tag_error = "",
    .parse_error = "Form 144 XML parse",
    .text_context = "Form 144 text",
    .local_names = true,
};

// The element enclosing the innermost one's parent, or "".
std::string_view grandparent(const ElementPath& path) {
  // Paths shorter than three entries have no grandparent; for the path a/b/c the result is a.
  return path.size() < 3 ? std::string_view() : path[path.size() - 3];
}

// Whether the element holds one block of securities to be sold. In the SEC's
// layout that is securitiesInformation; securitiesToBeSold there tells how
// the seller acquired the shares and opens no record.
bool opens_securities_record(std::string_view name) {
  // Both names open a Form144SecurityInfo and close it again when they end.
  return name == "securitiesToBeSoldInfo" || name == "securitiesInformation";
}

bool is_broker_name(std::string_view name, std::string_view parent) {
  // A bare name element counts as the broker's only directly inside brokerOrMarketmakerDetails;
  // under sellerDetails the same name is the seller's.
  return name == "brokerName" || name == "brokerOrDealerName" ||
         (name == "name" && parent == "brokerOrMarketmakerDetails");
}

bool in_broker_address(const ElementPath& path) {
  // Matches any child of an address element that sits directly in brokerOrMarketmakerDetails,
  // whatever the child's name.
  return path.parent() == "address" && grandparent(path) == "brokerOrMarketmakerDetails";
}

// Units go to the open securities block when there is one, otherwise to the document-level shares.
void set_units_to_be_sold(std::string_view text, Form144Doc& doc, Form144SecurityInfo* security) {
  (security != nullptr ? security->shares : doc.shares) = parse_money(text);
}

void set_security_class(std::string_view text, Form144Doc& doc, const OpenRecords& open) {
  // Precedence: an open securities block (copied also to an open seller), then a seller alone,
  // then the document, which also feeds an open acquisition; the document's security_class is set
  // only when neither a securities block nor a seller is open.
  if (open.security != nullptr) {
    open.security->security_class = text;
    if (open.seller != nullptr) open.seller->security_class = text;
  } else if (open.seller != nullptr) {
    open.seller->security_class = text;
  } else {
    doc.security_class = text;
    if (open.acquisition != nullptr) open.acquisition->security_class = text;
  }
}

// Fields of the seller record; nothing while no seller record is open.
void apply_seller_field(std::string_view name, std::string_view parent, std::string_view text,
                        Form144Seller* seller) {
  if (seller == nullptr) return;
  // name counts as the seller's only directly under sellerDetails; the three sold-amount names all
  // fill amount_sold, the last to close winning.
  if (name == "sellerName" || (name == "name" && parent == "sellerDetails")) {
    seller->name = text;
  } else if (name == "saleDate") {
    seller->sale_date = text;
  } else if (name == "amountSold" || name == "noOfUnitsSold" || name == "amountOfSecuritiesSold") {
    seller->amount_sold = parse_money(text);
  } else if (name == "grossProceeds") {
    seller->gross_proceeds = parse_money(text);
  }
}

class Form144Reader {
 public:
  void on_start(std::string_view name, const XmlReader&, const ElementPath&) {
    // A second start of the same kind before the close replaces the open record and its partial
    // fields.
    if (opens_securities_record(name)) {
      security_.emplace();
    } else if (name == "securitiesToBeSold") {
      acquisition_.emplace();
    } else if (name == "securitiesSoldInPast3Months") {
      seller_.emplace();
      seller_is_sale_block_ = true;
    } else if (name == "sellerDetails") {
      // Inside a past-sale block the seller's details belong to that block's record.
      if (!(seller_ && seller_is_sale_block_)) {
        // A sellerDetails outside a past-sale block opens its own seller record, which closes with
        // that sellerDetails.
        seller_.emplace();
        seller_is_sale_block_ = false;
      }
    } else if (name == "brokerOrMarketmakerDetails") {
      // The broker's name and address come from one block, the last.
      doc_.broker_name.clear();
      doc_.broker_address.clear();
    }
  }

  void on_end(std::string_view name, std::string_view text, const ElementPath& path) {
    if (!text.empty()) {
      // The pointers into the optionals stay valid through apply_field because no record is opened
      // or closed until it returns.
      OpenRecords open{security_ ? &*security_ : nullptr, acquisition_ ? &*acquisition_ : nullptr,
                       seller_ ? &*seller_ : nullptr};
      apply_field(name, path, text, doc_, open);
    }
    // A record is closed only after apply_field has seen this closing element, so text held
    // directly in the block element still reaches it.
    if (opens_securities_record(name)) {
      if (security_) doc_.securities_to_be_sold.push_back(std::move(*security_));
      security_.reset();
    } else if (name == "securitiesToBeSold") {
      if (acquisition_) doc_.acquisitions.push_back(std::move(*acquisition_));
      acquisition_.reset();
    } else if (name == "sellerDetails" && !seller_is_sale_block_) {
      close_seller();
    } else if (name == "securitiesSoldInPast3Months") {
      // After a standalone sellerDetails has closed its seller the flag is false, so nothing is
      // pushed a second time here.
      if (seller_is_sale_block_) close_seller();
    }
  }

  void on_empty(std::string_view, const XmlReader&, const ElementPath&) {}

  // Moves the document out; records still open at this point are not included.
  Form144Doc take() { return std::move(doc_); }

 private:
  void close_seller() {
    if (seller_) doc_.sellers.push_back(std::move(*seller_));
    seller_.reset();
    // Clearing the flag lets the next sellerDetails open a standalone record again.
    seller_is_sale_block_ = false;
  }

  Form144Doc doc_;
  std::optional<Form144SecurityInfo> security_;
  std::optional<Form144Acquisition> acquisition_;
  std::optional<Form144Seller> seller_;
  bool seller_is_sale_block_ = false;  // the open seller came from securitiesSoldInPast3Months
};

}  // namespace

SecResult<Form144Doc> read_form144(std::string_view bytes) {
  return read_document(XmlReader::over_memory(bytes), kStyle, Form144Reader());
}

std::unique_ptr<DocumentTry<Form144Doc>> make_try() {
  return std::make_unique<HandlerTry<Form144Reader>>(kStyle);
}

void apply_field(std::string_view name, const ElementPath& path, std::string_view text,
                 Form144Doc& doc, const OpenRecords& open) {
  // Names are tested in order and the first match wins, so generic names such as name and cik are
  // settled by their parent before the rest fall through to apply_seller_field.
  std::string_view parent = path.parent();
  Form144SecurityInfo* security = open.security;
  Form144Acquisition* acquisition = open.acquisition;
  if (name == "filerName" || name == "nameOfPersonForWhoseAccountTheSecuritiesAreToBeSold") {
    doc.filer_name = text;
  } else if (name == "personName") {
    doc.filer_name = text;
    // personName fills both the filer name and the open seller's name.
    if (open.seller != nullptr) open.seller->name = text;
  } else if (name == "filerCik" || name == "personCik" ||
             (name == "cik" && parent == "filerCredentials")) {
    doc.filer_cik = text;
  } else if (name == "issuerName") {
    doc.issuer_name = text;
  } else if (name == "issuerCik") {
    doc.issuer_cik = text;
  } else if (is_broker_name(name, parent)) {
    doc.broker_name = text;
    // The document keeps the broker of the last brokerOrMarketmakerDetails block, since on_start
    // clears it per block; the open securities block keeps its own copy.
    if (security != nullptr) security->broker_name = text;
  } else if (name == "brokerAddress" || name == "brokerOrDealerAddress") {
    doc.broker_address = text;
  } else if (in_broker_address(path)) {
    // Address parts join with ", " in document order, so "1 Main St" then "Springfield" gives "1
    // Main St, Springfield".
    if (!doc.broker_address.empty()) doc.broker_address += ", ";
    doc.broker_address += text;
  } else if (name == "securitiesAcquiredDate" || name == "acquiredDate") {
    doc.securities_acquired_date = text;
    if (acquisition != nullptr) acquisition->acquired_date = text;
  } else if (name == "natureOfAcquisitionTransaction") {
    doc.nature_of_acquisition = text;
    if (acquisition != nullptr) acquisition->nature_of_acquisition = text;
  } else if (name == "natureOfPayment") {
    doc.nature_of_payment = text;
  } else if (name == "aggregateMarketValue") {
    doc.aggregate_market_value = parse_money(text);
    // The document value is always set; the securities block copies it, turning its optional from
    // none into a value.
    if (security != nullptr) security->aggregate_market_value = doc.aggregate_market_value;
  } else if (name == "approxSaleDate") {
    (security != nullptr ? security->approx_sale_date : doc.approx_sale_date) = text;
  } else if (name == "noOfUnitsToBeSold" || name == "amountOfSecuritiesToBeSold" ||
             (name == "noOfUnitsSold" && parent == "securitiesInformation")) {
    // noOfUnitsSold means units to be sold only directly under securitiesInformation; elsewhere it
    // falls through to the seller's amount_sold.
    set_units_to_be_sold(text, doc, security);
  } else if (name == "securitiesClassTitle") {
    set_security_class(text, doc, open);
  } else {
    apply_seller_field(name, parent, text, open.seller);
  }
}

}  // namespace sec::parsers::form144
