/*
 * Reads Form 3, 4 and 5 ownership statements into Form4Doc and decides, for any XML filing, which
 * of three readers recognised it. Form4Reader opens a transaction or holding record when its
 * element starts and appends it when it ends, offering each closing element's text to apply_field;
 * it also stores footnote texts by id and the footnote ids attached to prices, and take corrects
 * prices far outside a footnote's stated range. parse_xml_document feeds the Form 4, Form 144 and
 * Form D tries in one or two passes, then accepts a statement, else a notice, else an offering,
 * each checked against the issuer filter.
 */
#include "sec/parsers/form4.h"

#include <charconv>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <span>
#include <unordered_map>

#include "text/ascii_case.h"
#include "text/char_class.h"
#include "text/utf8.h"
#include "text/white_space.h"
#include "util/float_text.h"
#include "sec/parsers/element_loop.h"

namespace sec::parsers::form4 {
namespace {

// Full names are used here, not local names, and on_empty does real work, so an empty tag has its
// own error prefix.
constexpr ElementLoopStyle kStyle = {
    .start_tag_error = "Form 4 tag",
    .end_tag_error = "Form 4 end tag",
    .empty_tag_error = "Form 4 empty tag",
    .parse_error = "Form 4 XML parse",
    .text_context = "Form 4 text",
    .local_names = false,
};

bool is_transaction_element(std::string_view name) {
  return name == "nonDerivativeTransaction" || name == "derivativeTransaction";
}

bool is_holding_element(std::string_view name) {
  return name == "nonDerivativeHolding" || name == "derivativeHolding";
}

bool parse_flag(std::string_view text) {
  text = text::trim(text);
  // "true" in any letter case or exactly "1" is true; anything else, such as "yes" or an empty
  // text, is false.
  return text::ascii_lowercase(text) == "true" || text == "1";
}

void apply_document_field(std::string_view name, std::string_view text, Form4Doc& doc) {
  if (name == "documentType") {
    doc.document_type = text;
  } else if (name == "periodOfReport") {
    doc.period_of_report = text;
  } else if (name == "issuerCik") {
    // CIKs lose their leading zeros, so "0000320193" becomes "320193".
    doc.issuer_cik = strip_cik_zeros(text);
  } else if (name == "issuerName") {
    doc.issuer_name = text;
  } else if (name == "issuerTradingSymbol") {
    doc.issuer_trading_symbol = text;
  } else if (name == "rptOwnerCik") {
    doc.rpt_owner_cik = strip_cik_zeros(text);
  } else if (name == "rptOwnerName") {
    doc.rpt_owner_name = text;
  } else if (name == "officerTitle") {
    doc.officer_title = text;
  } else if (name == "isDirector") {
    doc.is_director = parse_flag(text);
  } else if (name == "isOfficer") {
    doc.is_officer = parse_flag(text);
  } else if (name == "isTenPercentOwner") {
    doc.is_ten_percent_owner = parse_flag(text);
  } else if (name == "isOther") {
    doc.is_other = parse_flag(text);
  }
}

void apply_transaction_field(std::string_view name, std::string_view text, Form4Transaction& t) {
  if (name == "securityTitle") {
    t.security_title = text;
  } else if (name == "transactionDate") {
    t.transaction_date = text;
  } else if (name == "transactionCode") {
    t.transaction_code = text;
  } else if (name == "transactionAcquiredDisposedCode") {
    t.acquired_disposed_code = text;
  } else if (name == "directOrIndirectOwnership") {
    t.direct_indirect = text;
  } else if (name == "transactionShares") {
    t.shares = parse_f64_or_zero(text);
    t.shares_text = text;
  } else if (name == "transactionPricePerShare") {
    t.price_per_share = parse_f64_or_zero(text);
    t.price_text = text;
  } else if (name == "sharesOwnedFollowingTransaction") {
    t.shares_owned_following = parse_f64_or_zero(text);
  }
}

void apply_holding_field(std::string_view name, std::string_view text, Form4Holding& h) {
  if (name == "securityTitle") {
    h.security_title = text;
  } else if (name == "directOrIndirectOwnership") {
    h.direct_indirect = text;
  } else if (name == "sharesOwnedFollowingTransaction") {
    // underlyingSecurityShares fills the amount only while it is still 0, so an earlier
    // sharesOwnedFollowingTransaction wins, and a later one overwrites it anyway.
    h.shares_owned_following = parse_f64_or_zero(text);
  } else if (name == "underlyingSecurityShares" && h.shares_owned_following == 0) {
    // A Form 3 derivative holding states its size only as underlying shares.
    h.shares_owned_following = parse_f64_or_zero(text);
  }
}

// Called at each reportingOwner start, so with several owners the document keeps the last owner's
// fields.
void reset_reporting_owner(Form4Doc& doc) {
  doc.rpt_owner_cik.clear();
  doc.rpt_owner_name.clear();
  doc.officer_title.clear();
  doc.is_director = false;
  doc.is_officer = false;
  doc.is_ten_percent_owner = false;
  doc.is_other = false;
}

class Form4Reader {
 public:
  void on_start(std::string_view name, const XmlReader& reader, const ElementPath&) {
    // Transactions and holdings are tracked separately, so one of each may be open at the same
    // time.
    if (is_transaction_element(name)) {
      transaction_.emplace();
      transaction_->is_derivative = name == "derivativeTransaction";
    } else if (is_holding_element(name)) {
      holding_.emplace();
      holding_->is_derivative = name == "derivativeHolding";
    } else if (name == "footnote") {
      // The id is held until the footnote closes; without a valid id the footnote's text is not
      // recorded.
      if (auto id = id_attribute(reader)) footnote_id_ = std::move(*id);
    } else if (name == "reportingOwner") {
      reset_reporting_owner(doc_);
    }
  }

