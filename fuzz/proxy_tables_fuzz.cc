// Reads arbitrary bytes as a proxy statement: ownership table, summary
// compensation, pay ratio, proposals and audit fees; returned texts are
// decoded values (valid UTF-8, trimmed, no zero-width characters), records
// keep their limits (holders unique by name and shares, without footnote
// marks after the name), and the line-keeping cleaned text differs from the
// cleaned text only where a block tag ends a line. The governance parsers
// read the prepared text that the extraction step shares among them, and
// the ownership table read with the tables of contents found beforehand is
// the one read alone.
// The prepared text's table rows are ascending, disjoint ranges within it,
// and no pay or fee amount is negative.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "sec/parsers/collapsed_text.h"
#include "sec/parsers/contents_entry.h"
#include "sec/parsers/ownership_table.h"
#include "sec/parsers/proxy_governance.h"
#include "sec/parsers/summary_compensation.h"
#include "sec/parsers/text_value.h"
#include "text/utf8.h"
#include "text/white_space.h"

namespace {

void require(bool condition) {
  if (!condition) std::abort();
}

// A value as the parsers return it.
void check_value(std::string_view value) {
  require(text::is_valid_utf8(value));
  require(text::trim(value) == value);
  for (size_t pos = 0; pos < value.size();) {
    size_t length = 0;
    require(!sec::parsers::is_zero_width(text::decode_utf8(value, pos, &length)));
    pos += length;
  }
}

bool is_year(std::string_view s) {
  return s.size() == 4 && std::ranges::all_of(s, [](char c) { return c >= '0' && c <= '9'; });
}

void check_lines(std::string_view doc) {
  constexpr sec::parsers::HtmlEntity kEntities[] = {{"&amp;", "&"}, {"&nbsp;", " "}};
  std::string text = sec::parsers::collapsed_text(doc, kEntities);
  std::string lines = sec::parsers::collapsed_lines(doc, kEntities);
  require(text.size() == lines.size());
  for (size_t i = 0; i < text.size(); ++i) {
    require(text[i] == lines[i] || (text[i] == ' ' && lines[i] == '\n'));
  }
}

bool same_rows(const sec::parsers::OwnershipRow& a, const sec::parsers::OwnershipRow& b) {
  return a.shares == b.shares && a.percent_of_class == b.percent_of_class &&
         a.holder_name == b.holder_name && a.holder_class == b.holder_class &&
         a.page == b.page && a.line == b.line;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace sec::parsers;
  std::string_view doc(reinterpret_cast<const char*>(data), size);
  check_lines(doc);
  std::vector<ByteRange> tables = contents_tables(doc);
  std::vector<OwnershipRow> holders = parse_ownership_table(doc);
  std::vector<OwnershipRow> with_tables = parse_ownership_table(doc, tables);
  require(std::ranges::equal(holders, with_tables, same_rows));
  std::set<std::pair<std::string, uint64_t>> holder_keys;
  for (const OwnershipRow& row : holders) {
    require(row.shares && *row.shares >= 1000 && row.holder_name.size() >= 3);
    check_value(row.holder_name);
    require(without_footnote_marks(row.holder_name) == row.holder_name);
    require(holder_keys.emplace(row.holder_name, *row.shares).second);
  }
  for (const CompensationRow& row : parse_summary_compensation(doc)) {
    require(row.salary || row.bonus || row.stock_awards || row.option_awards ||
            row.non_equity_incentive || row.pension_change || row.other_compensation ||
            row.total);
    require(!row.person_name.empty() && is_year(row.fiscal_year));
    check_value(row.person_name);
    check_value(row.position_title);
  }
  ProxyText statement = proxy_text(doc, tables);
  size_t row_floor = 0;
  for (const ByteRange& row : statement.rows) {
    require(row_floor <= row.begin && row.begin <= row.end && row.end <= statement.text.size() + 1);
    row_floor = row.end;
  }
  if (auto ratio = parse_pay_ratio(statement)) {
    require(ratio->ratio || ratio->median_employee_comp);
    require(!ratio->ceo_total_comp || *ratio->ceo_total_comp >= 0);
    require(!ratio->median_employee_comp || *ratio->median_employee_comp >= 0);
    require(ratio->fiscal_year.empty() || is_year(ratio->fiscal_year));
  }
  auto proposals = parse_proposals(statement);
  require(proposals.size() <= 20);
  std::set<std::string> numbers;
  for (const Proposal& p : proposals) {
    require(numbers.insert(p.proposal_number).second);
    require(p.description.size() > 3);
    check_value(p.description);
    require(p.board_recommendation.empty() || p.board_recommendation == "FOR" ||
            p.board_recommendation == "AGAINST");
    require(p.proposal_type == "company" || p.proposal_type == "shareholder");
  }
  if (auto fees = parse_audit_fees(statement)) {
    require(fees->audit_fees && *fees->audit_fees >= 50000);
    for (const auto& fee : {fees->audit_related_fees, fees->tax_fees, fees->other_fees}) {
      require(!fee || *fee >= 0);
    }
    require(fees->fiscal_year.empty() || is_year(fees->fiscal_year));
  }
  return 0;
}
