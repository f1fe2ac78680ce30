/*
 * Tests the helpers that turn EDGAR directory and file names into filing identifiers, the reader
 * that maps each accession in a filing-index CSV to its form type and primary document, and the
 * walk that picks documents under raw/filings/<cik>/<accession>/ whose filing has one of the
 * wanted forms. The last group feeds the picked paths through run_documents to show how
 * per-document read failures and writes are counted in FormStats.
 */
#include "sec/extract/filing_documents.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "sec/extract/chunked_runner.h"
#include "support/scratch_dir.h"
#include "util/read_file.h"

namespace sec::extract {
namespace {

namespace fs = std::filesystem;
using testing::ElementsAre;
using testing::UnorderedElementsAre;
using testing_support::ScratchDir;
using testing_support::WriteFile;

// An 18-character all-digit name gets dashes after its 10th and 12th characters:
// "000001234524000067" becomes "0000012345-24-000067". Names of 17 or 19 characters, names with a
// non-digit and names that already have dashes come back unchanged.
TEST(FilingNamesTest, FormatAccession) {
  const std::pair<std::string, std::string> cases[] = {
      {"000001234524000067", "0000012345-24-000067"},
      {"0000012345-24-000067", "0000012345-24-000067"},
      {"00000123452400006", "00000123452400006"},
      {"0000012345240000670", "0000012345240000670"},
      {"00000123452400006x", "00000123452400006x"},
      {"", ""},
  };
  for (const auto& [name, dashed] : cases) EXPECT_EQ(format_accession(name), dashed) << name;
}

// Leading zeros are dropped. An empty or all-zero CIK becomes "0". Non-digits after the zeros are
// kept as they stand, so "0abc" gives "abc".
TEST(FilingNamesTest, StripCikZeros) {
  const std::pair<std::string, std::string> cases[] = {
      {"0000000000", "0"}, {"", "0"}, {"0001234", "1234"}, {"1200", "1200"}, {"0abc", "abc"}};
  for (const auto& [cik, stripped] : cases) EXPECT_EQ(strip_cik_zeros(cik), stripped) << cik;
}

// The CIK is the document's grandparent directory, and the accession is its parent directory after
// format_accession. A path too short to have that component gives nullopt. So does a component
// that is not valid UTF-8.
TEST(FilingNamesTest, CikAndAccessionOfADocumentPath) {
  EXPECT_EQ(cik_of_filing_path("/w/raw/filings/0000012345/000001234524000067/a.htm"), "0000012345");
  EXPECT_EQ(accession_of_filing_path("/w/raw/filings/0000012345/000001234524000067/a.htm"),
            "0000012345-24-000067");
  EXPECT_EQ(cik_of_filing_path("acc/a.htm"), std::nullopt);
  EXPECT_EQ(accession_of_filing_path("a.htm"), std::nullopt);
  EXPECT_EQ(cik_of_filing_path("/w/\xff/acc/a.htm"), std::nullopt);
  EXPECT_EQ(accession_of_filing_path("/w/cik/\xff/a.htm"), std::nullopt);
}

// Case is ignored and .htm, .html and .txt names are accepted. The same stem with .pdf is
// rejected, and so is exhibit 22.
TEST(FilingNamesTest, Exhibit21Documents) {
  EXPECT_TRUE(is_exhibit21_document("aapl-ex21_1.htm"));
  EXPECT_TRUE(is_exhibit21_document("EXHIBIT-21.TXT"));
  EXPECT_TRUE(is_exhibit21_document("d1exhibit21.html"));
  EXPECT_FALSE(is_exhibit21_document("ex21.pdf"));
  EXPECT_FALSE(is_exhibit21_document("ex-22.htm"));
  EXPECT_FALSE(is_exhibit21_document(""));
}

// Columns are found by their header names, not by position. Every malformed record is skipped on
// its own, and the records around it still load. An empty primary_document is kept as "". A
// repeated accession takes the values of its last record.
TEST(LoadFilingFormsTest, ReadsTheColumnsByNameAndPassesOverBadRecords) {
  ScratchDir scratch;
  fs::path index = scratch.path() / "filing_index.csv";
  WriteFile(index,
            "cik,form_type,accession_number,primary_document\n"
            "1,10-K,a-1,x.htm\n"
            "1,4,a-2\n"               // too few fields
            "1,\"8-K,bad\"x,a-3,x\n"  // malformed quoting
            "1,,a-4,x\n"              // empty form
            "1,4,,x\n"                // empty accession
            "1,4,a-5,\xff\n"          // not UTF-8
            "1,8-K,a-6,\n"
            "1,10-K/A,a-1,xslF345X05/y.xml\n");  // a later record replaces an earlier one
  FilingForms forms = load_filing_forms(index);
  EXPECT_EQ(forms, (FilingForms{{"a-1", {"10-K/A", "xslF345X05/y.xml"}}, {"a-6", {"8-K", ""}}}));

  // The wanted set only narrows the keys. An accession that is wanted but absent from the index,
  // such as "a-9", adds nothing.
  TextSet wanted = {"a-6", "a-9"};
  EXPECT_EQ(load_filing_forms(index, &wanted), (FilingForms{{"a-6", {"8-K", ""}}}));

  // A missing index file gives an empty map, not an error.
  EXPECT_TRUE(load_filing_forms(scratch.path() / "missing.csv").empty());
  // Without a primary_document column the filings have none.
  WriteFile(index, "form_type,accession_number\n4,a-1\n");
  EXPECT_EQ(load_filing_forms(index), (FilingForms{{"a-1", {"4", ""}}}));
  // "form" is not "form_type", so there is no form column. Every record then counts as lacking a
  // form and is dropped.
  WriteFile(index, "accession_number,form\na-1,4\n");
  EXPECT_TRUE(load_filing_forms(index).empty());
}

// Each test gets its own scratch tree. touch puts a small HTML body at a path relative to
// raw/filings.
class ListFilingsTest : public testing::Test {
 protected:
  fs::path filings() const { return scratch_.path() / "raw" / "filings"; }
  void touch(const fs::path& relative) { WriteFile(filings() / relative, "<html></html>"); }

