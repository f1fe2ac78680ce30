/*
 * Exercises `DatasetClient`, the retrying and rate-limited layer over HTTP fetches, against
 * loopback servers. It covers `fetch_bytes`, `fetch_json`, `fetch_to_file`, `stream_to_file`,
 * `temp_path_for` and `min_interval`. The retry tests fix the policy: 429, 5xx and transport
 * failures are retried with a doubling backoff and one stderr line per retry, while other
 * statuses, body-size overruns and JSON errors are not. Other tests check that request starts are
 * spaced across copies and threads and that redirects are limited. File writes go through a
 * temporary name of the writer's own, renamed onto the target, and stderr is captured to compare
 * log lines exactly.
 */
#include "http/dataset_client.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/loopback_server.h"
#include "support/scratch_dir.h"

namespace http {
namespace {

namespace fs = std::filesystem;
using testing_support::LoopbackServer;
using ::testing::IsEmpty;
using testing_support::ReadFile;
using testing_support::TempFilesIn;
using testing_support::WriteFile;

// `max_retries` counts extra attempts, so 3 retries allow 4 attempts, logged as "attempt n/4". A
// rate of 0 leaves requests unspaced.
DatasetClientConfig TestConfig(uint64_t max_retries, uint64_t backoff_ms, uint32_t rate = 0) {
  DatasetClientConfig config;
  config.user_agent = "ploxen-test/1 test@example.com";
  config.connect_timeout = std::chrono::milliseconds(2000);
  config.timeout = std::chrono::milliseconds(5000);
  config.max_retries = max_retries;
  config.initial_backoff_ms = backoff_ms;
  config.rate_per_sec = rate;
  return config;
}

TEST(DatasetClientTest, RetriesServerErrorsWithDoublingBackoffAndLogsEachRetry) {
  LoopbackServer server;
  std::atomic<int> calls{0};
  server.server().Get("/flaky", [&](const httplib::Request&, httplib::Response& res) {
    // The first three calls answer 503 and the fourth succeeds, so exactly all three retries are
    // used. The backoff starts at 10 ms and doubles each time: 10, 20, 40.
    if (++calls <= 3) {
      res.status = 503;
      return;
    }
    res.set_content("finally", "text/plain");
  });
  server.Start();
  DatasetClient client(TestConfig(3, 10));
  std::string url = server.Url("/flaky");

  testing::internal::CaptureStderr();
  auto body = client.fetch_bytes(url);
  std::string log = testing::internal::GetCapturedStderr();

  ASSERT_TRUE(body.has_value()) << message(body.error());
  EXPECT_EQ(*body, "finally");
  EXPECT_EQ(calls, 4);
  EXPECT_EQ(log,
            "ploxen-datasets: http http 503 for " + url + " (attempt 1/4); backing off 10ms\n" +
                "ploxen-datasets: http http 503 for " + url + " (attempt 2/4); backing off 20ms\n" +
                "ploxen-datasets: http http 503 for " + url + " (attempt 3/4); backing off 40ms\n");
}

TEST(DatasetClientTest, StatusErrorsAreRetriedOnlyFor429And5xx) {
  struct Case {
    int status;
    int expected_calls;
  };
  // With 2 retries, a retried status makes 3 calls and any other status makes 1. 600 lies outside
  // 5xx and is not retried.
  const Case cases[] = {{404, 1}, {400, 1}, {403, 1}, {429, 3}, {500, 3}, {599, 3}, {600, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    LoopbackServer server;
    std::atomic<int> calls{0};
    server.server().Get("/x", [&](const httplib::Request&, httplib::Response& res) {
      ++calls;
      res.status = c.status;
      res.set_content("error page", "text/plain");
    });
    server.Start();
    DatasetClient client(TestConfig(2, 1));
    testing::internal::CaptureStderr();
    auto body = client.fetch_bytes(server.Url("/x"));
    std::string log = testing::internal::GetCapturedStderr();
    ASSERT_FALSE(body.has_value());
    EXPECT_EQ(body.error().kind, HttpErrorKind::Status);
    EXPECT_EQ(body.error().status, c.status);
    EXPECT_EQ(body.error().url, server.Url("/x"));
    EXPECT_EQ(message(body.error()), "http " + std::to_string(c.status) + " for " + server.Url("/x"));
    EXPECT_EQ(calls, c.expected_calls);
    // A line is logged only before each backoff, so the line count is the call count less one.
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), c.expected_calls - 1);
  }
}

TEST(DatasetClientTest, NoRetriesMeansOneAttemptAndNoLogLine) {
  LoopbackServer server;
  std::atomic<int> calls{0};
  server.server().Get("/busy", [&](const httplib::Request&, httplib::Response& res) {
    ++calls;
    res.status = 503;
  });
  server.Start();
  DatasetClient client(TestConfig(0, 10));
  testing::internal::CaptureStderr();
  auto body = client.fetch_bytes(server.Url("/busy"));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  ASSERT_FALSE(body.has_value());
  EXPECT_EQ(body.error().status, 503);
  EXPECT_EQ(calls, 1);
}

TEST(DatasetClientTest, TransportFailuresAreRetried) {
  int closed_port;
  {
    // The server is started and then destroyed at the end of this block, leaving a port that
    // nothing listens on.
    LoopbackServer gone;
    gone.Start();
    closed_port = gone.port();
  }
  DatasetClient client(TestConfig(1, 5));
  std::string url = "http://127.0.0.1:" + std::to_string(closed_port) + "/nothing";
  testing::internal::CaptureStderr();
  auto body = client.fetch_bytes(url);
  std::string log = testing::internal::GetCapturedStderr();
  ASSERT_FALSE(body.has_value());
  EXPECT_EQ(body.error().kind, HttpErrorKind::Transport);
  EXPECT_TRUE(message(body.error()).starts_with("transport error: ")) << message(body.error());
  EXPECT_TRUE(log.starts_with("ploxen-datasets: http transport error: ")) << log;
  // One retry allowed, so the single log line reads "attempt 1/2" with the 5 ms initial backoff.
  EXPECT_NE(log.find(" (attempt 1/2); backing off 5ms\n"), std::string::npos) << log;
}

TEST(DatasetClientTest, SlowBodyFailsAsTransportAtTheOverallTimeout) {
  LoopbackServer server;
  server.server().Get("/slow", [](const httplib::Request&, httplib::Response& res) {
    // The server answers only after 400 ms, past the 100 ms overall timeout. With no retries this
    // is one Transport failure.
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    res.set_content("late", "text/plain");
  });
  server.Start();
  DatasetClientConfig config = TestConfig(0, 0);
  config.timeout = std::chrono::milliseconds(100);
  auto body = DatasetClient(config).fetch_bytes(server.Url("/slow"));
  ASSERT_FALSE(body.has_value());
  EXPECT_EQ(body.error().kind, HttpErrorKind::Transport);
}

TEST(DatasetClientTest, SendsItsHeadersAndDecodesGzipBodies) {
  LoopbackServer server;
  httplib::Headers seen;
  std::string text(5000, 'z');
  server.server().Get("/gz", [&](const httplib::Request& req, httplib::Response& res) {
    seen = req.headers;
    res.set_header("Content-Encoding", "gzip");
    res.set_content(testing_support::Gzip(text), "application/octet-stream");
  });
  server.Start();
  auto body = DatasetClient(TestConfig(0, 0)).fetch_bytes(server.Url("/gz"));
  ASSERT_TRUE(body.has_value()) << message(body.error());
  EXPECT_EQ(*body, text);
  auto header = [&](const std::string& name) {
    auto it = seen.find(name);
    return it == seen.end() ? std::string("<absent>") : it->second;
  };
  EXPECT_EQ(header("User-Agent"), "ploxen-test/1 test@example.com");
  EXPECT_EQ(header("Accept"), "*/*");
  // Accept-Encoding: gzip is sent, and the gzip body is decoded back to the 5000 'z' bytes.
  EXPECT_EQ(header("Accept-Encoding"), "gzip");
}

// A small compressed body that expands past the bound fails at the bound, is
// not retried, and leaves no file; a body of exactly the bound is taken.
TEST(DatasetClientTest, ABodyPastTheSizeBoundFailsWithoutRetry) {
  constexpr uint64_t kBound = 1 << 20;
  LoopbackServer server;
  std::atomic<int> calls{0};
  server.server().Get("/bomb", [&](const httplib::Request&, httplib::Response& res) {
    ++calls;
    res.set_header("Content-Encoding", "gzip");
    // A small compressed body that expands to 64 MiB of zeros, 64 times the bound.
    res.set_content(testing_support::GzipZeros(64 * kBound), "application/octet-stream");
  });
  server.server().Get("/exact", [&](const httplib::Request&, httplib::Response& res) {
    res.set_header("Content-Encoding", "gzip");
    res.set_content(testing_support::GzipZeros(kBound), "application/octet-stream");
  });
  server.Start();
  DatasetClientConfig config = TestConfig(2, 10);
  config.max_body_bytes = kBound;
  DatasetClient client(config);
  testing_support::ScratchDir dir;

  testing::internal::CaptureStderr();
  // Both calls stop at the bound without retrying, though 2 retries are allowed. So nothing is
  // logged, the server counts one call each, and `fetch_to_file` leaves the directory empty.
  auto body = client.fetch_bytes(server.Url("/bomb"));
  auto wrote = client.fetch_to_file(server.Url("/bomb"), dir.path() / "x.json", false);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  ASSERT_FALSE(body.has_value());
  EXPECT_EQ(body.error().kind, HttpErrorKind::Transport);
  EXPECT_FALSE(is_retryable(body.error()));
  EXPECT_EQ(message(body.error()),
            "transport error: body of " + server.Url("/bomb") + " passes 1048576 bytes");
  ASSERT_FALSE(wrote.has_value());
  EXPECT_EQ(calls, 2);
  EXPECT_TRUE(fs::is_empty(dir.path()));

  // A body of exactly 1048576 bytes is accepted, so the bound is inclusive.
  auto exact = client.fetch_bytes(server.Url("/exact"));
  ASSERT_TRUE(exact.has_value()) << message(exact.error());
  EXPECT_EQ(exact->size(), kBound);
}

TEST(DatasetClientTest, FollowsRedirectsButNotTooManyNorToOtherSchemes) {
  LoopbackServer server;
  // /hop/N redirects to /hop/N-1 until 0. /hop/5 needs five redirects and lands, while /hop/6
  // needs six and fails as Transport.
  server.server().Get(R"(/hop/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
    int left = std::stoi(req.matches[1]);
    if (left == 0) {
      res.set_content("landed", "text/plain");
    } else {
      res.set_redirect("/hop/" + std::to_string(left - 1));
    }
  });
  server.server().Get("/moved", [](const httplib::Request&, httplib::Response& res) {
    res.status = 301;
    res.set_header("Location", "/hop/0");
    res.set_content("<html>moved</html>", "text/html");  // not part of the result
  });
  server.server().Get("/to-missing", [](const httplib::Request&, httplib::Response& res) {
    res.set_redirect("/missing");
  });
  server.server().Get("/to-file", [](const httplib::Request&, httplib::Response& res) {
    res.set_redirect("file:///etc/passwd");
  });
  server.Start();
  DatasetClient client(TestConfig(0, 0));