  void on_end(std::string_view name, std::string_view text, const ElementPath& path) {
    if (name == "footnote" && footnote_id_) {
      // A repeated footnote id keeps the text of the last footnote with that id.
      footnotes_[*footnote_id_] = text;
      footnote_id_.reset();
    }
    if (!text.empty()) {
      // Each closing element is offered to the document and to whichever records are open.
      apply_field(name, path, text, doc_, transaction_ ? &*transaction_ : nullptr,
                  holding_ ? &*holding_ : nullptr);
    }
    if (is_transaction_element(name)) {
      if (transaction_) doc_.transactions.push_back(std::move(*transaction_));
      transaction_.reset();
    } else if (is_holding_element(name)) {
      if (holding_) doc_.holdings.push_back(std::move(*holding_));
      holding_.reset();
    }
  }

  void on_empty(std::string_view name, const XmlReader& reader, const ElementPath& path) {
    // Only a footnoteId written as an empty tag whose innermost open element is
    // transactionPricePerShare is recorded.
    if (name != "footnoteId" || path.innermost() != "transactionPricePerShare") return;
    if (auto id = id_attribute(reader)) {
      // The index is the count of transactions already closed, which is the slot the still-open
      // transaction will take when it closes.
      price_references_.emplace_back(doc_.transactions.size(), std::move(*id));
    }
  }

  Form4Doc take() {
    correct_footnoted_prices();
    return std::move(doc_);
  }

 private:
  // A price far outside the range its footnote gives (more than ten times the
  // high or under a tenth of the low) is replaced by the range's midpoint.
  void correct_footnoted_prices() {
    for (const auto& [index, id] : price_references_) {
      // A reference whose transaction never reached the list is skipped.
      if (index >= doc_.transactions.size()) continue;
      auto footnote = footnotes_.find(id);
      if (footnote == footnotes_.end()) continue;
      auto range = footnote_price_range(footnote->second);
      if (!range) continue;
      auto [low, high] = *range;
      // Also rejects a NaN bound and a reversed range such as 5 to 3.
      if (!(low > 0 && low <= high)) continue;
      Form4Transaction& transaction = doc_.transactions[index];
      double price = transaction.price_per_share;
      // Example: footnote "from $10.00 to $12.00" and price 1150, which is over 120, so the price
      // becomes 11; a price of 0 is never replaced.
      if (price > high * 10 || (price > 0 && price < low * 0.1)) {
        transaction.price_per_share = (low + high) * 0.5;
        // price_text is rewritten so it matches the corrected number.
        transaction.price_text = util::format_shortest_plain(transaction.price_per_share);
      }
    }
  }

