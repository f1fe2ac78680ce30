/*
 * Fixes the display text that message produces for each SodirError factory, and checks that each
 * factory stores its kind and payload fields.
 */
#include "sodir/error.h"

#include <gtest/gtest.h>

namespace sodir {
namespace {

// RateLimited and Busy wrap their payload in fixed advice, while the other kinds prefix their
// payload with a label.
TEST(SodirErrorTest, DisplayTexts) {
  struct Case {
    SodirError error;
    const char* text;
  } cases[] = {
      {SodirError::Io("No such file or directory"), "io error: No such file or directory"},
      {SodirError::Http("timed out"), "http error: timed out"},
      {SodirError::RateLimited(3), "rate limited after 3 retries; back off and try again later"},
      {SodirError::BadResponse(404, "https://h/x?f=json"),
       "bad response: 404 for https://h/x?f=json"},
      {SodirError::Decode("sodir_index.json: oops"), "decode error: sodir_index.json: oops"},
      {SodirError::UnknownDatasetStem("_derived_field"), "unknown dataset stem: _derived_field"},
      {SodirError::Csv("open a.csv: gone"), "csv error: open a.csv: gone"},
      {SodirError::Malformed("page 1"), "malformed: page 1"},
      {SodirError::Busy("/data/work"), "workdir busy: another refresh run holds /data/work"},
  };
  for (const Case& c : cases) EXPECT_EQ(message(c.error), c.text);
}

TEST(SodirErrorTest, VariantsKeepTheirPayload) {
  SodirError bad = SodirError::BadResponse(503, "u");
  EXPECT_EQ(bad.kind, SodirErrorKind::BadResponse);
  EXPECT_EQ(bad.status, 503);
  EXPECT_EQ(bad.text, "u");
  EXPECT_EQ(SodirError::RateLimited(7).retries, 7u);
  // The numeric values of these kinds are fixed, so reordering the enum makes these checks fail.
  EXPECT_EQ(static_cast<int>(SodirErrorKind::Malformed), 7);
  EXPECT_EQ(static_cast<int>(SodirErrorKind::Busy), 8);
}

}  // namespace
}  // namespace sodir
