/*
 * Exercises the Schedule 13D/13G extraction step. For each reporting person on a filing's cover
 * pages, it writes an activist_filing row and a holding row, plus either a person row or an
 * institutional_manager row. It also writes holder_group rows linking the first reporting person
 * to each later one. A helper builds plain-text cover pages, and a stored fixture covers a real
 * filing. Other tests check the standalone helpers that label a document by its name and classify
 * a reporting person as an entity, and how FormStats treats unreadable, empty, filtered and
 * off-form documents.
 */
#include "sec/extract/forms/schedule13.h"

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

// A plain-text cover page per person: name, type, amount and percent.
std::string cover_pages(const std::vector<std::vector<std::string>>& persons,
                        std::string_view extra = "") {
  // The optional extra text goes on its own line under the heading, as with (Amendment No. 2)
  // below.
  std::string text = "<html><body><pre>SCHEDULE 13D\n" + std::string(extra) + "\n";
  for (const auto& person : persons) {
    // Each person vector is read as name, type, amount, percent; the percent sign is appended
    // here. Sole voting power is always 100 and shared always 0.
    text += "1 NAMES OF REPORTING PERSONS\n" + person[0] +
            "\n7 SOLE VOTING POWER\n100\n8 SHARED VOTING POWER\n0\n"
            "11 AGGREGATE AMOUNT BENEFICIALLY OWNED BY EACH REPORTING PERSON\n" +
            person[2] + "\n13 PERCENT OF CLASS REPRESENTED BY AMOUNT IN ROW (11)\n" + person[3] +
            "%\n14 TYPE OF REPORTING PERSON\n" + person[1] + "\n";
  }
  return text + "</pre></body></html>";
}

TEST(Schedule13Test, FormLabelFromTheDocumentName) {
  // Two names containing sc13g in either case give SC 13G; a name without it falls back to SC 13D.
  EXPECT_EQ(schedule13_form_label("sc13g.htm"), "SC 13G");
  EXPECT_EQ(schedule13_form_label("SC13G_2024.TXT"), "SC 13G");
  EXPECT_EQ(schedule13_form_label("primary_doc.html"), "SC 13D");
}

TEST(Schedule13Test, Entities) {
  // Only the name and the type code are set, so the other ReportingPerson fields stay at their
  // defaults.
  auto entity = [](std::string name, std::string type) {
    parsers::ReportingPerson person;
    person.name = std::move(name);
    person.type_of_reporting_person = std::move(type);
    return is_reporting_entity(person);
  };
  EXPECT_TRUE(entity("Example Capital L.P.", "PN"));
  EXPECT_TRUE(entity("Example Holdings LLC", "OO"));
  EXPECT_TRUE(entity("Acme Inc", "IN"));
  // Type FI alone suffices, even with the bare name X.
  EXPECT_TRUE(entity("X", "FI"));
  EXPECT_FALSE(entity("Jane Q. Doe", "IN"));
  // A combined type HC, CO, or a lowercase co, is not enough on a name with no entity suffix.
  EXPECT_FALSE(entity("Example Trust", "HC, CO"));
  EXPECT_FALSE(entity("Example Trust", "co"));
  // Type OO alone is not enough; Inc inside IncomeCo does not count, whereas Acme Inc above is an
  // entity despite type IN.
  EXPECT_FALSE(entity("IncomeCo", "OO"));
}