  auto five = client.fetch_bytes(server.Url("/hop/5"));
  ASSERT_TRUE(five.has_value()) << message(five.error());
  EXPECT_EQ(*five, "landed");

  auto moved = client.fetch_bytes(server.Url("/moved"));
  ASSERT_TRUE(moved.has_value()) << message(moved.error());
  EXPECT_EQ(*moved, "landed");

  auto six = client.fetch_bytes(server.Url("/hop/6"));
  ASSERT_FALSE(six.has_value());
  EXPECT_EQ(six.error().kind, HttpErrorKind::Transport);

  auto missing = client.fetch_bytes(server.Url("/to-missing"));
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error().status, 404);
  // The error carries the caller's URL, not the redirect target that answered 404.
  EXPECT_EQ(missing.error().url, server.Url("/to-missing"));  // as the caller gave it

  // A redirect to a file: URL is refused as Transport instead of being followed.
  auto file = client.fetch_bytes(server.Url("/to-file"));
  ASSERT_FALSE(file.has_value());
  EXPECT_EQ(file.error().kind, HttpErrorKind::Transport);
}

TEST(DatasetClientTest, FetchJsonParsesTheBodyAndReportsWhatIsNotJson) {
  LoopbackServer server;
  std::atomic<int> calls{0};
  server.server().Get("/good", [](const httplib::Request&, httplib::Response& res) {
    res.set_content(R"({"b": [1, 2], "a": "x"})", "application/json");
  });
  server.server().Get("/bad", [&](const httplib::Request&, httplib::Response& res) {
    ++calls;
    res.set_content("<html>", "text/html");
  });
  server.Start();
  DatasetClient client(TestConfig(3, 1));

  auto good = client.fetch_json(server.Url("/good"));
  ASSERT_TRUE(good.has_value()) << message(good.error());
  // The parsed object dumps with its keys in sorted order, "a" before "b".
  EXPECT_EQ(good->dump(), R"({"a":"x","b":[1,2]})");

  auto bad = client.fetch_json(server.Url("/bad"));
  ASSERT_FALSE(bad.has_value());
  EXPECT_EQ(bad.error().kind, HttpErrorKind::Transport);
  EXPECT_EQ(message(bad.error()),
            "transport error: json decode from " + server.Url("/bad") +
                ": expected value at line 1 column 1");
  // A decode failure is not retried even with 3 retries configured.
  EXPECT_EQ(calls, 1);  // not retried
}