  ScratchDir scratch_;
};

// Six of the names fail a rule each: b.xml and c.htm.bak by extension, -69 because the form match
// is case-sensitive, other because it is not in the index, and loose.htm because it is not at
// filing depth. Accession -70 has no directory and yields nothing. The extension check ignores
// case (a.HTM), and a directory name is not told apart from a file. The primary document "a.htm"
// does not limit the selection.
TEST_F(ListFilingsTest, SelectsDocumentsOfFilingsOfTheGivenForms) {
  touch("0000012345/000001234524000067/a.HTM");
  touch("0000012345/000001234524000067/b.xml");
  touch("0000012345/000001234524000067/c.htm.bak");
  fs::create_directories(filings() / "0000012345/000001234524000067/d.htm");
  touch("0000012345/0000012345-24-000068/main.html");  // already dashed
  touch("0000012345/0000012345-24-000069/proxy.htm");  // "def 14a" is not "DEF 14A"
  touch("0000012345/other/e.txt");                     // not in the index
  touch("0000012345/loose.htm");                       // not inside a filing
  FilingForms forms = {{"0000012345-24-000067", {"DEF 14A", "a.htm"}},
                       {"0000012345-24-000068", {"PRE 14A", ""}},
                       {"0000012345-24-000069", {"def 14a", ""}},
                       {"0000012345-24-000070", {"DEF 14A", ""}}};
  constexpr std::string_view kProxy[] = {"DEF 14A", "DEFA14A", "PRE 14A"};
  std::vector<fs::path> selected = list_filings(filings(), forms, kProxy);
  fs::path cik = filings() / "0000012345";
  EXPECT_THAT(selected, UnorderedElementsAre(cik / "000001234524000067/a.HTM",
                                             cik / "000001234524000067/d.htm",
                                             cik / "0000012345-24-000068/main.html"));

  // The directory named like a document is selected and fails to read: one parse error.
  FormStats stats;
  // A read failure becomes a Failed outcome, which run_documents counts as a parse error instead
  // of aborting.
  auto body = [](const fs::path& path) -> DocumentOutcome<std::string> {
    std::optional<std::string> text = util::read_file(path);
    if (!text) return Failed{};
    return *text;
  };
  // Each successful document is written once, so rows_written here equals the number of documents
  // that were read.
  auto write = [&](const fs::path&, const std::string&) -> SecResult<void> {
    ++stats.rows_written;
    return {};
  };
  // Three paths are selected. The d.htm directory cannot be read, so 2 are read, 1 is a parse
  // error and 2 rows are written.
  ASSERT_TRUE(run_documents(std::span<const fs::path>(selected), body, write, stats));
  EXPECT_EQ(stats.files_read, 2);
  EXPECT_EQ(stats.parse_errors, 1);
  EXPECT_EQ(stats.rows_written, 2);
}

// A symlinked CIK directory is followed, and the selected path keeps the link name "7". The plain
// file "9" at CIK level is passed over. fetched_accessions reports the dashed form of each
// accession directory. A missing root gives an empty list.
TEST_F(ListFilingsTest, FollowsLinkedCikDirectoriesAndSkipsPlainFiles) {
  fs::path elsewhere = scratch_.path() / "elsewhere";
  WriteFile(elsewhere / "000000000724000001" / "x.txt", "text");
  fs::create_directories(filings());
  fs::create_directory_symlink(elsewhere, filings() / "7");
  WriteFile(filings() / "9", "a plain file");
  FilingForms forms = {{"0000000007-24-000001", {"8-K", ""}}};
  constexpr std::string_view kEightK[] = {"8-K", "8-K/A"};
  EXPECT_THAT(list_filings(filings(), forms, kEightK),
              ElementsAre(filings() / "7" / "000000000724000001" / "x.txt"));
  EXPECT_EQ(fetched_accessions(filings()), (TextSet{"0000000007-24-000001"}));
  EXPECT_TRUE(list_filings(scratch_.path() / "missing", forms, kEightK).empty());
}

// The predicate sees each name as it stands, so a case-sensitive ".xml" test leaves out b.XML and
// c.htm.
TEST_F(ListFilingsTest, WalkTakesTheNamesItsPredicateAccepts) {
  touch("1/acc/a.xml");
  touch("1/acc/b.XML");
  touch("1/acc/c.htm");
  auto exact_xml = [](std::string_view name) { return name.ends_with(".xml"); };
  EXPECT_THAT(walk_filing_documents(filings(), exact_xml), ElementsAre(filings() / "1/acc/a.xml"));
}

}  // namespace
}  // namespace sec::extract
