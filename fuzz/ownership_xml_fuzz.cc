// Feeds arbitrary bytes to the ownership XML entry (Forms 3/4/5, 144, D) and
// checks that every text it returns is valid UTF-8, and that the XML entries,
// whose tries share one pass of the reader, give what they gave when every
// try read the document in a pass of its own (support/xml_reference.h).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "sec/parsers/form4.h"
#include "support/xml_reference.h"
#include "text/utf8.h"

namespace {

using namespace sec::parsers;

void check(std::string_view text) {
  if (!text::is_valid_utf8(text)) std::abort();
}

void check_filing(const XmlFiling& filing) {
  if (const auto* doc = std::get_if<Form4Doc>(&filing)) {
    for (const std::string* s : {&doc->document_type, &doc->period_of_report, &doc->issuer_cik,
                                 &doc->issuer_name, &doc->issuer_trading_symbol,
                                 &doc->rpt_owner_cik, &doc->rpt_owner_name, &doc->officer_title}) {
      check(*s);
    }
    for (const Form4Transaction& t : doc->transactions) {
      check(t.security_title);
      check(t.transaction_date);
      check(t.transaction_code);
      check(t.acquired_disposed_code);
      check(t.direct_indirect);
      check(t.shares_text);
      check(t.price_text);
    }
    for (const Form4Holding& h : doc->holdings) {
      check(h.security_title);
      check(h.direct_indirect);
    }
  } else if (const auto* doc = std::get_if<Form144Doc>(&filing)) {
    check(doc->filer_name);
    check(doc->filer_cik);
    check(doc->issuer_name);
    check(doc->broker_address);
    for (const Form144Seller& s : doc->sellers) check(s.name);
    for (const Form144SecurityInfo& s : doc->securities_to_be_sold) {
      check(s.security_class);
      check(s.broker_name);
    }
    for (const Form144Acquisition& a : doc->acquisitions) {
      check(a.security_class);
      check(a.acquired_date);
      check(a.nature_of_acquisition);
    }
  } else if (const auto* doc = std::get_if<FormDDoc>(&filing)) {
    check(doc->cik);
    check(doc->entity_name);
    check(doc->use_of_proceeds_summary);
    for (const FormDRelatedPerson& p : doc->related_persons) check(p.name);
  }
}

void check_as_before(std::string_view bytes) {
  namespace reference = testing_support::xml_reference;
  std::vector<std::string> now = reference::one_pass_outcomes(bytes);
  std::vector<std::string> before = reference::separate_pass_outcomes(bytes);
  for (size_t i = 0; i < now.size(); ++i) {
    if (now[i] == before[i]) continue;
    std::fprintf(stderr, "entry %zu differs:\n  one pass:  %s\n  before:    %s\n", i,
                 now[i].c_str(), before[i].c_str());
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  if (auto filing = form4::parse_xml_document(nullptr, bytes)) check_filing(*filing);
  CikFilter filter = {320193};
  if (auto filing = form4::parse_xml_document(&filter, bytes)) check_filing(*filing);
  if (auto range = form4::footnote_price_range(bytes); range && range->first < 0) {
    std::abort();  // the digits of a range carry no sign
  }
  check_as_before(bytes);
  return 0;
}
