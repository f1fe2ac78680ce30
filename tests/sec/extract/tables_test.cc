/*
 * Checks TableSink, which opens every output table under <workdir>/processed and replaces the CSV
 * files there only when commit_all runs. Also checks the row writers and the Provenance columns
 * appended to info rows. Rows reach a table's CsvWriter through write_info_row,
 * write_info_row_owned or write_identity_row, each checking its field count against the header.
 * flush_all then commit_all publishes the files, and a sink dropped before commit_all leaves the
 * old files untouched.
 */
#include "sec/extract/tables.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/scratch_dir.h"

namespace sec::extract {
namespace {

namespace fs = std::filesystem;
using testing_support::ReadFile;
using testing_support::ScratchDir;
using testing_support::WriteFile;

// Where a committed table lands: processed/<layout name>.csv.
fs::path table_path(const fs::path& workdir, Table table) {
  return workdir / "processed" / (std::string(table_layout(table).name) + ".csv");
}

// Sorted so that comparisons do not depend on directory listing order.
std::vector<std::string> files_in(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// Opening writes nothing to processed. After flush_all and commit_all, each of the kTableCount
// tables exists and holds just its header line.
TEST(TableSinkTest, WritesTheHeadersOfAllTablesWhenCommitted) {
  ScratchDir scratch;
  auto sink = TableSink::open(scratch.path());
  ASSERT_TRUE(sink.has_value());
  EXPECT_FALSE(fs::exists(table_path(scratch.path(), Table::kHolding)));
  ASSERT_TRUE(sink->flush_all().has_value());
  ASSERT_TRUE(sink->commit_all().has_value());

  std::vector<std::string> names = files_in(scratch.path() / "processed");
  EXPECT_EQ(names.size(), kTableCount);
  EXPECT_EQ(ReadFile(table_path(scratch.path(), Table::kHolding)),
            "holding_nid,person_nid,issuer_cik,security_title,as_of_date,shares,"
            "percent_of_class,direct_indirect,is_derivative,source_form,source_accession,"
            "source_document,source_url,source_lot,source_page,source_paragraph,"
            "source_extracted_at\n");
  EXPECT_EQ(ReadFile(table_path(scratch.path(), Table::kCompany)),
            "cik,name,sic,sic_description,state_of_incorporation,fiscal_year_end,tickers,"
            "exchanges,entity_type,former_names\n");
  EXPECT_EQ(ReadFile(table_path(scratch.path(), Table::kInstitutionalManager)),
            "manager_cik,name\n");
  EXPECT_EQ(ReadFile(table_path(scratch.path(), Table::kMetricFact)),
            "metric_fact_nid,issuer_cik,tag,ddate,qtrs,uom,value,dimensional_context,"
            "source_form,source_accession,source_document,source_url,source_lot,source_page,"
            "source_paragraph,source_extracted_at\n");
  // Identity tables have only their own columns. Info tables, from index 4 of the Table enum on,
  // add the eight provenance columns, so an info header has columns - 1 commas plus 8; the holding
  // header shows the eight source_ columns.
  for (size_t i = 0; i < kTableCount; ++i) {
    const TableLayout& layout = table_layout(static_cast<Table>(i));
    std::string content = ReadFile(table_path(scratch.path(), static_cast<Table>(i)));
    EXPECT_EQ(std::count(content.begin(), content.end(), '\n'), 1) << layout.name;
    EXPECT_EQ(std::count(content.begin(), content.end(), ','),
              layout.columns.size() - 1 + (layout.info ? 8 : 0))
        << layout.name;
    EXPECT_EQ(layout.info, i >= 4) << layout.name;
  }
}

// Rows that are written and flushed but never committed do not reach processed: the old
// holding.csv keeps its content, and no other file appears beside it.
TEST(TableSinkTest, ASinkDroppedUncommittedLeavesTheOldTables) {
  ScratchDir scratch;
  fs::path holding = table_path(scratch.path(), Table::kHolding);
  WriteFile(holding, "old holding\n");
  {
    auto sink = TableSink::open(scratch.path());
    ASSERT_TRUE(sink.has_value());
    Provenance provenance;
    ASSERT_TRUE(write_info_row(sink->writer(Table::kHolding),
                               {"h", "p", "1", "t", "d", "5", "", "D", "0"}, provenance)
                    .has_value());
    ASSERT_TRUE(sink->flush_all().has_value());
  }
  EXPECT_EQ(ReadFile(holding), "old holding\n");
  EXPECT_EQ(files_in(scratch.path() / "processed"), std::vector<std::string>{"holding.csv"});
}

// A directory in place of a table file makes open fail with that path in the message, and no table
// file is created beside it.
TEST(TableSinkTest, ATableThatIsADirectoryCannotBeOpened) {
  ScratchDir scratch;
  fs::path holding = table_path(scratch.path(), Table::kHolding);
  fs::create_directories(holding);
  auto sink = TableSink::open(scratch.path());
  ASSERT_FALSE(sink.has_value());
  EXPECT_EQ(message(sink.error()),
            "malformed entry: open " + holding.string() + ": Is a directory");
  EXPECT_EQ(files_in(scratch.path() / "processed"), std::vector<std::string>{"holding.csv"});
}

// A workdir that is a regular file fails with Io kind, not the malformed-entry kind above.
TEST(TableSinkTest, AWorkdirThatIsAFileIsAnIoError) {
  ScratchDir scratch;
  WriteFile(scratch.path() / "file", "x");
  auto sink = TableSink::open(scratch.path() / "file");
  ASSERT_FALSE(sink.has_value());
  EXPECT_EQ(sink.error().kind, SecErrorKind::Io);
}

// The role table has 6 own columns, 14 with provenance. The count is checked with provenance
// added, so two fields are reported as 10 of 14, while an identity row is checked against its own
// 3 columns.
TEST(RowWritersTest, InfoRowsEndWithTheProvenanceColumns) {
  ScratchDir scratch;
  auto sink = TableSink::open(scratch.path());
  ASSERT_TRUE(sink.has_value());
  // The source URL takes the cik without leading zeros and the accession without dashes.
  Provenance base = Provenance::of_document("DEF 14A", "0000012345-24-000067", "0000012345",
                                            "doc1.htm", "2024-05-01T12:34:56Z");
  Provenance page = base;
  // Page 3 and paragraph 0 are written as numbers, so a zero paragraph prints 0 while the unset
  // lot stays empty.
  page.source_page = 3;
  page.source_paragraph = 0;
  CsvWriter& role = sink->writer(Table::kRole);
  ASSERT_TRUE(write_info_row(role, {"r1", "p-a", "12345", "director", "Chair, Board", ""}, base)
                  .has_value());
  std::vector<std::string> owned = {"r2", "p-b", "12345", "officer", "", "2020"};
  ASSERT_TRUE(write_info_row_owned(role, owned, page).has_value());
  ASSERT_TRUE(
      write_identity_row(sink->writer(Table::kPerson), {"p-a", "A \"Al\" B", ""}).has_value());

  auto wrong = write_info_row(role, {"too", "short"}, base);
  ASSERT_FALSE(wrong.has_value());
  EXPECT_EQ(message(wrong.error()),
            "malformed entry: write info row: record of 10 fields where the header has 14");
  auto wrong_identity = write_identity_row(sink->writer(Table::kPerson), {"p-x"});
  ASSERT_FALSE(wrong_identity.has_value());
  EXPECT_EQ(message(wrong_identity.error()),
            "malformed entry: write identity row: record of 1 fields where the header has 3");

  ASSERT_TRUE(sink->flush_all().has_value());
  ASSERT_TRUE(sink->commit_all().has_value());
  std::string rows = ReadFile(table_path(scratch.path(), Table::kRole));
  // The header is cut off so only the rows are compared. A field containing a comma is quoted, and
  // inner quotes are doubled, as the person row shows.
  rows = rows.substr(rows.find('\n') + 1);
  EXPECT_EQ(rows,
            "r1,p-a,12345,director,\"Chair, Board\",,DEF 14A,0000012345-24-000067,doc1.htm,"
            "/Archives/edgar/data/12345/000001234524000067/doc1.htm,,,,2024-05-01T12:34:56Z\n"
            "r2,p-b,12345,officer,,2020,DEF 14A,0000012345-24-000067,doc1.htm,"
            "/Archives/edgar/data/12345/000001234524000067/doc1.htm,,3,0,2024-05-01T12:34:56Z\n");
  EXPECT_EQ(ReadFile(table_path(scratch.path(), Table::kPerson)),
            "person_nid,display_name,cik\np-a,\"A \"\"Al\"\" B\",\n");
}

TEST(ProvenanceTest, ArchiveSourceUrl) {
  struct Case {
    std::string cik, accession, document, url;
  };
  const Case cases[] = {
      {"0000012345", "0000012345-24-000067", "doc1.htm",
       "/Archives/edgar/data/12345/000001234524000067/doc1.htm"},
      {"12345", "000001234524000067", "a.xml",
       "/Archives/edgar/data/12345/000001234524000067/a.xml"},
      {"12345", "", "a.xml", "/Archives/edgar/data/12345//a.xml"},
      {"0000000000", "1-2", "", "/Archives/edgar/data//12/"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(archive_source_url(c.cik, c.accession, c.document), c.url) << c.cik;
  }
}

// columns() gives the eight provenance fields in header order. Unset lot, page and paragraph are
// empty text, and the cik 0042 appears in the url as 42.
TEST(ProvenanceTest, ColumnsWriteAbsentNumbersAsEmptyText) {
  Provenance provenance =
      Provenance::of_document("4", "acc", "0042", "f.xml", "2024-01-02T03:04:05Z");
  provenance.source_lot = 12;
  EXPECT_EQ(provenance.columns(),
            (std::array<std::string, 8>{"4", "acc", "f.xml", "/Archives/edgar/data/42/acc/f.xml",
                                        "12", "", "", "2024-01-02T03:04:05Z"}));
}

}  // namespace
}  // namespace sec::extract