TEST(DatasetClientTest, MinIntervalFollowsTheRate) {
  // No rate gives no interval; otherwise the interval is one second divided by the rate. So 10
  // gives 100 ms, 5 gives 200 ms, and 3 gives 333333333 ns, truncated.
  EXPECT_FALSE(DatasetClient(TestConfig(0, 0, 0)).min_interval().has_value());
  EXPECT_EQ(DatasetClient(TestConfig(0, 0, 10)).min_interval(), std::chrono::milliseconds(100));
  EXPECT_EQ(DatasetClient(TestConfig(0, 0, 5)).min_interval(), std::chrono::milliseconds(200));
  EXPECT_EQ(DatasetClient(TestConfig(0, 0, 3)).min_interval(), std::chrono::nanoseconds(333333333));
}

TEST(DatasetClientTest, RequestStartsAreSpacedAcrossCopiesAndThreads) {
  LoopbackServer server;
  server.server().Get("/ok", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("ok", "text/plain");
  });
  server.Start();
  DatasetClient client(TestConfig(0, 0, 20));  // one start per 50 ms
  // The copy is rate-limited together with `client`; the timing below only holds if their starts
  // share one spacing.
  DatasetClient copy = client;

  auto start = std::chrono::steady_clock::now();
  auto run = [&](const DatasetClient& c) {
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(c.fetch_bytes(server.Url("/ok")).has_value());
  };
  std::thread first(run, std::cref(client));
  std::thread second(run, std::cref(copy));
  first.join();
  second.join();
  auto elapsed = std::chrono::steady_clock::now() - start;
  // Ten starts, the first without a wait: at least nine intervals.
  EXPECT_GE(elapsed, std::chrono::milliseconds(450));
}

