// Runs every HTML parser family over every real HTML document in the
// fixtures, whole and mangled, and checks that each returned text is valid
// UTF-8.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "sec/parsers/earnings_release.h"
#include "sec/parsers/eightk.h"
#include "sec/parsers/exhibit21.h"
#include "sec/parsers/html_text.h"
#include "sec/parsers/offering.h"
#include "sec/parsers/officer_change.h"
#include "sec/parsers/ownership_table.h"
#include "sec/parsers/proxy_governance.h"
#include "sec/parsers/related_party.h"
#include "sec/parsers/sc13d.h"
#include "sec/parsers/summary_compensation.h"
#include "text/utf8.h"
#include "support/fixtures.h"

namespace sec::parsers {
namespace {

// Collects only the file names of .html and .htm files directly in the sec fixture directory,
// without recursing. directory_iterator promises no order, so the order fixtures are visited in
// may vary.
std::vector<std::string> html_fixtures() {
  std::vector<std::string> names;
  std::filesystem::path dir = testing_support::FixturePath("sec");
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    std::string ext = entry.path().extension().string();
    if (ext == ".html" || ext == ".htm") names.push_back(entry.path().filename().string());
  }
  return names;
}

// Copies of `html` that break UTF-8: cut inside a character, stray bytes,
// an unclosed tag.
std::vector<std::string> mangled(const std::string& html) {
  // The first copy keeps half the document and ends with 0xE2, a byte that opens a three-byte
  // UTF-8 sequence that is then left incomplete. The second overwrites every 997th byte from
  // offset 7 with 0xFF, which never occurs in valid UTF-8. The third appends a tag cut off after a
  // lone 0xC3 lead byte.
  std::string cut = html.substr(0, html.size() / 2);
  cut.push_back('\xE2');
  std::string stray = html;
  for (size_t pos = 7; pos < stray.size(); pos += 997) stray[pos] = static_cast<char>(0xFF);
  return {cut, stray, html + "<unclosed \xC3"};
}

// EXPECT rather than ASSERT, so a bad field is reported with its location and the remaining
// parsers still run.
void expect_valid(std::string_view text, const std::string& where) {
  EXPECT_TRUE(text::is_valid_utf8(text)) << where;
}

void check_all_parsers(const std::string& html, const std::string& where) {
  // item_section is given both the extracted text and the raw markup for items 1, 4, 13 and 5.02,
  // so either kind of input is checked; a section that is not found is skipped.
  std::string text = html_to_text(html);
  expect_valid(text, where + " html_to_text");
  for (std::string_view item : {"1", "4", "13", "5.02"}) {
    if (auto section = item_section(text, item)) expect_valid(*section, where + " item_section");
    if (auto section = item_section(html, item)) expect_valid(*section, where + " item_section");
  }
  // Every string field of every returned record is checked, and optional results only when
  // present.
  for (const EightKItem& item : parse_items(html)) {
    expect_valid(item.item_code, where + " item_code");
    expect_valid(item.description, where + " description");
  }
  for (const OfficerChange& change : parse_officer_changes(html)) {
    for (const std::string* field : {&change.person_name, &change.change_type,
                                     &change.position_title, &change.effective_date,
                                     &change.reason_summary}) {
      expect_valid(*field, where + " officer change");
    }
  }
  if (auto date = find_month_date(html)) expect_valid(*date, where + " find_month_date");
  if (auto release = parse_earnings_release(html)) {
    expect_valid(release->period_end_date, where + " period_end_date");
    expect_valid(release->fiscal_period, where + " fiscal_period");
  }
  for (const RelatedPartyTxn& txn : parse_related_party(html)) {
    expect_valid(txn.relationship, where + " relationship");
    expect_valid(txn.year, where + " year");
    expect_valid(txn.description, where + " related-party description");
  }
  // parse_schedule13 always returns a document, so its purpose text is checked even when no
  // persons are found.
  Schedule13Doc doc = parse_schedule13(html);
  expect_valid(doc.purpose_text, where + " purpose_text");
  for (const ReportingPerson& person : doc.persons) {
    for (const std::string* field : {&person.name, &person.source_of_funds, &person.citizenship,
                                     &person.type_of_reporting_person}) {
      expect_valid(*field, where + " reporting person");
    }
  }
}

// The table, proxy, Exhibit 21 and offering parsers.
void check_table_parsers(const std::string& html, const std::string& where) {
  // Each row from table_rows is a sequence of cell strings, and every cell is checked.
  for (const auto& row : table_rows(html)) {
    for (const std::string& cell : row) expect_valid(cell, where + " table cell");
  }
  for (const OwnershipRow& row : parse_ownership_table(html)) {
    expect_valid(row.holder_name, where + " holder_name");
    expect_valid(row.holder_class, where + " holder_class");
  }
  for (const CompensationRow& row : parse_summary_compensation(html)) {
    for (const std::string* field : {&row.person_name, &row.position_title, &row.fiscal_year}) {
      expect_valid(*field, where + " compensation");
    }
  }
  // clean_text always returns a string, so it is checked unconditionally.
  expect_valid(clean_text(html), where + " clean_text");
  if (auto ratio = parse_pay_ratio(html)) expect_valid(ratio->fiscal_year, where + " pay ratio");
  for (const Proposal& p : parse_proposals(html)) {
    for (const std::string* field :
         {&p.proposal_number, &p.description, &p.board_recommendation, &p.proposal_type}) {
      expect_valid(*field, where + " proposal");
    }
  }
  if (auto fees = parse_audit_fees(html)) {
    expect_valid(fees->fiscal_year, where + " audit fees");
    expect_valid(fees->auditor_name, where + " auditor");
  }
  for (const Subsidiary& s : parse_subsidiaries(html)) {
    expect_valid(s.name, where + " subsidiary");
    expect_valid(s.jurisdiction, where + " jurisdiction");
  }
  if (auto terms = parse_offering_terms(html)) expect_valid(terms->offering_type, where + " terms");
  for (const UnderwriterRow& row : parse_underwriters(html)) {
    expect_valid(row.underwriter_name, where + " underwriter");
  }
  if (auto use = parse_use_of_proceeds(html)) expect_valid(use->narrative, where + " narrative");
  for (const SellingHolderRow& row : parse_selling_holders(html)) {
    expect_valid(row.holder_name, where + " selling holder");
  }
}

TEST(HtmlFixtures, EveryParserReturnsValidUtf8) {
  std::vector<std::string> names = html_fixtures();
  // Stops the test if no HTML fixture is found, so it cannot pass while checking nothing.
  ASSERT_FALSE(names.empty());
  for (const std::string& name : names) {
    std::string html = testing_support::ReadFixture("sec/" + name);
    check_all_parsers(html, name);
    check_table_parsers(html, name);
    // Each fixture is also run through its three mangled copies, so four inputs per fixture reach
    // both parser groups.
    for (const std::string& bad : mangled(html)) {
      check_all_parsers(bad, name + " (mangled)");
      check_table_parsers(bad, name + " (mangled)");
    }
  }
}

}  // namespace
}  // namespace sec::parsers
