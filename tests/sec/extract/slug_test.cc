/*
 * Checks slug, which turns a display name into a lower-case key, and person_key, which puts p- in
 * front of that key. The cases fix which characters are kept, which become dashes and which
 * vanish.
 */
#include "sec/extract/slug.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "text/utf8.h"

namespace sec::extract {
namespace {

// ASCII letters are lower-cased and kept along with digits. Each inner white space becomes its own
// dash, so two spaces give two dashes, and no dash is left at either end. Punctuation (hyphens
// included) and non-ASCII letters are dropped, so a name can shrink to nothing.
TEST(SlugTest, Names) {
  const std::pair<std::string, std::string> cases[] = {
      {"Jane Q. Doe", "jane-q-doe"},
      {"JANE Q DOE", "jane-q-doe"},
      {"J. P. Smith & Co.", "j-p-smith--co"},
      {"Example Capital L.P.", "example-capital-lp"},
      {"All directors and executive officers as a group",
       "all-directors-and-executive-officers-as-a-group"},
      {"  Two  Spaces  ", "two--spaces"},
      {"Tab\tLine\nFeed\vForm\fReturn\r", "tab-line-feed-form-return"},
      {"O'Brien-Smith", "obriensmith"},
      {"Café Müller 3", "caf-mller-3"},
      {"", ""},
      {"---", ""},
      {"& .", ""},
      {"\xE2\x80\x94", ""},  // an em dash is no white space
  };
  for (const auto& [name, key] : cases) EXPECT_EQ(slug(name), key) << name;
}

TEST(SlugTest, EveryUnicodeWhiteSpaceIsADash) {
  const char32_t spaces[] = {0x85,   0xA0,   0x1680, 0x2000, 0x2005, 0x200A, 0x2028,
                             0x2029, 0x202F, 0x205F, 0x3000, 0x20,   0x09,   0x0D};
  // Each listed code point is placed between a and b and must give exactly one dash. This covers
  // multi-byte UTF-8 white space as well as ASCII tab and carriage return.
  for (char32_t space : spaces) {
    std::string name = "a";
    text::append_utf8(name, space);
    name += "b";
    EXPECT_EQ(slug(name), "a-b") << static_cast<uint32_t>(space);
  }
  // Not white space: zero-width space, next to the ranges above.
  EXPECT_EQ(slug("a\xE2\x80\x8B"
                 "b"),
            "ab");
  EXPECT_EQ(slug("a\xE1\xA0\x8E"
                 "b"),
            "ab");  // U+180E
}

// person_key adds p- even when the slug is empty, so a name made only of hyphens gives p-.
TEST(SlugTest, PersonKeys) {
  EXPECT_EQ(person_key("Jane Q. Doe"), "p-jane-q-doe");
  EXPECT_EQ(person_key("John A. Smith"), "p-john-a-smith");
  EXPECT_EQ(person_key("---"), "p-");
}

}  // namespace
}  // namespace sec::extract
