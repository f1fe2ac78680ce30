#include "text/upper_case.h"

#include <gtest/gtest.h>

namespace text {
namespace {

TEST(ToUpperTest, UsesTheFullLocaleIndependentMapping) {
  struct Case {
    std::string_view in;
    std::string_view out;
  } cases[] = {
      {"", ""},
      {"troll a", "TROLL A"},
      {"straße", "STRASSE"},
      {"nordsjøen", "NORDSJØEN"},
      {"barentshavet sør", "BARENTSHAVET SØR"},
      {"istanbul", "ISTANBUL"},          // no Turkish dotted capital I
      {"ﬁeld", "FIELD"},                 // a ligature becomes two letters
      {"\u0390", "\u0399\u0308\u0301"},  // one character becomes three
      {"Ø1 ÅSGARD", "Ø1 ÅSGARD"},
  };
  for (const Case& c : cases) EXPECT_EQ(to_upper(c.in), c.out) << c.in;
}

TEST(ToUpperTest, KeepsBytesThatAreNotUtf8) {
  EXPECT_EQ(to_upper("a\xff"
                     "b"),
            "A\xff"
            "B");
}

}  // namespace
}  // namespace text