TEST(DatasetClientTest, ElevenRequestsAtTenPerSecondTakeASecond) {
  LoopbackServer server;
  server.server().Get("/ok", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("ok", "text/plain");
  });
  server.Start();
  DatasetClient client(TestConfig(0, 0, 10));
  auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < 11; ++i) ASSERT_TRUE(client.fetch_bytes(server.Url("/ok")).has_value());
  // Eleven starts at 100 ms spacing need ten intervals, so at least one second.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
}

TEST(DatasetClientTest, TempPathKeepsTheTargetsFullName) {
  // ".tmp" is appended to the full file name instead of replacing its extension. So "x.tmp"
  // becomes "x.tmp.tmp", and the temporary name never equals the target.
  const std::pair<const char*, const char*> cases[] = {
      {"a/form4.xml", "a/form4.xml.tmp"},
      {"raw/index/master.2024_QTR1.idx", "raw/index/master.2024_QTR1.idx.tmp"},
      {"submissions.zip", "submissions.zip.tmp"},
      {"dir/noext", "dir/noext.tmp"},
      {"dir/x.tmp", "dir/x.tmp.tmp"},  // never the target itself
  };
  for (const auto& [target, temp] : cases) {
    EXPECT_EQ(temp_path_for(target), fs::path(temp)) << target;
  }
}

