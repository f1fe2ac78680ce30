/*
 * Tests the name checks that keep fetched filings inside their folder, and the helpers that turn
 * accessions and document names into folder keys, file names and URL paths.
 */
#include "sec/filing_names.h"

#include <gtest/gtest.h>

#include <string>

namespace sec {
namespace {

TEST(FilingNamesTest, AccessionKeyIsEighteenDigits) {
  // The dashed and the bare form give the same 18-digit key.
  EXPECT_EQ(accession_key("0000000320-24-000001").value(), "000000032024000001");
  EXPECT_EQ(accession_key("000000032024000001").value(), "000000032024000001");
  // Wrong length, a letter, slashes, parent steps and a full-width first digit all fail with the
  // same Decode message.
  for (std::string bad : {"", "0000000320-24-00001", "0000000320-24-0000011", "0000000320-24-00000a",
                          "../../../0000320240", "0000000320/24/000001", "０000000320-24-000001"}) {
    auto key = accession_key(bad);
    ASSERT_FALSE(key.has_value()) << bad;
    EXPECT_EQ(key.error().kind, SecErrorKind::Decode);
    EXPECT_NE(message(key.error()).find("is not 18 digits"), std::string::npos);
  }
}

TEST(FilingNamesTest, PrimaryDocumentsArePlainRelativePaths) {
  // ..a.htm passes because only whole . and .. components are refused.
  for (std::string good : {"doc.htm", "xslF345X05/doc4.xml", "a/b/c.txt", "my doc.htm", "..a.htm"}) {
    EXPECT_TRUE(check_primary_document(good).has_value()) << good;
  }
  struct Case {
    std::string document;
    const char* fault;
  };
  // Each fault has its own message ending. An empty component covers the empty string as well as
  // leading, doubled and trailing slashes.
  const Case bad[] = {
      {"", "empty path component"},
      {"/etc/passwd", "empty path component"},
      {"a//b.htm", "empty path component"},
      {"a/", "empty path component"},
      {"../x.htm", "relative path component"},
      {"a/../../x.htm", "relative path component"},
      {"./x.htm", "relative path component"},
      {"..", "relative path component"},
      {"a\\..\\x.htm", "backslash"},
      {"a\nb.htm", "control character"},
      {std::string("a\0b.htm", 7), "control character"},
  };
  // The NUL case is built with an explicit length of 7, since a plain literal would end at the
  // NUL.
  for (const Case& c : bad) {
    auto checked = check_primary_document(c.document);
    ASSERT_FALSE(checked.has_value()) << c.document;
    EXPECT_TRUE(message(checked.error()).starts_with("decode error: primary document "));
    EXPECT_TRUE(message(checked.error()).ends_with(c.fault)) << message(checked.error());
  }
}

TEST(FilingNamesTest, PrimaryDocumentFileDropsTheFolders) {
  EXPECT_EQ(primary_document_file("xslF345X05/wk-form4_1.xml"), "wk-form4_1.xml");
  EXPECT_EQ(primary_document_file("a/b/c.xml"), "c.xml");
  EXPECT_EQ(primary_document_file("primary_doc.xml"), "primary_doc.xml");
  // A trailing slash leaves an empty last component, which fetch_form4 treats as no document.
  EXPECT_EQ(primary_document_file("xslF345X05/"), "");
  EXPECT_EQ(primary_document_file(""), "");
}

TEST(FilingNamesTest, AttachmentNamesAreOneComponent) {
  EXPECT_TRUE(check_attachment_name("EX-21.1.htm").has_value());
  // An attachment name must be one component, so slashes, backslashes, . and .. fail; so do empty
  // names and control characters.
  for (std::string bad : {"", ".", "..", "sub/ex21.htm", "/ex21.htm", "..\\ex21.htm", "ex21\r.htm"}) {
    auto checked = check_attachment_name(bad);
    ASSERT_FALSE(checked.has_value()) << bad;
    EXPECT_TRUE(message(checked.error()).starts_with("decode error: filing index name "));
  }
}

TEST(FilingNamesTest, PercentEncodesAllButUnreservedAndSlash) {
  EXPECT_EQ(percent_encode_path("xslF345X05/doc4.xml"), "xslF345X05/doc4.xml");
  EXPECT_EQ(percent_encode_path("my doc#1?.htm"), "my%20doc%231%3F.htm");
  // Each byte outside the unreserved set is encoded in uppercase hex: % becomes %25 and the bytes
  // 0xC3 0xA9 become %C3%A9, while ~, _ and - stay.
  EXPECT_EQ(percent_encode_path("a%b\xc3\xa9~_-"), "a%25b%C3%A9~_-");
}

}  // namespace
}  // namespace sec
