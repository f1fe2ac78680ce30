/*
 * Exercises SecClient against a local loopback HTTP server. Creation trims and validates the
 * User-Agent, prints one stderr warning when it lacks '@', and refuses a zero rate. HTTP client
 * errors are mapped to SEC error kinds and messages, and 5xx answers are retried before being
 * reported as rate limiting. StartLog records when the server sees each request, and
 * MostStartsInOneSecond and ShortestGap turn those times into measures. Those measures show that
 * clients built one after another, on threads or in a forked child, keep to one shared request
 * rate.
 */
#include "sec/client.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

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
  // Capturing stderr around create shows that a User-Agent containing '@' produces no warning.
  testing::internal::CaptureStderr();
  auto client = SecClient::create("  Jane Analyst jane@example.com  ", 10, 3);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  ASSERT_TRUE(client.has_value());
  EXPECT_EQ(client->user_agent(), "Jane Analyst jane@example.com");
  EXPECT_EQ(client->max_retries(), 3u);
  // The spacing is derived from the rate: 10 requests per second gives 1000 ms / 10 = 100 ms
  // between request starts.
  EXPECT_EQ(client->http().min_interval(), std::chrono::milliseconds(100));
  // The handler stores the header it received, so this checks that the trimmed value, not the
  // padded input, is what gets sent.
  ASSERT_TRUE(client->fetch_bytes(server.Url("/doc")).has_value());
  EXPECT_EQ(seen, "Jane Analyst jane@example.com");
}

TEST(SecClientTest, RefusesBlankUserAgentsAndOnesWithControlCharacters) {
  // Each candidate is either blank or whitespace-only after trimming, or contains CR/LF, an
  // embedded NUL or DEL. The NUL case is built with an explicit length of 22 so the string is not
  // cut short at the NUL.
  for (std::string agent : {std::string(""), std::string("   "), std::string("\t\n \u3000"),
                            std::string("Jane jane@example.com\r\nX-Evil: 1"),
                            std::string("Jane\0 jane@example.com", 22), std::string("Jane\x7f@x.com")}) {
    SCOPED_TRACE(agent);
    testing::internal::CaptureStderr();
    auto client = SecClient::create(agent, 10, 3);
    // A refused agent is rejected before any warning is printed, so stderr stays empty even though
    // none of these agents contains '@'.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    ASSERT_FALSE(client.has_value());
    // Every refusal reports MissingUserAgent, whether the agent is blank or carries control
    // characters.
    EXPECT_EQ(client.error().kind, SecErrorKind::MissingUserAgent);
    EXPECT_TRUE(message(client.error())
                    .starts_with("missing or invalid User-Agent \u2014 SEC requires identification, e.g. "));
  }
}

TEST(SecClientTest, WarnsOnceWhenTheUserAgentHasNoAtSign) {
  testing::internal::CaptureStderr();
  // Surrounding spaces are trimmed before the warning, so the message quotes 'analyst'.
  auto client = SecClient::create(" analyst ", 10, 3);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "ploxen-sec: user_agent='analyst' has no '@' \u2014 SEC may 403. Use 'Name "
            "email@domain' format.\n");
  EXPECT_TRUE(client.has_value());
}

TEST(SecClientTest, TheWarningNeedsNoUsableStandardError) {
  // Flushing before descriptor 2 is closed sends any buffered output to the real stderr rather
  // than losing it.
  std::fflush(stderr);
  // Closing descriptor 2 makes the warning's write fail; creation must still succeed instead of
  // reporting that failure.
  int saved = ::dup(2);
  ASSERT_GE(saved, 0);
  ::close(2);
  auto client = SecClient::create("analyst", 10, 3);
  // The failed write leaves stderr's error indicator set. Clearing it and restoring descriptor 2
  // from the saved copy keeps later tests' output working.
  std::clearerr(stderr);
  ASSERT_EQ(::dup2(saved, 2), 2);
  ::close(saved);
  EXPECT_TRUE(client.has_value());
}