  Form4Doc doc_;
  std::optional<Form4Transaction> transaction_;
  std::optional<Form4Holding> holding_;
  std::optional<std::string> footnote_id_;
  std::unordered_map<std::string, std::string> footnotes_;
  // Pairs of transaction index and footnote id, in document order.
  std::vector<std::pair<size_t, std::string>> price_references_;
};

bool is_ownership_form(std::string_view type) {
  // Only these exact document types count; any other type sends the document on to the notice and
  // offering checks.
  return type == "3" || type == "4" || type == "5" || type == "3/A" || type == "4/A" ||
         type == "5/A";
}

// The CIK text as a number: optional '+', then ASCII digits only; 0 otherwise.
uint64_t cik_number(std::string_view text) {
  // "+0123" gives 123; "", "+" or "12a" gives 0.
  if (text.starts_with('+')) text.remove_prefix(1);
  uint64_t value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return 0;
  return value;
}

bool passes(const CikFilter* filter, std::string_view cik) {
  // A null filter passes every CIK; otherwise the text is compared as a number, so leading zeros
  // do not matter.
  return filter == nullptr || filter->contains(cik_number(cik));
}

// The name of the root element when the document opens plainly (a UTF-8
// byte-order mark, white space, processing instructions such as the XML
// declaration, comments); otherwise whatever follows the first other '<', or
// nothing. A hint for choosing the tries of a pass; the reader decides.
std::string_view root_element_name(std::string_view bytes) {
  if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
  for (;;) {
    size_t open = bytes.find_first_not_of(" \t\r\n");
    // Text before the first tag, or nothing but white space, yields no name.
    if (open == std::string_view::npos || bytes[open] != '<') return {};
    bytes.remove_prefix(open);
    std::string_view close = bytes.starts_with("<?")     ? "?>"
                             : bytes.starts_with("<!--") ? "-->"
                                                         : "";
    // Any other tag ends the skipping; a DOCTYPE, for instance, yields "!DOCTYPE".
    if (close.empty()) break;
    size_t end = bytes.find(close, 2);
    // An unterminated declaration or comment yields no name.
    if (end == std::string_view::npos) return {};
    bytes.remove_prefix(end + close.size());
  }
  std::string_view name = bytes.substr(1);
  // After "<?xml version=\"1.0\"?>\n<ownershipDocument xmlns=...>" the result is
  // ownershipDocument; a prefixed root keeps its prefix.
  return name.substr(0, name.find_first_of(" \t\r\n/>"));
}

// One pass of the reader over `bytes` for `tries`.
void read_once(std::string_view bytes, std::initializer_list<ElementTry*> tries) {
  XmlReader reader = XmlReader::over_memory(bytes);
  // Every try is fed from one reader in a single pass over the bytes.
  run_tries(reader, std::span<ElementTry* const>(tries.begin(), tries.size()));
}

}  // namespace

std::optional<XmlFiling> parse_xml_filing(const CikFilter* issuer_filter,
                                          const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  // A file that cannot be opened or read gives none rather than an error.
  if (!in) return std::nullopt;
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return parse_xml_document(issuer_filter, bytes);
}

std::optional<XmlFiling> parse_xml_document(const CikFilter* issuer_filter,
                                            std::string_view bytes) {
  std::unique_ptr<DocumentTry<Form4Doc>> statement = make_try();
  std::unique_ptr<DocumentTry<Form144Doc>> notice = form144::make_try();
  std::unique_ptr<DocumentTry<FormDDoc>> offering = formd::make_try();
  // Statements, by far the most common documents, are read alone when their
  // root element says what they are; the notices' tries then need a pass of
  // their own only should such a document be no statement after all.
  bool statement_alone = root_element_name(bytes) == "ownershipDocument";
  if (statement_alone) {
    read_once(bytes, {statement.get()});
  } else {
    read_once(bytes, {statement.get(), notice.get(), offering.get()});
  }
  // A statement counts only when its documentType is an ownership form; otherwise the notice and
  // offering are tried.
  if (auto doc = statement->take(); doc && is_ownership_form(doc->document_type)) {
    // A missing owner or issuer CIK, or an issuer outside the filter, gives XmlSkip rather than
    // none.
    if (doc->rpt_owner_cik.empty() || doc->issuer_cik.empty()) return XmlSkip{};
    if (!passes(issuer_filter, doc->issuer_cik)) return XmlSkip{};
    return std::move(*doc);
  }
  // A second pass runs only when the first read the statement alone and it turned out not to be
  // one.
  if (statement_alone) read_once(bytes, {notice.get(), offering.get()});
  if (auto doc = notice->take();
      doc && !(doc->securities_to_be_sold.empty() && doc->sellers.empty())) {
    if (doc->filer_cik.empty() || doc->issuer_cik.empty()) return XmlSkip{};
    if (!passes(issuer_filter, doc->issuer_cik)) return XmlSkip{};
    return std::move(*doc);
  }
  auto doc = offering->take();
  if (!doc || doc->cik.empty()) return std::nullopt;
  // An offering whose three totals are all zero counts as no recognised document.
  if (doc->total_offering_amount == 0 && doc->total_amount_sold == 0 &&
      doc->total_already_invested == 0) {
    return std::nullopt;
  }
  if (!passes(issuer_filter, doc->cik)) return XmlSkip{};
  return std::move(*doc);
}

SecResult<Form4Doc> read_form4(std::string_view bytes) {
  return read_document(XmlReader::over_memory(bytes), kStyle, Form4Reader());
}

std::unique_ptr<DocumentTry<Form4Doc>> make_try() {
  return std::make_unique<HandlerTry<Form4Reader>>(kStyle);
}

void apply_field(std::string_view name, const ElementPath& path, std::string_view text,
                 Form4Doc& doc, Form4Transaction* transaction, Form4Holding* holding) {
  // A value element takes its parent's meaning, so <transactionShares><value>100</value> is
  // applied as transactionShares.
  std::string_view effective = name == "value" ? path.parent() : name;
  apply_document_field(effective, text, doc);
  if (transaction != nullptr) apply_transaction_field(effective, text, *transaction);
  if (holding != nullptr) apply_holding_field(effective, text, *holding);
}

double parse_f64_or_zero(std::string_view text) {
  // Trimmed text that is not a number, such as "N/A", gives 0.
  return util::parse_float(text::trim(text)).value_or(0.0);
}

std::string_view numeric_prefix(std::string_view text) {
  // Takes the longest leading run of digits with at most one '.', and a ',' only when three digits
  // follow it; "1,234.50 per" gives "1,234.50" and "1,23" gives "1".
  bool seen_point = false;
  size_t pos = 0;
  for (; pos < text.size(); ++pos) {
    char c = text[pos];
    if (text::is_ascii_digit(c)) continue;
    if (c == '.' && !seen_point) {
      seen_point = true;
      continue;
    }
    if (c == ',' && pos + 3 < text.size() && text::is_ascii_digit(text[pos + 1]) &&
        text::is_ascii_digit(text[pos + 2]) && text::is_ascii_digit(text[pos + 3])) {
      continue;
    }
    break;
  }
  return text.substr(0, pos);
}

std::optional<std::pair<double, double>> footnote_price_range(std::string_view text) {
  constexpr std::string_view kFrom = "from $";
  constexpr std::string_view kTo = " to $";
  // The low number must start right after "from $" and " to $" must follow it; "from $10.05 to
  // $10.50." gives 10.05 and 10.50, the final '.' stopping the high text.
  size_t from = text.find(kFrom);
  if (from == std::string_view::npos) return std::nullopt;
  std::string_view rest = text.substr(from + kFrom.size());
  size_t to = rest.find(kTo);
  if (to == std::string_view::npos) return std::nullopt;
  std::string_view low_text = numeric_prefix(rest);
  std::string_view high_text = numeric_prefix(rest.substr(to + kTo.size()));
  if (low_text.empty() || high_text.empty()) return std::nullopt;
  // Commas are dropped before parsing, so "1,050.25" reads as 1050.25.
  auto low = util::parse_float_ignoring(low_text, ",");
  auto high = util::parse_float_ignoring(high_text, ",");
  if (!low || !high) return std::nullopt;
  return std::pair(*low, *high);
}

std::string strip_cik_zeros(std::string_view text) {
  text = text::trim(text);
  size_t first = text.find_first_not_of('0');
  // All zeros, or an empty text after trimming, gives "0".
  if (first == std::string_view::npos) return "0";
  return std::string(text.substr(first));
}

std::optional<std::string> id_attribute(const XmlReader& reader) {
  auto id = reader.attribute("id");
  // A missing id, or one that is not valid UTF-8, gives none.
  if (!id || !text::is_valid_utf8(*id)) return std::nullopt;
  return id;
}

}  // namespace sec::parsers::form4
