#include "sec/client.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <string>

#include "support/loopback_server.h"

namespace sec {
namespace {

using testing_support::LoopbackServer;

TEST(SecClientTest, TrimsTheUserAgentAndSendsIt) {
  LoopbackServer server;
  std::string seen;
  server.server().Get("/doc", [&](const httplib::Request& req, httplib::Response& res) {
    seen = req.get_header_value("User-Agent");
    res.set_content("ok", "text/plain");
  });
  server.Start();
  testing::internal::CaptureStderr();
  auto client = SecClient::create("  Jane Analyst jane@example.com  ", 10, 3);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  ASSERT_TRUE(client.has_value());
  EXPECT_EQ(client->user_agent(), "Jane Analyst jane@example.com");
  EXPECT_EQ(client->max_retries(), 3u);
  EXPECT_EQ(client->http().min_interval(), std::chrono::milliseconds(100));
  ASSERT_TRUE(client->fetch_bytes(server.Url("/doc")).has_value());
  EXPECT_EQ(seen, "Jane Analyst jane@example.com");
}

TEST(SecClientTest, RefusesBlankUserAgentsAndOnesWithControlCharacters) {
  for (std::string agent : {std::string(""), std::string("   "), std::string("\t\n \u3000"),
                            std::string("Jane jane@example.com\r\nX-Evil: 1"),
                            std::string("Jane\0 jane@example.com", 22), std::string("Jane\x7f@x.com")}) {
    SCOPED_TRACE(agent);
    testing::internal::CaptureStderr();
    auto client = SecClient::create(agent, 10, 3);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    ASSERT_FALSE(client.has_value());
    EXPECT_EQ(client.error().kind, SecErrorKind::MissingUserAgent);
    EXPECT_TRUE(message(client.error())
                    .starts_with("missing or invalid User-Agent \u2014 SEC requires identification, e.g. "));
  }
}

TEST(SecClientTest, WarnsOnceWhenTheUserAgentHasNoAtSign) {
  testing::internal::CaptureStderr();
  auto client = SecClient::create(" analyst ", 10, 3);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "ploxen-sec: user_agent='analyst' has no '@' \u2014 SEC may 403. Use 'Name "
            "email@domain' format.\n");
  EXPECT_TRUE(client.has_value());
}

TEST(SecClientTest, TheWarningNeedsNoUsableStandardError) {
  std::fflush(stderr);
  int saved = ::dup(2);
  ASSERT_GE(saved, 0);
  ::close(2);
  auto client = SecClient::create("analyst", 10, 3);
  std::clearerr(stderr);
  ASSERT_EQ(::dup2(saved, 2), 2);
  ::close(saved);
  EXPECT_TRUE(client.has_value());
}

TEST(SecClientTest, RefusesARateOfZeroAfterTheWarning) {
  testing::internal::CaptureStderr();
  auto client = SecClient::create("analyst", 0, 3);
  EXPECT_NE(testing::internal::GetCapturedStderr(), "");
  ASSERT_FALSE(client.has_value());
  EXPECT_EQ(message(client.error()), "decode error: rate_per_sec must be > 0");
}

TEST(SecClientTest, MapsSharedClientErrors) {
  struct Case {
    http::HttpError error;
    std::string expected;
  };
  const Case cases[] = {
      {http::HttpError::Status(429, "u"), "rate limited by SEC after 3 retries; back off and try again later"},
      {http::HttpError::Status(500, "u"), "rate limited by SEC after 3 retries; back off and try again later"},
      {http::HttpError::Status(599, "u"), "rate limited by SEC after 3 retries; back off and try again later"},
      {http::HttpError::Status(404, "https://x/y"), "bad response from SEC: 404 for https://x/y"},
      {http::HttpError::Status(600, "u"), "bad response from SEC: 600 for u"},
      {http::HttpError::Transport("timed out"), "http error: timed out"},
      {http::HttpError::Io("write /a.tmp", std::make_error_code(std::errc::no_space_on_device)),
       "io error: write /a.tmp: No space left on device"},
  };
  for (const Case& c : cases) EXPECT_EQ(message(from_http_error(c.error, 3)), c.expected);
  EXPECT_EQ(from_http_error(http::HttpError::Io("x", {}), 3).kind, SecErrorKind::Io);
}

TEST(SecClientTest, RetriesThenReportsRateLimited) {
  LoopbackServer server;
  int calls = 0;
  server.server().Get("/busy", [&](const httplib::Request&, httplib::Response& res) {
    ++calls;
    res.status = 503;
  });
  server.server().Get("/missing", [](const httplib::Request&, httplib::Response& res) {
    res.status = 404;
  });
  server.Start();
  auto client = SecClient::create("Jane jane@example.com", 1000, 3, SecRoots{}, 1);
  ASSERT_TRUE(client.has_value());
  testing::internal::CaptureStderr();
  auto busy = client->fetch_bytes(server.Url("/busy"));
  testing::internal::GetCapturedStderr();
  ASSERT_FALSE(busy.has_value());
  EXPECT_EQ(calls, 4);
  EXPECT_EQ(message(busy.error()),
            "rate limited by SEC after 3 retries; back off and try again later");

  auto missing = client->fetch_to_file(server.Url("/missing"), ::testing::TempDir() + "sec_x.txt", false);
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(message(missing.error()), "bad response from SEC: 404 for " + server.Url("/missing"));
}

TEST(SecClientTest, ArchiveBaseUrlUsesThePlainCik) {
  EXPECT_EQ(archive_base_url("https://www.sec.gov/", 320, "000000032024000001"),
            "https://www.sec.gov/Archives/edgar/data/320/000000032024000001/");
}

}  // namespace
}  // namespace sec
