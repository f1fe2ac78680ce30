/*
 * Tests two functions. decode_text_value decodes each HTML character reference once, drops
 * zero-width characters, turns no-break spaces and runs of white space into single spaces, trims
 * the ends and replaces invalid UTF-8. char_reference_at reads a single reference at a given
 * position and reports its length through an out parameter.
 */
#include "sec/parsers/text_value.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "text/utf8.h"

namespace sec::parsers {
namespace {

// A raw input and the exact value decode_text_value must return for it.
struct ValueCase {
  std::string raw;
  std::string value;
};

TEST(DecodeTextValue, DecodesReferencesAndTidiesWhiteSpace) {
  const ValueCase cases[] = {
      // Decimal, hexadecimal and named references.
      {"JPMorgan Chase &#38; Co.", "JPMorgan Chase & Co."},
      {"S.&#224; r.l.", "S.\xC3\xA0 r.l."},
      {"Russia&#47;Kazakhstan", "Russia/Kazakhstan"},
      {"&#8212; Election of Directors", "\xE2\x80\x94 Election of Directors"},
      {"a&#x2014;b&#X2014;c", "a\xE2\x80\x94" "b\xE2\x80\x94" "c"},
      {"Soci&eacute;t&eacute; G&eacute;n&eacute;rale", "Soci\xC3\xA9t\xC3\xA9 G\xC3\xA9n\xC3\xA9rale"},
      {"&lt;b&gt; &quot;x&quot; AT&amp;T", "<b> \"x\" AT&T"},
      {"&#0038;&#x0000026;", "&&"},
      // Windows-1252 numbers read as HTML reads them.
      {"Issuer&#146;s &#151; x", "Issuer\xE2\x80\x99s \xE2\x80\x94 x"},
      // Zero-width characters go, written or referenced; no-break spaces are spaces.
      {"&#8203; &#8203; S-26 &#8203;", "S-26"},
      {"A\xE2\x80\x8B" "B\xEF\xBB\xBF" "C&zwj;D&#xFEFF;E", "ABCDE"},
      {"New&nbsp;York&#160;&#xa0;City\xC2\xA0Inc", "New York City Inc"},
      {"  United\n   States \t", "United States"},
      {"a&#8201;&#8212;&#8201;b", "a \xE2\x80\x94 b"},
      // Decoded once: a decoded '&' starts no second reference.
      {"&amp;lt; &amp;#38;", "&lt; &#38;"},
      // What does not decode stays as written.
      {"&AMP; &amp &#38 &#; &#x; &bogus; & co", "&AMP; &amp &#38 &#; &#x; &bogus; & co"},
      {"&#0; &#xD800; &#x110000; &#99999999999999999999; &#1; &#127; &#129; &#xFFFE;",
       "&#0; &#xD800; &#x110000; &#99999999999999999999; &#1; &#127; &#129; &#xFFFE;"},
      {"&averyveryveryveryverylongentitynamethatisnot;", "&averyveryveryveryverylongentitynamethatisnot;"},
      {"&", "&"},
      {"&#", "&#"},
      {"&#x41", "&#x41"},
      // Control references that are white space collapse like white space.
      {"a&#9;&#10;&#13;b", "a b"},
      {"", ""},
      {" &#8203; ", ""},
  };
  for (const auto& c : cases) {
    // Streaming the raw input names the failing case, since the cases share one loop.
    EXPECT_EQ(decode_text_value(c.raw), c.value) << c.raw;
  }
}

TEST(DecodeTextValue, ReplacesInvalidUtf8) {
  // Each stray byte, the cut sequence before the space and the trailing lead byte become
  // replacement characters; the cut sequence yields two.
  std::string value = decode_text_value("a\xFF b\xE2\x80 &#38;\xC3");
  EXPECT_TRUE(text::is_valid_utf8(value));
  EXPECT_EQ(value, "a\xEF\xBF\xBD b\xEF\xBF\xBD\xEF\xBF\xBD &\xEF\xBF\xBD");
}

// A text, the position to read at, the character expected or nullopt, and the length expected
// through the out parameter.
struct ReferenceCase {
  std::string text;
  size_t pos;
  std::optional<char32_t> character;
  size_t length;
};

TEST(CharReferenceAt, ReadsOneReference) {
  // A reference counts only with its closing ';' and only when it starts exactly at pos; a pos
  // past the end gives nullopt.
  const ReferenceCase cases[] = {
      {"x&#8203;y", 1, U'\u200B', 7},
      {"&#xA0;", 0, U'\u00A0', 6},
      {"&mdash;-", 0, U'\u2014', 7},
      {"&nbsp;", 0, U'\u00A0', 6},
      {"&#x1F600;", 0, U'\U0001F600', 9},
      {"&nbsp", 0, std::nullopt, 0},
      {"&#160", 0, std::nullopt, 0},
      {"a&#38;", 0, std::nullopt, 0},
      {"&#38;", 9, std::nullopt, 0},
  };
  for (const auto& c : cases) {
    // Starting at 0 lets the nullopt cases check that length reads 0 after a failed read.
    size_t length = 0;
    EXPECT_EQ(char_reference_at(c.text, c.pos, &length), c.character) << c.text;
    EXPECT_EQ(length, c.length) << c.text;
  }
}

}  // namespace
}  // namespace sec::parsers
