/*
 * Runs the 8-K extraction step end to end over ExtractWorkdir trees of documents, each added with
 * its CIK, accession directory, file name, body and indexed form. The step writes corporate_event,
 * officer_change, earnings_release and person tables, and the tests check their ids, values and
 * the FormStats counters. One test runs the proxy step first in the same run, to show that person
 * rows are shared across steps.
 */
#include "sec/extract/forms/eight_k.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sec/extract/steps.h"
#include "support/extract_workdir.h"

namespace sec::extract {
namespace {

using testing_support::ExtractWorkdir;
using testing_support::TableRow;

// One item, 5.02, and two officer sentences: a resignation and an appointment. Each sentence
// becomes one officer change.
const std::string kOfficerReport =
    "<p>Item 5.02 Departure of Directors or Certain Officers.</p>"
    "<p>Ms. JANE Q DOE resigned as Chief Financial Officer.</p>"
    "<p>Mr. John A. Smith was appointed Chief Executive Officer.</p>";

const std::string kRelease =
    "<p>Revenue of $1.2 billion. Net income of $12.0 million, or $0.25 per diluted share.</p>";

// files_read is 1, yet both documents yield a row: one event from the report and one release from
// the exhibit. The event id is the dashed accession plus "-" and the item code. issuer_cik loses
// its leading zeros. The release id is the dashed accession plus "-earnings".
TEST(EightKTest, RealReportBesideItsEarningsExhibit) {
  ExtractWorkdir dir;
  dir.add_fixture("0001084869", "000108486924000011", "flws-8k.htm", "sec/8k-1800flowers.html",
                  "8-K");
  dir.add_fixture("0001084869", "000108486924000011", "ex99.htm",
                  "sec/8k-ex99-buckle-earnings.html", "8-K");
  FormStats stats = dir.run_step(extract_eight_k);
  EXPECT_EQ(stats.files_read, 1u);
  EXPECT_EQ(stats.rows_written, 2u);
  EXPECT_EQ(stats.parse_errors, 0u);

  std::vector<TableRow> events = dir.rows("corporate_event");
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0]["event_nid"], "0001084869-24-000011-5.07");
  EXPECT_EQ(events[0]["issuer_cik"], "1084869");
  EXPECT_EQ(events[0]["item_code"], "5.07");
  EXPECT_EQ(events[0]["description"], "Submission of Matters to a Vote of Security Holders");
  EXPECT_EQ(events[0]["event_date"], "");
  EXPECT_EQ(events[0]["source_document"], "flws-8k.htm");

  std::vector<TableRow> releases = dir.rows("earnings_release");
  ASSERT_EQ(releases.size(), 1u);
  EXPECT_EQ(releases[0]["earnings_release_nid"], "0001084869-24-000011-earnings");
  EXPECT_EQ(releases[0]["source_document"], "ex99.htm");
  EXPECT_EQ(releases[0]["source_form"], "8-K");
  EXPECT_EQ(releases[0]["revenue"], "293600000");
  EXPECT_EQ(releases[0]["period_end_date"], "November 2, 2024");
  EXPECT_EQ(releases[0]["guidance_eps_high"], "");
}

