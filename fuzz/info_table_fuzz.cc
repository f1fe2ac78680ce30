// Feeds arbitrary bytes, as a stream, to the 13F information-table parser and
// checks that the texts of the holdings it returns are valid UTF-8, and that
// it gives what its loop gave before one pass could serve several parsers
// (support/xml_reference.h).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

#include "sec/parsers/form13f.h"
#include "support/xml_reference.h"
#include "text/utf8.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  namespace reference = testing_support::xml_reference;
  std::string bytes(reinterpret_cast<const char*>(data), size);
  std::istringstream in(bytes);
  auto holdings = sec::parsers::form13f::parse_info_table(in);
  std::istringstream again(bytes);
  std::string before = reference::describe(reference::parse_info_table(again));
  if (reference::describe(holdings) != before) {
    std::fprintf(stderr, "one pass:  %s\nbefore:    %s\n", reference::describe(holdings).c_str(),
                 before.c_str());
    std::abort();
  }
  if (!holdings) {
    if (holdings.error().kind != sec::SecErrorKind::Decode) std::abort();
    return 0;
  }
  for (const sec::parsers::InfoTableHolding& h : *holdings) {
    for (const std::string* s : {&h.name_of_issuer, &h.title_of_class, &h.cusip, &h.figi,
                                 &h.shares_type, &h.put_call, &h.investment_discretion,
                                 &h.other_managers}) {
      if (!text::is_valid_utf8(*s)) std::abort();
    }
  }
  return 0;
}
