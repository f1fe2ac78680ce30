// Reads arbitrary bytes as a prospectus with all four offering parsers: the
// narrative a text value of at least 20 bytes, the record rules and limits.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "sec/parsers/offering.h"
#include "text/utf8.h"

namespace {

void require(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace sec::parsers;
  std::string_view doc(reinterpret_cast<const char*>(data), size);
  if (auto terms = parse_offering_terms(doc)) {
    require(terms->shares_offered || terms->gross_proceeds || terms->net_proceeds);
    require(!terms->shares_offered || *terms->shares_offered >= 1000);
  }
  for (const UnderwriterRow& row : parse_underwriters(doc)) require(!row.shares_underwritten);
  if (auto use = parse_use_of_proceeds(doc)) {
    require(text::is_valid_utf8(use->narrative) && text::char_count(use->narrative) <= 401);
    require(use->narrative.size() >= 20 && !use->narrative.contains("  "));
  }
  auto holders = parse_selling_holders(doc);
  require(holders.size() <= 60);
  for (const SellingHolderRow& row : holders) {
    require(text::is_valid_utf8(row.holder_name) && row.shares_before && row.shares_offered);
  }
  (void)scaled_dollar_amount(doc);
  return 0;
}