class FetchToFileTest : public testing::Test {
 protected:
  void SetUp() override {
    server_.server().Get("/doc", [this](const httplib::Request&, httplib::Response& res) {
      ++calls_;
      res.set_content("fresh body", "application/json");
    });
    server_.server().Get("/missing", [this](const httplib::Request&, httplib::Response& res) {
      ++calls_;
      res.status = 404;
    });
    server_.Start();
  }

  LoopbackServer server_;
  std::atomic<int> calls_{0};
  testing_support::ScratchDir dir_;
  DatasetClient client_{TestConfig(0, 0)};
};

TEST_F(FetchToFileTest, WritesThroughATempFileOfItsOwnAndReplacesAnOldFile) {
  fs::path target = dir_.path() / "x.json";
  WriteFile(target, "old");
  // A file at the bare stem "x.json.tmp" is neither used nor removed. The client writes under a
  // longer name built on that stem, as the rename error in a later test shows.
  WriteFile(dir_.path() / "x.json.tmp", "another writer's file at the bare stem");
  auto wrote = client_.fetch_to_file(server_.Url("/doc"), target, false);
  ASSERT_TRUE(wrote.has_value()) << message(wrote.error());
  EXPECT_TRUE(*wrote);
  EXPECT_EQ(ReadFile(target), "fresh body");
  EXPECT_THAT(TempFilesIn(dir_.path()), IsEmpty());
  EXPECT_EQ(ReadFile(dir_.path() / "x.json.tmp"), "another writer's file at the bare stem");
}

// With the skip flag set, an existing regular file, or a link to one, returns false without any
// request, and the content stays "kept".
TEST_F(FetchToFileTest, SkipsAnExistingRegularFileOrLinkToOneWithoutARequest) {
  fs::path target = dir_.path() / "x.json";
  WriteFile(target, "kept");
  fs::create_symlink(target, dir_.path() / "link.json");
  for (const fs::path& path : {target, dir_.path() / "link.json"}) {
    auto wrote = client_.fetch_to_file(server_.Url("/doc"), path, true);
    ASSERT_TRUE(wrote.has_value());
    EXPECT_FALSE(*wrote);
  }
  EXPECT_EQ(ReadFile(target), "kept");
  EXPECT_EQ(calls_, 0);
}

