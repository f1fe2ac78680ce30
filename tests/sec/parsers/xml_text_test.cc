/*
 * Tests the helpers that append XML character data and entity references to a string buffer,
 * checking the appended bytes exactly and the Decode errors, whose text begins with the label the
 * caller passes.
 */
#include "sec/parsers/xml_text.h"

#include <gtest/gtest.h>

#include <string>

namespace sec::parsers::xml_text {
namespace {

TEST(XmlTextTest, AppendTextKeepsValidUtf8) {
  std::string buffer = "AT";
  ASSERT_TRUE(append_text(buffer, "&T \xC3\xA9", "Form 4 text").has_value());
  EXPECT_EQ(buffer, "AT&T \xC3\xA9");
  // The byte offset counts within the appended piece, not within buffer: 0xFF is byte 2 of
  // "ab\xFF".
  auto failed = append_text(buffer, "ab\xFF", "13F text");
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error().kind, SecErrorKind::Decode);
  EXPECT_EQ(failed.error().text, "13F text: invalid UTF-8 at byte 2");
}

// The five predefined entities plus decimal and hexadecimal references; code points above 127 come
// out UTF-8 encoded, up to four bytes for 128512.
TEST(XmlTextTest, AppendEntityResolvesReferences) {
  struct Case {
    std::string reference;
    std::string appended;
  } cases[] = {
      {"lt", "<"}, {"gt", ">"}, {"amp", "&"}, {"apos", "'"}, {"quot", "\""},
      {"#65", "A"}, {"#x42", "B"}, {"#x20AC", "\xE2\x82\xAC"}, {"#128512", "\xF0\x9F\x98\x80"},
  };
  for (const Case& c : cases) {
    std::string buffer = "x";
    ASSERT_TRUE(append_entity(buffer, c.reference, "Form 4 text").has_value()) << c.reference;
    EXPECT_EQ(buffer, "x" + c.appended) << c.reference;
  }
}

// Names are case-sensitive, a reference may not be zero, a surrogate or above 0x10FFFF, needs a
// lowercase x and digits only, and may not overflow.
TEST(XmlTextTest, AppendEntityRejectsUnknownAndInvalid) {
  struct Case {
    std::string reference;
    std::string message;
  } cases[] = {
      {"nbsp", "Form 4 text: unrecognized entity `nbsp`"},
      {"AMP", "Form 4 text: unrecognized entity `AMP`"},
      {"#0", "Form 4 text: invalid character reference `&#0;`"},
      {"#xD800", "Form 4 text: invalid character reference `&#xD800;`"},
      {"#x110000", "Form 4 text: invalid character reference `&#x110000;`"},
      {"#X41", "Form 4 text: invalid character reference `&#X41;`"},
      {"#", "Form 4 text: invalid character reference `&#;`"},
      {"#12a", "Form 4 text: invalid character reference `&#12a;`"},
      {"#99999999999", "Form 4 text: invalid character reference `&#99999999999;`"},
      {"\xFF", "Form 4 text: invalid UTF-8 at byte 0"},
  };
  for (const Case& c : cases) {
    std::string buffer = "kept";
    auto result = append_entity(buffer, c.reference, "Form 4 text");
    ASSERT_FALSE(result.has_value()) << c.reference;
    EXPECT_EQ(result.error().kind, SecErrorKind::Decode);
    EXPECT_EQ(result.error().text, c.message);
    // A rejected reference leaves the buffer exactly as it was.
    EXPECT_EQ(buffer, "kept");
  }
}

}  // namespace
}  // namespace sec::parsers::xml_text
