// Reads arbitrary bytes as a proxy statement: ownership table, summary
// compensation, pay ratio, proposals and audit fees.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "sec/parsers/ownership_table.h"
#include "sec/parsers/proxy_governance.h"
#include "sec/parsers/summary_compensation.h"
#include "text/utf8.h"

namespace {

void require(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace sec::parsers;
  std::string_view doc(reinterpret_cast<const char*>(data), size);
  for (const OwnershipRow& row : parse_ownership_table(doc)) {
    require(row.shares && *row.shares >= 1000 && row.holder_name.size() >= 3);
    require(text::is_valid_utf8(row.holder_name));
  }
  for (const CompensationRow& row : parse_summary_compensation(doc)) {
    require(row.salary && row.total && !row.person_name.empty());
    require(text::is_valid_utf8(row.person_name) && text::is_valid_utf8(row.position_title));
  }
  if (auto ratio = parse_pay_ratio(doc)) require(ratio->ratio || ratio->median_employee_comp);
  auto proposals = parse_proposals(doc);
  require(proposals.size() <= 20);
  for (const Proposal& p : proposals) {
    require(p.description.size() > 3 && text::is_valid_utf8(p.description));
  }
  if (auto fees = parse_audit_fees(doc)) require(fees->audit_fees && *fees->audit_fees >= 50000);
  return 0;
}