// The 10 rows are 4 events (a, b, c, e), 4 officer changes (two each in a and e) and 2 releases.
// The 2 person rows are not included in rows_written.
TEST(EightKTest, ItemsOfficerChangesAndReleases) {
  ExtractWorkdir dir;
  dir.add_document("12345", "000001234524000001", "a.htm", kOfficerReport, "8-K/A");
  dir.add_document("12345", "000001234524000002", "b.htm",
                   "<p>Item 2.02 Results of Operations.</p>" + kRelease, "8-K");
  dir.add_document("12345", "000001234524000002", "c.htm",
                   "<p>Item 2.02 Results of Operations.</p>" + kRelease, "8-K");
  dir.add_document("12345", "000001234524000003", "d.htm",
                   "<p>Ms. Jane Roe resigned as Chief Financial Officer.</p>", "8-K");
  dir.add_document("12345", "filing-x", "e.htm", kOfficerReport, "8-K");
  FormStats stats = dir.run_step(extract_eight_k);
  // Four documents with items; d.htm has officer text but no item.
  EXPECT_EQ(stats.files_read, 4u);
  EXPECT_EQ(stats.rows_written, 10u);

  std::vector<TableRow> changes = dir.rows("officer_change");
  ASSERT_EQ(changes.size(), 4u);
  std::vector<TableRow> first;
  for (const TableRow& row : changes) {
    if (row.at("source_accession") == "0000012345-24-000001") {
      first.push_back(row);
    }
  }
  ASSERT_EQ(first.size(), 2u);
  // Officer change ids number the changes within one filing, starting at 0.
  EXPECT_EQ(first[0]["officer_change_nid"], "0000012345-24-000001-oc-0");
  EXPECT_EQ(first[1]["officer_change_nid"], "0000012345-24-000001-oc-1");
  // Which of the two rows holds which officer is not fixed, so each one is found by name.
  const TableRow& jane = first[0]["person_name"] == "JANE Q DOE" ? first[0] : first[1];
  EXPECT_EQ(jane.at("person_name"), "JANE Q DOE");
  // The person id is "p-" plus the lowercased name words joined by hyphens, with punctuation
  // dropped: "John A. Smith" gives "p-john-a-smith".
  EXPECT_EQ(jane.at("person_nid"), "p-jane-q-doe");
  EXPECT_EQ(jane.at("change_type"), "resignation");
  // The source form is the one from the index, here "8-K/A".
  EXPECT_EQ(jane.at("source_form"), "8-K/A");
  const TableRow& john = first[0]["person_name"] == "JANE Q DOE" ? first[1] : first[0];
  EXPECT_EQ(john.at("person_nid"), "p-john-a-smith");
  // The same two officers in two reports: two person rows.
  EXPECT_EQ(dir.rows("person").size(), 2u);

  // A directory name that is no accession is used as it stands.
  int other = 0;
  for (const TableRow& row : dir.rows("corporate_event")) {
    if (row.at("source_accession") == "filing-x") {
      ++other;
      EXPECT_EQ(row.at("event_nid"), "filing-x-5.02");
    }
  }
  EXPECT_EQ(other, 1);

  // Two documents of one filing give two releases with one id.
  std::vector<TableRow> releases = dir.rows("earnings_release");
  ASSERT_EQ(releases.size(), 2u);
  // The release id depends only on the accession, so b.htm and c.htm repeat it.
  EXPECT_EQ(releases[0]["earnings_release_nid"], "0000012345-24-000002-earnings");
  EXPECT_EQ(releases[1]["earnings_release_nid"], "0000012345-24-000002-earnings");
  EXPECT_EQ(releases[0]["revenue"], "1200000000");
  EXPECT_EQ(releases[0]["net_income"], "12000000");
  EXPECT_EQ(releases[0]["eps_diluted"], "0.25");
}

// Both steps run between one start and finish. "Jane Q. Doe" from the proxy table and "JANE Q DOE"
// from the 8-K map to the same person id, so the person table keeps one row, with the proxy's
// spelling. The officer change keeps the 8-K spelling of the name.
TEST(EightKTest, APersonMetInAProxyStatementIsWrittenOnce) {
  ExtractWorkdir dir;
  dir.add_document("12345", "000001234524000001", "proxy.htm",
                   "<p>Security Ownership of Certain Beneficial Owners and Management</p>"
                   "<table><tr><td>Jane Q. Doe 1,234,567 5.2%</td></tr></table>",
                   "DEF 14A");
  dir.add_document("12345", "000001234524000002", "8k.htm",
                   "<p>Item 5.02 Departure of Directors.</p>"
                   "<p>Ms. JANE Q DOE resigned as Chief Financial Officer.</p>",
                   "8-K");
  dir.start();
  ASSERT_TRUE(extract_proxy(dir.run()).has_value());
  ASSERT_TRUE(extract_eight_k(dir.run()).has_value());
  dir.finish();
  EXPECT_EQ(dir.text("person"), "person_nid,display_name,cik\np-jane-q-doe,Jane Q. Doe,\n");
  std::vector<TableRow> changes = dir.rows("officer_change");
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_EQ(changes[0]["person_nid"], "p-jane-q-doe");
  EXPECT_EQ(changes[0]["person_name"], "JANE Q DOE");
}

// Both unreadable documents count as parse errors, including the one whose CIK the filter rejects.
// The readable 67890 document produces no rows and no person.
TEST(EightKTest, UnreadableAndFilteredDocuments) {
  ExtractWorkdir dir;
  dir.add_document("12345", "000001234524000001", "bad.htm", "\xff", "8-K");
  dir.add_document("67890", "000006789024000001", "bad.htm", "\xff", "8-K");
  dir.add_document("67890", "000006789024000002", "a.htm", kOfficerReport + kRelease, "8-K");
  dir.filter.ciks = std::set<uint64_t>{12345};
  FormStats stats = dir.run_step(extract_eight_k);
  EXPECT_EQ(stats.parse_errors, 2u);
  EXPECT_EQ(stats.files_read, 0u);
  EXPECT_EQ(stats.rows_written, 0u);
  EXPECT_EQ(dir.rows("person").size(), 0u);
}

// Without raw/, the step still succeeds, and every counter stays at zero.
TEST(EightKTest, NoFilingsDirectory) {
  ExtractWorkdir dir;
  std::filesystem::remove_all(dir.root() / "raw");
  FormStats stats = dir.run_step(extract_eight_k);
  EXPECT_EQ(stats.files_read + stats.parse_errors + stats.rows_written, 0u);
}

}  // namespace
}  // namespace sec::extract
