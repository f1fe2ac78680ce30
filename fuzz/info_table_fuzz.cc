// Feeds arbitrary bytes, as a stream, to the 13F information-table parser and
// checks that the texts of the holdings it returns are valid UTF-8.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "sec/parsers/form13f.h"
#include "text/utf8.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  auto holdings = sec::parsers::form13f::parse_info_table(in);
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