TEST(SecClientTest, RefusesARateOfZeroAfterTheWarning) {
  testing::internal::CaptureStderr();
  auto client = SecClient::create("analyst", 0, 3);
  // The no-'@' warning is printed before the rate is checked, so stderr is not empty even though
  // creation fails.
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
  // Status 429 and statuses 500 through 599 become RateLimited carrying the retry count 3. Any
  // other status, including 600, becomes BadResponse with the URL. Transport errors keep their
  // text, and IO errors get the system error's message appended.
  for (const Case& c : cases) EXPECT_EQ(message(from_http_error(c.error, 3)), c.expected);
  // An IO error with a default-constructed error_code still maps to the Io kind.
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
  // A rate of 1000 per second keeps the spacing between attempts near 1 ms, and max_retries 3
  // allows one first try plus three retries.
  auto client = SecClient::create("Jane jane@example.com", 1000, 3, SecRoots{}, 1);
  ASSERT_TRUE(client.has_value());
  // Any output printed while retrying is captured and discarded.
  testing::internal::CaptureStderr();
  auto busy = client->fetch_bytes(server.Url("/busy"));
  testing::internal::GetCapturedStderr();
  ASSERT_FALSE(busy.has_value());
  // 1 initial request + 3 retries = 4 requests seen by the server before the client gives up.
  EXPECT_EQ(calls, 4);
  EXPECT_EQ(message(busy.error()),
            "rate limited by SEC after 3 retries; back off and try again later");

  // A 404 is not retried; it is reported as BadResponse carrying the requested URL.
  auto missing = client->fetch_to_file(server.Url("/missing"), ::testing::TempDir() + "sec_x.txt", false);
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(message(missing.error()), "bad response from SEC: 404 for " + server.Url("/missing"));
}

// Request starts as the server sees them, in order.
class StartLog {
 public:
  // Called from server handler threads, possibly at the same time, so the push happens under the
  // lock.
  void Record() {
    std::lock_guard<std::mutex> lock(mu_);
    starts_.push_back(std::chrono::steady_clock::now());
  }
  void Clear() {
    std::lock_guard<std::mutex> lock(mu_);
    starts_.clear();
  }
  // Returns a sorted copy because handlers on different server threads may record out of order;
  // the helpers below assume ascending times.
  std::vector<std::chrono::steady_clock::time_point> Starts() {
    std::lock_guard<std::mutex> lock(mu_);
    std::vector<std::chrono::steady_clock::time_point> starts = starts_;
    std::sort(starts.begin(), starts.end());
    return starts;
  }

 private:
  std::mutex mu_;
  std::vector<std::chrono::steady_clock::time_point> starts_;
};

// What the loopback's own delays may take off the spacing of two starts.
constexpr auto kLoopbackSlack = std::chrono::milliseconds(20);

// The most starts within one second of any start (less the slack).
size_t MostStartsInOneSecond(const std::vector<std::chrono::steady_clock::time_point>& starts) {
  size_t most = 0;
  for (size_t i = 0; i < starts.size(); ++i) {
    // The window is shortened by kLoopbackSlack. With starts at 0, 100, ..., 1000 ms, the window
    // from 0 ends at 980 ms and holds the 10 starts from 0 through 900. A 10-per-second limit
    // therefore passes, while 11 starts in that window fail.
    auto end = starts[i] + std::chrono::seconds(1) - kLoopbackSlack;
    size_t j = i;
    while (j < starts.size() && starts[j] < end) ++j;
    // Because starts are sorted, j - i counts the starts inside the window opened by start i.
    most = std::max(most, j - i);
  }
  return most;
}

// Gives nanoseconds::max() for fewer than two starts, which any lower bound accepts.
std::chrono::nanoseconds ShortestGap(
    const std::vector<std::chrono::steady_clock::time_point>& starts) {
  auto shortest = std::chrono::nanoseconds::max();
  for (size_t i = 1; i < starts.size(); ++i) shortest = std::min(shortest, starts[i] - starts[i - 1]);
  return shortest;
}