TEST_F(FetchToFileTest, ADirectoryAtTheTargetFailsAtTheRenameAndLeavesNoTempFile) {
  fs::path target = dir_.path() / "x.json";
  fs::create_directories(target / "inner");
  // The request is made, since the target is not a regular file, and then the rename onto the
  // directory fails as Io. The message names the client's own temporary path, which extends
  // "x.json.tmp.". That file is removed and the directory is left intact.
  auto wrote = client_.fetch_to_file(server_.Url("/doc"), target, true);
  ASSERT_FALSE(wrote.has_value());
  EXPECT_EQ(wrote.error().kind, HttpErrorKind::Io);
  EXPECT_TRUE(message(wrote.error()).starts_with("io error: rename " +
                                                 (dir_.path() / "x.json.tmp.").string()))
      << message(wrote.error());
  EXPECT_EQ(calls_, 1);
  EXPECT_THAT(TempFilesIn(dir_.path()), IsEmpty());
  EXPECT_TRUE(fs::is_directory(target / "inner"));
}

TEST_F(FetchToFileTest, CreatesMissingDirectoriesEvenWhenTheRequestFails) {
  fs::path target = dir_.path() / "a" / "b" / "x.json";
  // The parent directories are created before the request, so they exist even though the 404
  // leaves no file.
  auto wrote = client_.fetch_to_file(server_.Url("/missing"), target, false);
  ASSERT_FALSE(wrote.has_value());
  EXPECT_EQ(wrote.error().status, 404);
  EXPECT_TRUE(fs::is_directory(dir_.path() / "a" / "b"));
  EXPECT_FALSE(fs::exists(target));
  EXPECT_THAT(TempFilesIn(dir_.path() / "a" / "b"), IsEmpty());
}

TEST_F(FetchToFileTest, AFailedRequestLeavesTheOldFile) {
  fs::path target = dir_.path() / "x.json";
  WriteFile(target, "good");
  ASSERT_FALSE(client_.fetch_to_file(server_.Url("/missing"), target, false).has_value());
  EXPECT_EQ(ReadFile(target), "good");
}

TEST_F(FetchToFileTest, ALinkPlantedAtTheTempStemIsNeitherFollowedNorUsed) {
  fs::path outside = dir_.path() / "outside";
  WriteFile(outside, "precious");
  fs::path target = dir_.path() / "x.json";
  // A link at the stem points outside; it is neither followed nor replaced, and the target becomes
  // a regular file with the new body.
  fs::create_symlink(outside, dir_.path() / "x.json.tmp");
  auto wrote = client_.fetch_to_file(server_.Url("/doc"), target, false);
  ASSERT_TRUE(wrote.has_value()) << message(wrote.error());
  EXPECT_EQ(ReadFile(outside), "precious");
  EXPECT_FALSE(fs::is_symlink(target));
  EXPECT_TRUE(fs::is_regular_file(target));
  EXPECT_EQ(ReadFile(target), "fresh body");
  EXPECT_TRUE(fs::is_symlink(dir_.path() / "x.json.tmp"));
}

TEST_F(FetchToFileTest, AnUncreatableParentIsAnIoError) {
  WriteFile(dir_.path() / "file", "x");
  // The parent path runs through a regular file, so creating directories fails as Io before any
  // request is sent.
  auto wrote = client_.fetch_to_file(server_.Url("/doc"), dir_.path() / "file" / "x.json", false);
  ASSERT_FALSE(wrote.has_value());
  EXPECT_EQ(wrote.error().kind, HttpErrorKind::Io);
  EXPECT_EQ(calls_, 0);
}

class StreamToFileTest : public testing::Test {
 protected:
  void SetUp() override {
    // A 3 MiB body patterned a to z, so a truncated or mixed-up write shows in the comparison. The
    // first call to /big answers 503.
    big_body_.resize(3 << 20);
    for (size_t i = 0; i < big_body_.size(); ++i) big_body_[i] = static_cast<char>('a' + i % 26);
    server_.server().Get("/big", [this](const httplib::Request&, httplib::Response& res) {
      if (++calls_ == 1) {
        res.status = 503;
        return;
      }
      res.set_content(big_body_, "application/zip");
    });
    server_.server().Get("/missing", [this](const httplib::Request&, httplib::Response& res) {
      ++calls_;
      res.status = 404;
    });
    server_.server().Get("/stall", [this](const httplib::Request&, httplib::Response& res) {
      ++calls_;
      // /stall writes two bytes and then waits until `stop_`. TearDown sets `stop_` so the server
      // thread can finish even if a test fails early.
      res.set_chunked_content_provider("application/zip", [this](size_t, httplib::DataSink& sink) {
        sink.write("xx", 2);
        while (!stop_) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        sink.done();
        return true;
      });
    });
    server_.Start();
  }
  void TearDown() override { stop_ = true; }