TEST(Schedule13Test, RealSchedule13G) {
  ExtractWorkdir dir;
  dir.add_fixture("0000012345", "000001234524000011", "sc13g.html", "sec/sc13g.html", "SC 13G");
  FormStats stats = dir.run_step(extract_schedule13);
  EXPECT_EQ(stats.files_read, 1u);
  EXPECT_EQ(stats.rows_written, 11u);  // four persons twice, three group links

  std::vector<TableRow> filings = dir.rows("activist_filing");
  ASSERT_EQ(filings.size(), 4u);
  const char* types[] = {"CO", "OO", "OO", "IN"};
  const char* filer_types[] = {"entity", "entity", "entity", "person"};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(filings[i]["activist_filing_nid"],
              "0000012345-24-000011-" + std::to_string(i) + "-act");
    EXPECT_EQ(filings[i]["type_of_reporting_person"], types[i]);
    // CO and OO rows here are entities and the IN row is a person, matching the person and manager
    // tables below.
    EXPECT_EQ(filings[i]["filer_type"], filer_types[i]);
    EXPECT_EQ(filings[i]["issuer_cik"], "12345");
    // Zero amounts stay 0 here, unlike the proxy step's empty $0 salary.
    EXPECT_EQ(filings[i]["aggregate_amount"], "0");
    EXPECT_EQ(filings[i]["percent_of_class"], "0");
    EXPECT_EQ(filings[i]["security_class"], "Common Stock");
    EXPECT_EQ(filings[i]["is_amendment"], "0");
    EXPECT_EQ(filings[i]["source_form"], "SC 13G");
    // source_lot holds the person's position, while group links leave it empty.
    EXPECT_EQ(filings[i]["source_lot"], std::to_string(i));
  }
  EXPECT_EQ(filings[0]["filer_name"], "ICS Opportunities, Ltd.");
  EXPECT_EQ(filings[3]["citizenship"], "United States");
  // An SC 13G filing leaves the purpose and source-of-funds fields empty.
  EXPECT_EQ(filings[3]["purpose_text"], "");
  EXPECT_EQ(filings[3]["source_of_funds"], "");
  // Schedule 13 ids use the rp- prefix, not the proxy step's p-.
  EXPECT_EQ(filings[3]["filer_nid"], "rp-israel-a-englander");

  // Only the individual reaches the person table; the three entities become institutional
  // managers.
  EXPECT_EQ(dir.text("person"),
            "person_nid,display_name,cik\nrp-israel-a-englander,Israel A. "
            "Englander,\n");
  std::vector<TableRow> managers = dir.rows("institutional_manager");
  ASSERT_EQ(managers.size(), 3u);
  // manager_cik holds the rp- slug, not a numeric CIK.
  EXPECT_EQ(managers[1]["manager_cik"], "rp-millennium-management-llc");
  EXPECT_EQ(managers[1]["name"], "Millennium Management LLC");

  std::vector<TableRow> holdings = dir.rows("holding");
  ASSERT_EQ(holdings.size(), 4u);
  EXPECT_EQ(holdings[0]["holding_nid"], "0000012345-24-000011-0-h");
  EXPECT_EQ(holdings[0]["shares"], "0");
  EXPECT_EQ(holdings[0]["percent_of_class"], "0");

  std::vector<TableRow> groups = dir.rows("holder_group");
  ASSERT_EQ(groups.size(), 3u);
  for (size_t j = 0; j < 3; ++j) {
    // Link numbers start at 1, matching the position of the later person in each pair.
    EXPECT_EQ(groups[j]["group_link_nid"], "0000012345-24-000011-grp-" + std::to_string(j + 1));
    EXPECT_EQ(groups[j]["filer_a_nid"], "rp-ics-opportunities-ltd");
    EXPECT_EQ(groups[j]["source_lot"], "");
  }
  EXPECT_EQ(groups[2]["filer_b_nid"], "rp-israel-a-englander");
}

TEST(Schedule13Test, CellsIdentitiesAndLabels) {
  ExtractWorkdir dir;
  dir.add_document("0000012345", "000001234524000011", "primary_doc.html",
                   cover_pages({{"Jane Q. Doe", "IN", "1,234,567", "5.2"},
                                {"Example Capital L.P.", "PN", "1000", "10"}},
                               "(Amendment No. 2)"),
                   "SC 13D/A");
  dir.add_document("0000012345", "000001234524000012", "sc13g.htm",
                   cover_pages({{"Jane Q. Doe", "IN", "10", "0.5"}}), "SC 13D");
  dir.add_document("0000012345", "000001234524000013", "nobody.htm", "<p>Nothing here</p>",
                   "SC 13G");
  dir.add_document("0000012345", "000001234524000014", "other.htm",
                   cover_pages({{"Jane Q. Doe", "IN", "10", "0.5"}}), "SC 13E3");
  FormStats stats = dir.run_step(extract_schedule13);
  // nobody.htm yields nothing and other.htm's SC 13E3 form is skipped. Of 7 rows, 5 come from the
  // two-person filing (2 filings, 2 holdings, 1 link) and 2 from the one-person filing.
  EXPECT_EQ(stats.files_read, 2u);
  EXPECT_EQ(stats.rows_written, 7u);
  EXPECT_EQ(stats.parse_errors, 0u);
  // Jane Q. Doe appears in two filings but keeps one person row.
  EXPECT_EQ(dir.rows("person").size(), 1u);

  for (const TableRow& row : dir.rows("activist_filing")) {
    // The label is the filing's form type, whatever the document's name.
    if (row.at("source_accession") == "0000012345-24-000011") {
      EXPECT_EQ(row.at("source_form"), "SC 13D/A");
      // The first filing, filed as /A and headed Amendment No. 2, is marked as an amendment.
      EXPECT_EQ(row.at("is_amendment"), "1");
      if (row.at("filer_nid") == "rp-jane-q-doe") {
        EXPECT_EQ(row.at("filer_type"), "person");
        EXPECT_EQ(row.at("aggregate_amount"), "1234567");
        EXPECT_EQ(row.at("percent_of_class"), "5.2");
        // 100 is the helper's fixed sole voting power.
        EXPECT_EQ(row.at("sole_voting_power"), "100");
      } else {
        EXPECT_EQ(row.at("filer_nid"), "rp-example-capital-lp");
        EXPECT_EQ(row.at("filer_type"), "entity");
        EXPECT_EQ(row.at("percent_of_class"), "10");
      }
    } else {
      EXPECT_EQ(row.at("source_form"), "SC 13D");
      EXPECT_EQ(row.at("is_amendment"), "0");
      EXPECT_EQ(row.at("percent_of_class"), "0.5");
    }
  }
  // Only the L.P. becomes a manager.
  EXPECT_EQ(dir.text("institutional_manager"),
            "manager_cik,name\nrp-example-capital-lp,Example Capital L.P.\n");
}

