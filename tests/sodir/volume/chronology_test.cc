/*
 * Tests how discovery rows become VolumeSubject records. It covers resolving reporting chains over
 * the reporting map and the known id set, sorting and de-duplicating subjects, keeping the
 * earliest field inclusion date per field and discovery, and the order of rules that picks each
 * subject's chronology date and basis. The helpers derive the id set and the reporting map from
 * the same rows before calling discovery_chronology, so both lookups always describe the same
 * discoveries.
 */
#include "sodir/volume/chronology.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace sodir::volume {
namespace {

// Builds a row holding only the columns the reporting logic reads. An empty argument gives a blank
// cell.
Row discovery(std::string id, std::string reported_in = "", std::string field = "") {
  return Row{
      {"dscNpdidDiscovery", id}, {"dscNpdidResInclInDisc", reported_in}, {"fldNpdidField", field}};
}

struct Tables {
  IdSet ids;
  IdMap reporting;
};

Tables tables(const std::vector<Row>& rows) {
  return Tables{discovery_id_set(rows), reporting_discovery_map(rows)};
}

// The defaults give no wellbore completion dates and no inclusion history, so only the discovery's
// own columns and its id decide the chronology.
std::vector<VolumeSubject> subjects(const std::vector<Row>& rows, const IdMap& wellbores = {},
                                    const FieldInclusionDates& inclusion = {}) {
  Tables t = tables(rows);
  return discovery_chronology(rows, t.reporting, t.ids, wellbores, inclusion);
}

// Resolution follows the map while it lands on known ids. 7 goes to 8, 8 to 2 and 2 to 3, and 3
// reports in itself, so 7 resolves to 3. A chain to an unknown id (4 to 9) or a loop (5 and 6)
// gives nullopt. A blank target (1) or an id absent from both tables (12) resolves to the id
// itself.
TEST(VolumeChronologyTest, ReportingChains) {
  std::vector<Row> rows = {discovery("2", "3"), discovery("3", "3"), discovery("4", "9"),
                           discovery("5", "6"), discovery("6", "5"), discovery("7", "8"),
                           discovery("8", "2"), discovery("1", " ")};
  Tables t = tables(rows);
  EXPECT_EQ(resolve_reporting_discovery("2", t.reporting, t.ids), "3");
  EXPECT_EQ(resolve_reporting_discovery("3", t.reporting, t.ids), "3");
  EXPECT_EQ(resolve_reporting_discovery("4", t.reporting, t.ids), std::nullopt);
  EXPECT_EQ(resolve_reporting_discovery("5", t.reporting, t.ids), std::nullopt);
  EXPECT_EQ(resolve_reporting_discovery("7", t.reporting, t.ids), "3");
  EXPECT_EQ(resolve_reporting_discovery("1", t.reporting, t.ids), "1");
  EXPECT_EQ(resolve_reporting_discovery("12", t.reporting, t.ids), "12");  // unknown, unmapped

  // In the subjects, an unresolved chain falls back to the discovery's own id as source, while
  // raw_redirect_id keeps the cell as read. A blank cell gives no raw redirect at all.
  std::vector<VolumeSubject> s = subjects(rows);
  ASSERT_EQ(s.size(), 8u);
  // Throws when an id has no subject, rather than returning a reference to nothing.
  auto find = [&](std::string_view id) -> const VolumeSubject& {
    for (const VolumeSubject& subject : s) {
      if (subject.discovery_id == id) return subject;
    }
    throw std::runtime_error("no subject");
  };
  EXPECT_EQ(find("2").source_discovery_id, "3");
  EXPECT_EQ(find("4").source_discovery_id, "4");
  EXPECT_EQ(find("4").raw_redirect_id, "9");
  EXPECT_EQ(find("5").source_discovery_id, "5");
  EXPECT_EQ(find("6").source_discovery_id, "6");
  EXPECT_EQ(find("1").raw_redirect_id, std::nullopt);
}

// Numeric ids sort by value, so "07" comes before "9" and "9" before "10", and the non-numeric "A"
// follows them. The blank id yields no subject, and the two rows of 10 yield one.
TEST(VolumeChronologyTest, OrderByNumberThenBytesAndOneSubjectPerId) {
  std::vector<Row> rows = {discovery("10", "", "F1"),  discovery("9"), discovery("A"),
                           discovery("10", "9", "F2"), discovery(" "), discovery("07")};
  std::vector<VolumeSubject> s = subjects(rows);
  std::vector<std::string> ids;
  for (const VolumeSubject& subject : s) ids.push_back(subject.discovery_id);
  EXPECT_EQ(ids, (std::vector<std::string>{"07", "9", "10", "A"}));
  EXPECT_EQ(s[2].field_id, "F1");        // the first row of discovery 10
  EXPECT_EQ(s[2].raw_redirect_id, "9");  // the reporting map's last row
  // 9 is a known discovery with a blank reporting cell, so the chain from 10 stops at it.
  EXPECT_EQ(s[2].source_discovery_id, "9");
  EXPECT_EQ(s[1].field_id, std::nullopt);  // blank field
}

// Only rows with a non-blank field and a date that normalizes are kept. For each (field,
// discovery) pair the earliest date wins: here 1999-06-01 beats 2001 and 2005. Discovery 2's bad
// date and discovery 3's blank field drop out, and G's millisecond cell becomes 2000-01-01.
TEST(VolumeChronologyTest, FieldInclusionKeepsTheEarliestDate) {
  std::vector<Row> history = {
      {{"fldNpdidField", "F"},
       {"dscNpdidDiscovery", "1"},
       {"fldDiscoveryInclFromDate", "2005-01-01"}},
      {{"fldNpdidField", "F"},
       {"dscNpdidDiscovery", "1"},
       {"fldDiscoveryInclFromDate", "1999-06-01"}},
      {{"fldNpdidField", "F"},
       {"dscNpdidDiscovery", "1"},
       {"fldDiscoveryInclFromDate", "2001-01-01"}},
      {{"fldNpdidField", "F"}, {"dscNpdidDiscovery", "2"}, {"fldDiscoveryInclFromDate", "bad"}},
      {{"fldNpdidField", " "},
       {"dscNpdidDiscovery", "3"},
       {"fldDiscoveryInclFromDate", "2001-01-01"}},
      {{"fldNpdidField", "G"},
       {"dscNpdidDiscovery", "4"},
       {"fldDiscoveryInclFromDate", "946684800000"}},
  };
  FieldInclusionDates dates = field_inclusion_dates(history);
  EXPECT_EQ(dates, (FieldInclusionDates{{{"F", "1"}, "1999-06-01"}, {{"G", "4"}, "2000-01-01"}}));
}

TEST(VolumeChronologyTest, ChronologyRulesInOrder) {
  std::vector<Row> wellbore_rows = {
      {{"wlbNpdidWellbore", "W1"}, {"wlbCompletionDate", "1975-06-01"}},
      {{"wlbNpdidWellbore", "W2"}, {"wlbCompletionDate", "bad"}},
      {{"wlbNpdidWellbore", "W3"}, {"wlbCompletionDate", "0"}},
      {{"wlbNpdidWellbore", "W3"}, {"wlbCompletionDate", "157766400000"}},
  };
  // W3 has two rows and the later one stands. Discovery 5's expected 1975-01-01 comes from the
  // second row, not from the "0" of the first.
  IdMap wellbores =
      wellbore_completion_dates(wellbore_rows, "wlbNpdidWellbore", "wlbCompletionDate");
  // Only the (F, 2) entry is reached. (F, 6) belongs to a discovery whose field cell is blank, so
  // it must not be used.
  FieldInclusionDates inclusion = {{{"F", "2"}, "1990-01-01"}, {{"F", "6"}, "1991-01-01"}};

  // Fills every chronology column and leaves the reporting cell blank, so each discovery is its
  // own source.
  auto row = [](std::string id, std::string field, std::string from, std::string wellbore,
                std::string year) {
    return Row{{"dscNpdidDiscovery", id},      {"dscNpdidResInclInDisc", ""},
               {"fldNpdidField", field},       {"dscDateFromInclInField", from},
               {"wlbNpdidWellbore", wellbore}, {"dscDiscoveryYear", year}};
  };
  std::vector<Row> rows = {
      row("1", "F", "1980-02-03", "W1", "1979"),  // own inclusion date
      row("2", "F", " ", "W1", "1979"),           // history before wellbore
      row("3", "F", "bad", "W1", "1979"),         // wellbore
      row("4", "F", "", "W2", "1979"),            // year, the wellbore date does not read
      row("5", "", "", "W3", " 1979"),            // the last completion row of W3
      row("6", "", "", "", "1979"),               // no field: the history is not consulted
      row("7", "F", "", "", " 1979"),
      row("8", "F", "", "", "1979.0"),
      row("9", "F", "", "", "79"),
  };
  Row bare = {{"dscNpdidDiscovery", "10"}};  // no chronology columns at all
  rows.push_back(bare);

  std::vector<VolumeSubject> s = subjects(rows, wellbores, inclusion);
  ASSERT_EQ(s.size(), 10u);
  // Subjects come out in numeric id order, so expected[i] belongs to discovery i + 1. Rows 7 to 9
  // show that " 1979", "1979.0" and "79" are not accepted as years, which leaves only the id.
  struct Expected {
    std::optional<std::string> date;
    std::string basis;
  } expected[] = {
      {"1980-02-03", "discovery_field_inclusion"},
      {"1990-01-01", "field_inclusion_history"},
      {"1975-06-01", "designated_well_completion"},
      {"1979-01-01", "discovery_year"},
      {"1975-01-01", "designated_well_completion"},
      {"1979-01-01", "discovery_year"},
      {std::nullopt, "discovery_id"},
      {std::nullopt, "discovery_id"},
      {std::nullopt, "discovery_id"},
      {std::nullopt, "discovery_id"},
  };
  for (size_t i = 0; i < s.size(); ++i) {
    EXPECT_EQ(s[i].chronology_date, expected[i].date) << s[i].discovery_id;
    EXPECT_EQ(s[i].chronology_basis, expected[i].basis) << s[i].discovery_id;
  }
}

}  // namespace
}  // namespace sodir::volume