  std::string big_body_;
  LoopbackServer server_;
  std::atomic<int> calls_{0};
  std::atomic<bool> stop_{false};
  testing_support::ScratchDir dir_;
};

TEST_F(StreamToFileTest, StreamsThroughTheTempNameWithRetries) {
  DatasetClient client(TestConfig(2, 10));
  fs::path target = dir_.path() / "sub" / "submissions.zip";
  fs::create_directories(target.parent_path());
  WriteFile(target, "old archive");
  testing::internal::CaptureStderr();
  // The first 503 is retried once, so the server sees two calls and stderr gets one line, "attempt
  // 1/3". The old archive is replaced whole.
  auto wrote = client.stream_to_file(server_.Url("/big"), target, false, std::chrono::seconds(5));
  std::string log = testing::internal::GetCapturedStderr();
  ASSERT_TRUE(wrote.has_value()) << message(wrote.error());
  EXPECT_TRUE(*wrote);
  EXPECT_EQ(calls_, 2);
  EXPECT_TRUE(ReadFile(target) == big_body_);
  EXPECT_THAT(TempFilesIn(dir_.path() / "sub"), IsEmpty());
  EXPECT_EQ(log, "ploxen-datasets: http http 503 for " + server_.Url("/big") +
                     " (attempt 1/3); backing off 10ms\n");
}

TEST_F(StreamToFileTest, SkipsAPresentFileAndFailsOnAStatusWithoutATempFile) {
  DatasetClient client(TestConfig(2, 10));
  fs::path target = dir_.path() / "a" / "x.zip";
  // No file exists yet, so the skip flag does not apply. The 404 comes back after one call,
  // leaving directory "a" created and no temporary file.
  auto missing = client.stream_to_file(server_.Url("/missing"), target, true,
                                       std::chrono::seconds(5));
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error().status, 404);
  EXPECT_EQ(calls_, 1);
  EXPECT_TRUE(fs::is_directory(dir_.path() / "a"));
  EXPECT_THAT(TempFilesIn(dir_.path() / "a"), IsEmpty());

  WriteFile(target, "kept");
  // Now the file exists, so it is skipped with false and no new request: `calls` stays 1.
  auto skipped = client.stream_to_file(server_.Url("/missing"), target, true,
                                       std::chrono::seconds(5));
  ASSERT_TRUE(skipped.has_value());
  EXPECT_FALSE(*skipped);
  EXPECT_EQ(calls_, 1);
}

TEST_F(StreamToFileTest, ALinkPlantedAtTheTempStemIsNotFollowed) {
  DatasetClient client(TestConfig(2, 10));
  fs::path outside = dir_.path() / "outside";
  WriteFile(outside, "precious");
  fs::path target = dir_.path() / "submissions.zip";
  fs::create_symlink(outside, dir_.path() / "submissions.zip.tmp");
  testing::internal::CaptureStderr();
  auto wrote = client.stream_to_file(server_.Url("/big"), target, false, std::chrono::seconds(5));
  testing::internal::GetCapturedStderr();
  ASSERT_TRUE(wrote.has_value()) << message(wrote.error());
  EXPECT_EQ(ReadFile(outside), "precious");
  EXPECT_FALSE(fs::is_symlink(target));
  EXPECT_TRUE(ReadFile(target) == big_body_);
}

