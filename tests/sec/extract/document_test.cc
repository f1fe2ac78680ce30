/*
 * Tests how a document's provenance is built from a catalogue that maps an accession number to its
 * form type and primary document. filing_document_url links to the primary document only when the
 * stored name is the generic one the test marks as the ownership fetcher's, or to another name the
 * catalogue cannot confirm. It falls back to the filing's folder when the primary document is
 * unusable or missing. filing_form_label prefers the catalogue's form type, and
 * DocumentIds::provenance combines both with the extraction stamp.
 */
#include "sec/extract/document.h"

#include <gtest/gtest.h>

#include <string>

namespace sec::extract {
namespace {

// Entries 3 to 5 have a primary document that is empty, a bare folder or one that climbs with
// "..", and the test expects each to give the folder link; entry 6's catalogue document is not the
// information table.
const FilingForms kForms = {
    {"0000012345-24-000001", {"4/A", "xslF345X05/wk-form4_1.xml"}},
    {"0000012345-24-000002", {"144", "primary_doc.xml"}},
    {"0000012345-24-000003", {"4", ""}},
    {"0000012345-24-000004", {"4", "xslF345X05/"}},
    {"0000012345-24-000005", {"4", "../x.xml"}},
    {"0000012345-24-000006", {"13F-HR", "xslForm13F_X02/primary_doc.xml"}},
    {"0000012345-24-000007", {"SC 13G/A", "d1_012224.txt"}},
};

TEST(FilingProvenanceTest, LinksNameWhatEdgarServes) {
  const struct Case {
    const char* accession;
    const char* document;
    const char* link;  // below the filing's folder
  } cases[] = {
      // The ownership fetcher's name: the primary document's file.
      {"0000012345-24-000001", "form4.xml", "wk-form4_1.xml"},
      {"0000012345-24-000002", "form4.xml", "primary_doc.xml"},
      // No usable primary document, or a filing the catalogue lacks: the folder.
      {"0000012345-24-000003", "form4.xml", ""},
      {"0000012345-24-000004", "form4.xml", ""},
      {"0000012345-24-000005", "form4.xml", ""},
      {"0000012345-24-000099", "form4.xml", ""},
      // The catalogue never names the information table: the folder.
      {"0000012345-24-000006", "13f-infotable.xml", ""},
      // Any other stored name is the filing's own document.
      {"0000012345-24-000001", "wk-form4_1.xml", "wk-form4_1.xml"},
      {"0000012345-24-000007", "d1_012224.txt", "d1_012224.txt"},
      {"0000012345-24-000099", "Form4.xml", "Form4.xml"},
  };
  for (const Case& c : cases) {
    std::string key = c.accession;
    // The folder key is the accession without dashes: "0000012345-24-000001" becomes
    // "000001234524000001".
    std::erase(key, '-');
    // The cik "0000098765" must show up with its leading zeros stripped, as 98765.
    std::string folder = "/Archives/edgar/data/98765/" + key + "/";
    // Only the last part of the primary document's path is kept: "xslF345X05/wk-form4_1.xml" gives
    // "wk-form4_1.xml".
    EXPECT_EQ(filing_document_url(kForms, "0000098765", c.accession, c.document),
              folder + c.link)
        << c.accession << " " << c.document;
  }
}

TEST(FilingProvenanceTest, LabelIsTheCataloguesFormType) {
  EXPECT_EQ(filing_form_label(kForms, "0000012345-24-000001", "4"), "4/A");
  EXPECT_EQ(filing_form_label(kForms, "0000012345-24-000007", "SC 13D"), "SC 13G/A");
  EXPECT_EQ(filing_form_label(kForms, "0000012345-24-000099", "SC 13D"), "SC 13D");
  // With no catalogue entry, or an empty accession, the form passed in is returned as it is.
  EXPECT_EQ(filing_form_label(kForms, "", "144"), "144");
}

TEST(FilingProvenanceTest, ProvenanceKeepsTheStoredName) {
  DocumentIds ids{"98765", "0000012345-24-000001", "form4.xml"};
  // The link uses the catalogue's document, while source_document keeps the stored name
  // "form4.xml".
  Provenance provenance = ids.provenance(kForms, "4", "2024-05-01T12:34:56Z");
  EXPECT_EQ(provenance.source_form, "4/A");
  EXPECT_EQ(provenance.source_accession, "0000012345-24-000001");
  EXPECT_EQ(provenance.source_document, "form4.xml");
  EXPECT_EQ(provenance.source_url,
            "/Archives/edgar/data/98765/000001234524000001/wk-form4_1.xml");
  EXPECT_EQ(provenance.source_extracted_at, "2024-05-01T12:34:56Z");
  EXPECT_FALSE(provenance.source_lot.has_value());
}

}  // namespace
}  // namespace sec::extract