// Calls run one after the other (or at once, on threads of their own), each
// with an SEC client of its own as every Python function builds one, all
// sending to the SEC at 10 requests per second: the starts of all calls
// together keep to that rate, over both SEC roots.
TEST(SecClientTest, ClientsBuiltOneAfterAnotherShareTheRate) {
  LoopbackServer server;
  StartLog log;
  for (const char* path : {"/web/doc", "/data/doc"}) {
    server.server().Get(path, [&](const httplib::Request&, httplib::Response& res) {
      log.Record();
      res.set_content("ok", "text/plain");
    });
  }
  server.Start();
  // Both roots point at the same loopback server, so requests to either root land in one StartLog.
  SecRoots roots{server.Url("/web/"), server.Url("/data/")};

  enum class Root { kWeb, kData };
  struct Case {
    const char* name;
    std::vector<Root> calls;  // the root each call sends to
    int requests_per_call;
    bool at_once;  // the calls run on threads of their own at the same time
  };
  const Case cases[] = {
      {"two calls on the web root", {Root::kWeb, Root::kWeb}, 6, false},
      {"web root, then the data API", {Root::kWeb, Root::kData}, 6, false},
      {"three short calls", {Root::kData, Root::kWeb, Root::kWeb}, 4, false},
      {"two calls at once", {Root::kWeb, Root::kData}, 5, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Past the previous case's last start, so that this case's first waits for nothing.
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    // Clearing after the pause measures each case on its own.
    log.Clear();
    auto call = [&](Root root) {
      // Each call builds its own client, so the rate can only hold across calls if separately
      // built clients share their pacing.
      auto client = SecClient::create("Jane jane@example.com", 10, 3, roots);
      ASSERT_TRUE(client.has_value());
      const std::string& base = root == Root::kWeb ? client->roots().web : client->roots().data;
      for (int i = 0; i < c.requests_per_call; ++i) {
        ASSERT_TRUE(client->fetch_bytes(base + "doc").has_value());
      }
    };
    if (c.at_once) {
      std::vector<std::thread> threads;
      // The threads capture c and roots by reference; they are joined before the loop moves to the
      // next case.
      for (Root root : c.calls) threads.emplace_back(call, root);
      for (std::thread& thread : threads) thread.join();
    } else {
      for (Root root : c.calls) call(root);
    }
    auto starts = log.Starts();
    // Every request must have reached the server, e.g. 2 calls x 6 requests = 12 starts.
    ASSERT_EQ(starts.size(), c.calls.size() * c.requests_per_call);
    EXPECT_LE(MostStartsInOneSecond(starts), 10u);
    // At 10 per second, any two neighbouring starts must be at least 100 ms apart, less the slack,
    // even when they come from different clients or threads. The measured gap is printed on
    // failure.
    EXPECT_GE(ShortestGap(starts), std::chrono::milliseconds(100) - kLoopbackSlack)
        << std::chrono::duration<double, std::milli>(ShortestGap(starts)).count() << " ms";
  }
}

// A process forked while another thread waits for its slot (holding the
// shared record's lock) can still send SEC requests.
TEST(SecClientTest, AForkedChildSendsWhileTheParentWaitsForASlot) {
  LoopbackServer server;
  StartLog log;
  server.server().Get("/doc", [&](const httplib::Request&, httplib::Response& res) {
    log.Record();
    res.set_content("ok", "text/plain");
  });
  server.Start();
  // A rate of 1 gives 1000 ms spacing, and max_retries 0 means no retries. The waiting thread's
  // second request therefore sits in its slot wait for close to a second.
  auto client = SecClient::create("Jane jane@example.com", 1, 0);  // one start per second
  ASSERT_TRUE(client.has_value());
  std::thread waiting([&] {
    for (int i = 0; i < 2; ++i) EXPECT_TRUE(client->fetch_bytes(server.Url("/doc")).has_value());
  });
  while (log.Starts().empty()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));  // the second waits its slot

  // fork copies only the calling thread. If the lock were copied in its held state, the child
  // would block, and the alarm turns that into a failed exit.
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::alarm(20);  // a child stuck on the lock ends by the signal
    auto own = SecClient::create("Jane jane@example.com", 10, 0);
    ::_exit(own && own->fetch_bytes(server.Url("/doc")) ? 0 : 1);
  }
  int status = 0;
  // The child's exit status is its result: 0 only if it built a client and its fetch succeeded.
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // Joining after waitpid lets the parent's second fetch finish; both its fetches are checked
  // inside the thread.
  waiting.join();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

// The CIK is written as plain decimal 320 with no leading zeros, followed by the accession folder
// and a trailing slash.
TEST(SecClientTest, ArchiveBaseUrlUsesThePlainCik) {
  EXPECT_EQ(archive_base_url("https://www.sec.gov/", 320, "000000032024000001"),
            "https://www.sec.gov/Archives/edgar/data/320/000000032024000001/");
}

}  // namespace
}  // namespace sec
