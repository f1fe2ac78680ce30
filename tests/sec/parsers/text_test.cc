/*
 * Checks that folded keeps the text as given and lowers ASCII letters only, leaving non-ASCII
 * bytes unchanged.
 */
#include "sec/parsers/text.h"

#include <gtest/gtest.h>

namespace sec::parsers {
namespace {

TEST(FoldedTextTest, KeepsPositions) {
  FoldedText f = folded("Audit FEES \xC3\x89t\xC3\xA9");
  EXPECT_EQ(f.text, "Audit FEES \xC3\x89t\xC3\xA9");
  EXPECT_EQ(f.lowered, "audit fees \xC3\x89t\xC3\xA9");
}

}  // namespace
}  // namespace sec::parsers