// Shows that the filing's form type, not the document's heading, decides whether the 13D-only
// fields are filled.
TEST(Schedule13Test, ScheduleThirteenGByTheFilingsForm) {
  // The same document, headed "SCHEDULE 13D", filed as either form.
  std::string document =
      "<pre>SCHEDULE 13D\n1 NAMES OF REPORTING PERSONS\nJane Q. Doe\n4 SOURCE OF FUNDS\nWC\n"
      "14 TYPE OF REPORTING PERSON\nIN\n\nItem 4. Purpose of Transaction. Investment.\n"
      "Item 5.</pre>";
  ExtractWorkdir dir;
  dir.add_document("12345", "000001234524000011", "d.htm", document, "SC 13D");
  dir.add_document("12345", "000001234524000012", "g.htm", document, "SC 13G/A");
  dir.run_step(extract_schedule13);
  std::vector<TableRow> filings = dir.rows("activist_filing");
  ASSERT_EQ(filings.size(), 2u);
  for (const TableRow& row : filings) {
    bool schedule_13g = row.at("source_accession") == "0000012345-24-000012";
    EXPECT_EQ(row.at("source_of_funds"), schedule_13g ? "" : "WC");
    // The purpose text drops the Item 4. marker and stops before Item 5.
    EXPECT_EQ(row.at("purpose_text"), schedule_13g ? "" : "Purpose of Transaction. Investment.");
  }
}

TEST(Schedule13Test, RealAmendedSchedule13GUnderADateName) {
  ExtractWorkdir dir;
  // A date-style .txt name without sc13g still yields the fixture's full 11 rows; the URL uses the
  // unpadded CIK 320193.
  dir.add_fixture("0000320193", "000119312524012224", "us0378331005_012224.txt", "sec/sc13g.html",
                  "SC 13G/A");
  EXPECT_EQ(dir.run_step(extract_schedule13).rows_written, 11u);
  for (const char* table : {"activist_filing", "holding", "holder_group"}) {
    for (const TableRow& row : dir.rows(table)) {
      EXPECT_EQ(row.at("source_form"), "SC 13G/A") << table;
      EXPECT_EQ(row.at("source_url"),
                "/Archives/edgar/data/320193/000119312524012224/us0378331005_012224.txt");
    }
  }
}

TEST(Schedule13Test, UnreadableAndFilteredDocuments) {
  ExtractWorkdir dir;
  dir.add_document("12345", "000001234524000011", "a.htm", "\xff\xfe not text", "SC 13G");
  dir.add_document("67890", "000006789024000011", "b.htm",
                   cover_pages({{"Jane Q. Doe", "IN", "10", "1"}}), "SC 13G");
  dir.filter.ciks = std::set<uint64_t>{12345};
  FormStats stats = dir.run_step(extract_schedule13);
  // The unreadable document counts as a parse error but not as a file read; b.htm, outside the CIK
  // set, yields no rows.
  EXPECT_EQ(stats.parse_errors, 1u);
  EXPECT_EQ(stats.files_read, 0u);
  EXPECT_EQ(dir.rows("activist_filing").size(), 0u);
}

}  // namespace
}  // namespace sec::extract