// A stall is a transport failure, which the retry loop tries again like any other.
TEST_F(StreamToFileTest, AStalledTransferFailsAndLeavesTheOldFile) {
  // No retries, so the stalled transfer is tried once even though its error counts as retryable.
  DatasetClient client(TestConfig(0, 10));
  fs::path target = dir_.path() / "x.zip";
  WriteFile(target, "old archive");
  testing::internal::CaptureStderr();
  auto wrote = client.stream_to_file(server_.Url("/stall"), target, false,
                                     std::chrono::seconds(1));
  testing::internal::GetCapturedStderr();
  // Releases the server's provider, which is still waiting after the client gave up.
  stop_ = true;
  ASSERT_FALSE(wrote.has_value());
  EXPECT_EQ(wrote.error().kind, HttpErrorKind::Transport);
  EXPECT_TRUE(is_retryable(wrote.error()));
  EXPECT_EQ(calls_, 1);
  EXPECT_EQ(ReadFile(target), "old archive");
  EXPECT_THAT(TempFilesIn(dir_.path()), IsEmpty());
}

// Two downloads of one target at once, as two batch fetches sharing a workdir
// make them: the first ends while the second is still writing. Each writes a
// temporary file of its own, so the first puts its whole body in place, never
// the second's half, and the second's rename still finds its own file.
TEST(StreamToFileRaceTest, TwoDownloadsOfOneTargetNeverPublishEachOthersHalf) {
  const std::string head(64 << 10, 'h');
  const std::string tail(64 << 10, 't');
  std::mutex mu;
  std::condition_variable changed;
  bool second_writing = false;
  bool first_done = false;
  int calls = 0;
  LoopbackServer server;
  server.server().Get("/archive", [&](const httplib::Request&, httplib::Response& res) {
    int call;
    {
      std::lock_guard lock(mu);
      call = ++calls;
      changed.notify_all();
    }
    // Call 1 writes its head, waits until call 2 is writing, then sleeps 100 ms so the second head
    // reaches its file before finishing. Call 2 writes its head, signals, and waits until the
    // first download has returned, rename included, before sending its tail. The first therefore
    // renames while the second's file holds only its head.
    res.set_chunked_content_provider("application/zip", [&, call](size_t, httplib::DataSink& sink) {
      sink.write(head.data(), head.size());
      std::unique_lock lock(mu);
      if (call == 1) {
        changed.wait(lock, [&] { return second_writing; });
        lock.unlock();
        std::this_thread::sleep_for(std::chrono::milliseconds(100));  // the second's head lands
      } else {
        second_writing = true;
        changed.notify_all();
        changed.wait(lock, [&] { return first_done; });
        lock.unlock();
      }
      sink.write(tail.data(), tail.size());
      sink.done();
      return true;
    });
  });
  server.Start();
  testing_support::ScratchDir dir;
  fs::path target = dir.path() / "submissions.zip";
  auto download = [&] {
    DatasetClient client(TestConfig(0, 10));  // one per batch, as each process has its own
    return client.stream_to_file(server.Url("/archive"), target, false, std::chrono::seconds(5));
  };

  std::expected<bool, HttpError> first;
  std::thread first_thread([&] {
    first = download();
    std::lock_guard lock(mu);
    first_done = true;
    changed.notify_all();
  });
  {
    std::unique_lock lock(mu);
    // The second download starts only after the server has seen the first call, which fixes which
    // download is call 1.
    changed.wait(lock, [&] { return calls == 1; });
  }
  // Runs on this thread. Its server side blocks until `first_done`, which `first_thread` sets once
  // the first download returns.
  std::expected<bool, HttpError> second = download();
  first_thread.join();

  ASSERT_TRUE(first.has_value()) << message(first.error());
  ASSERT_TRUE(second.has_value()) << message(second.error());
  // The target holds a complete body, never a head alone. Both renames succeeded, and no temporary
  // file is left.
  EXPECT_TRUE(ReadFile(target) == head + tail);
  EXPECT_THAT(TempFilesIn(dir.path()), IsEmpty());
}

}  // namespace
}  // namespace http
