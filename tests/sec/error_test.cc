/*
 * Checks the text message() produces for each SecError variant: a fixed prefix naming the kind,
 * followed by the variant's details.
 */
#include "sec/error.h"

#include <gtest/gtest.h>

namespace sec {
namespace {

TEST(SecErrorTest, MessagesOfEveryVariant) {
  struct Case {
    SecError error;
    std::string message;
  } cases[] = {
      {SecError::Io("No such file or directory"), "io error: No such file or directory"},
      {SecError::Http("Timeout was reached"), "http error: Timeout was reached"},
      {SecError::RateLimited(3),
       "rate limited by SEC after 3 retries; back off and try again later"},
      {SecError::BadResponse(404, "https://www.sec.gov/x"),
       "bad response from SEC: 404 for https://www.sec.gov/x"},
      {SecError::Decode("rate_per_sec must be > 0"),
       "decode error: rate_per_sec must be > 0"},
      {SecError::Zip("Not a zip archive"), "zip error: Not a zip archive"},
      {SecError::Malformed("bad row"), "malformed entry: bad row"},
      {SecError::Busy("extraction", "/data/work"),
       "workdir busy: another extraction run holds /data/work"},
      {SecError::Busy("fetch_raw", "/data/work"),
       "workdir busy: another fetch_raw run holds /data/work"},
  };
  // Busy puts both the run name and the held path into its message, so two run names give two
  // different texts.
  for (const Case& c : cases) EXPECT_EQ(message(c.error), c.message);
}

TEST(SecErrorTest, MissingUserAgentStartsWithFixedTextAndEmDash) {
  // Only the fixed start and the final quote are checked; the example identification between them
  // is not pinned down.
  std::string text = message(SecError::MissingUserAgent());
  EXPECT_TRUE(text.starts_with(
      "missing or invalid User-Agent \xE2\x80\x94 SEC requires identification, e.g. '"))
      << text;
  EXPECT_TRUE(text.ends_with("'"));
}

}  // namespace
}  // namespace sec
