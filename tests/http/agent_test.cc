/*
 * Exercises `http::Agent` against a local loopback server through its three entry points. `send`
 * returns whole responses, `stream` hands the head and then body chunks to handlers, and
 * `stream_to_file` writes a body to a path, optionally appending on 206. Each test registers
 * routes on the fixture's server before calling `Start()`, then makes its requests, and a scratch
 * directory holds any files. The tests fix several rules. An error status comes back from `send`
 * as an ordinary response but from `stream_to_file` as a Status error. Time-outs and malformed
 * header text give Transport errors. File writes never pass through a link at the target's name.
 */
#include "http/agent.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "support/loopback_server.h"
#include "support/scratch_dir.h"
#include "support/silent_server.h"

namespace http {
namespace {

namespace fs = std::filesystem;
using testing_support::LoopbackServer;
using testing_support::ReadFile;
using testing_support::WriteFile;

// The fixed user agent is what the range test expects the server to receive. No overall timeout is
// set here, which the silent-server test relies on.
AgentConfig TestAgentConfig() {
  AgentConfig config;
  config.user_agent = "ploxen-datasets-test/1";
  config.connect_timeout = std::chrono::milliseconds(2000);
  return config;
}

// Only the URL is set; method, headers, timeouts and gzip acceptance keep their defaults.
Request Get(std::string url) {
  Request request;
  request.url = std::move(url);
  return request;
}

// Members are built in declaration order. `dir_` binds to the path held by `scratch_`, so
// `scratch_` must stay declared above it. The server is built unstarted so each test can add
// routes first.
class AgentTest : public testing::Test {
 protected:
  testing_support::ScratchDir scratch_;
  const fs::path& dir_ = scratch_.path();
  LoopbackServer server_;
  Agent agent_{TestAgentConfig()};
};

TEST_F(AgentTest, HeadReturnsStatusAndHeadersWithoutABody) {
  std::string method;
  server_.server().Get("/dump", [&](const httplib::Request& req, httplib::Response& res) {
    method = req.method;
    res.set_header("Last-Modified", "Wed, 02 Oct 2024 18:04:11 GMT");
    res.set_content("body that HEAD must not read", "application/octet-stream");
  });
  server_.Start();
  Request request;
  request.method = Method::Head;
  request.url = server_.Url("/dump");
  auto response = agent_.send(request);
  ASSERT_TRUE(response.has_value()) << message(response.error());
  EXPECT_EQ(method, "HEAD");
  EXPECT_EQ(response->head.status, 200);
  // The header lookup ignores case: both spellings find the value the server set.
  EXPECT_EQ(response->head.header("last-modified"), "Wed, 02 Oct 2024 18:04:11 GMT");
  EXPECT_EQ(response->head.header("LAST-MODIFIED"), "Wed, 02 Oct 2024 18:04:11 GMT");
  EXPECT_FALSE(response->head.header("X-Absent").has_value());
  // The handler set a body, yet a HEAD response carries none.
  EXPECT_EQ(response->body, "");
}

TEST_F(AgentTest, ErrorStatusesAreResponsesNotErrors) {
  server_.server().Get("/gone", [](const httplib::Request&, httplib::Response& res) {
    res.status = 410;
    res.set_content("gone", "text/plain");
  });
  server_.Start();
  auto response = agent_.send(Get(server_.Url("/gone")));
  ASSERT_TRUE(response.has_value());
  EXPECT_EQ(response->head.status, 410);
  EXPECT_EQ(response->body, "gone");
}

TEST_F(AgentTest, RangeRequestWithoutCompressionAppendsOnPartialContent) {
  const std::string whole = "0123456789abcdef";
  httplib::Headers seen;
  // The test server answers a Range request itself with 206 and the slice.
  server_.server().Get("/file", [&](const httplib::Request& req, httplib::Response& res) {
    seen = req.headers;
    res.set_content(whole, "application/octet-stream");
  });
  server_.Start();
  fs::path part = dir_ / "dump.part";
  WriteFile(part, whole.substr(0, 10));

  Request request;
  request.url = server_.Url("/file");
  request.accept_gzip = false;
  // The range starts at byte 10, matching the 10 bytes already in `part`, so the server's 206
  // carries the last 6, "abcdef".
  request.headers = {{"Range", "bytes=10-"}, {"If-Range", "Wed, 02 Oct 2024 18:04:11 GMT"}};
  std::vector<std::string> events;
  FileSink sink;
  sink.append_on_partial = true;
  // Records the status, whether the sink appends, and the Content-Length. A resumed transfer is
  // expected to log "206 append 6".
  sink.on_open = [&](const ResponseHead& head, bool appending) {
    events.push_back(std::to_string(head.status) + (appending ? " append" : " truncate") + " " +
                     head.header("Content-Length").value_or("?"));
  };
  // Called once here, with the 6 bytes written by this transfer rather than the file's total.
  sink.on_progress = [&](uint64_t written) { events.push_back(std::to_string(written)); };

  auto resumed = agent_.stream_to_file(request, part, sink);
  ASSERT_TRUE(resumed.has_value()) << message(resumed.error());
  EXPECT_EQ(resumed->head.status, 206);
  EXPECT_TRUE(resumed->appended);
  EXPECT_EQ(resumed->bytes_written, 6u);
  EXPECT_EQ(ReadFile(part), whole);
  EXPECT_EQ(events, (std::vector<std::string>{"206 append 6", "6"}));
  EXPECT_EQ(seen.find("Range")->second, "bytes=10-");
  EXPECT_EQ(seen.find("If-Range")->second, "Wed, 02 Oct 2024 18:04:11 GMT");
  // With `accept_gzip` off, no Accept-Encoding header goes out, so the server's slice is raw bytes
  // that can be appended.
  EXPECT_EQ(seen.count("Accept-Encoding"), 0u);
  EXPECT_EQ(seen.find("User-Agent")->second, "ploxen-datasets-test/1");

  // A plain 200 answer starts the file afresh.
  request.headers.clear();
  // Without a Range header the server answers 200. The file is truncated and rewritten even though
  // `append_on_partial` is still set, so it again holds the whole body.
  auto fresh = agent_.stream_to_file(request, part, sink);
  ASSERT_TRUE(fresh.has_value());
  EXPECT_EQ(fresh->head.status, 200);
  EXPECT_FALSE(fresh->appended);
  EXPECT_EQ(ReadFile(part), whole);
}

TEST_F(AgentTest, AppendingNeverCreatesAMissingFile) {
  server_.server().Get("/file", [](const httplib::Request&, httplib::Response& res) {
    res.status = 206;
    res.set_content("tail", "application/octet-stream");
  });
  server_.Start();
  FileSink sink;
  sink.append_on_partial = true;
  // The server sends 206 for a path that does not exist. Appending requires an existing file, so
  // this is an Io error and no file is created.
  auto result = agent_.stream_to_file(Get(server_.Url("/file")), dir_ / "gone.part",
                                      sink);
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().kind, HttpErrorKind::Io);
  EXPECT_FALSE(fs::exists(dir_ / "gone.part"));
}

// A link planted at the file's name never redirects the body: a fresh file
// replaces the link, and appending refuses it.
TEST_F(AgentTest, StreamToFileNeverWritesThroughALinkAtItsName) {
  server_.server().Get("/file", [](const httplib::Request& req, httplib::Response& res) {
    res.status = req.has_header("Range") ? 206 : 200;
    res.set_content("body", "application/octet-stream");
  });
  server_.Start();
  fs::path outside = dir_ / "outside";
  WriteFile(outside, "precious");
  fs::path part = dir_ / "dump.part";
  // `part` becomes a link to a file outside, so writing through it would overwrite "precious".
  fs::create_symlink(outside, part);

  Request ranged = Get(server_.Url("/file"));
  ranged.headers = {{"Range", "bytes=0-"}};
  FileSink sink;
  sink.append_on_partial = true;
  // The ranged request gets a 206, and appending through the link is refused as Io with the link
  // left in place.
  auto appended = agent_.stream_to_file(ranged, part, sink);
  ASSERT_FALSE(appended.has_value());
  EXPECT_EQ(appended.error().kind, HttpErrorKind::Io);
  EXPECT_TRUE(fs::is_symlink(part));

  // A plain 200 writes a fresh regular file in place of the link, and the link's old target keeps
  // its content.
  auto fresh = agent_.stream_to_file(Get(server_.Url("/file")), part, sink);
  ASSERT_TRUE(fresh.has_value()) << message(fresh.error());
  EXPECT_FALSE(fs::is_symlink(part));
  EXPECT_EQ(ReadFile(part), "body");
  EXPECT_EQ(ReadFile(outside), "precious");
}

TEST_F(AgentTest, StreamToFileLeavesTheFileAloneOnAnErrorStatus) {
  server_.server().Get("/missing", [](const httplib::Request&, httplib::Response& res) {
    res.status = 416;
    res.set_content("range not satisfiable", "text/plain");
  });
  server_.Start();
  fs::path part = dir_ / "dump.part";
  WriteFile(part, "kept");
  // A 416 becomes a Status error carrying the status and the requested URL, and the existing file
  // keeps "kept".
  auto result = agent_.stream_to_file(Get(server_.Url("/missing")), part);
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().kind, HttpErrorKind::Status);
  EXPECT_EQ(result.error().status, 416);
  EXPECT_EQ(result.error().url, server_.Url("/missing"));
  EXPECT_EQ(ReadFile(part), "kept");
}

TEST_F(AgentTest, StreamDeliversTheHeadBeforeTheBodyInChunks) {
  // A 1 MiB body, so that the body handler is exercised over a larger transfer after the head.
  const std::string big(1 << 20, 'q');
  server_.server().Get("/big", [&](const httplib::Request&, httplib::Response& res) {
    res.set_header("X-Total", std::to_string(big.size()));
    res.set_content(big, "application/octet-stream");
  });
  server_.Start();
  std::vector<std::string> order;
  size_t received = 0;
  auto head = agent_.stream(
      Get(server_.Url("/big")),
      [&](const ResponseHead& h) {
        order.push_back("head " + h.header("X-Total").value_or("?"));
        return true;
      },
      [&](std::string_view chunk) {
        // Pushes "body" only when the last entry is not already "body". Any run of chunks after
        // the head therefore collapses into one entry, and the expected order holds for any chunk
        // count.
        if (order.back() != "body") order.push_back("body");
        received += chunk.size();
        return true;
      });
  ASSERT_TRUE(head.has_value()) << message(head.error());
  EXPECT_EQ(order, (std::vector<std::string>{"head " + std::to_string(big.size()), "body"}));
  EXPECT_EQ(received, big.size());
}

TEST_F(AgentTest, AHandlerCanEndTheTransferEarly) {
  server_.server().Get("/big", [](const httplib::Request&, httplib::Response& res) {
    res.set_content(std::string(1 << 20, 'q'), "application/octet-stream");
  });
  server_.Start();
  int chunks = 0;
  auto head = agent_.stream(
      Get(server_.Url("/big")), [](const ResponseHead&) { return true; },
      [&](std::string_view) { return ++chunks < 1; });
  ASSERT_TRUE(head.has_value());
  EXPECT_EQ(head->status, 200);
  EXPECT_EQ(chunks, 1);
}

TEST_F(AgentTest, AnExceptionFromAHandlerReachesTheCallerAndTheAgentStaysUsable) {
  server_.server().Get("/big", [](const httplib::Request&, httplib::Response& res) {
    res.set_content(std::string(1 << 20, 'q'), "application/octet-stream");
  });
  server_.Start();
  auto accept_head = [](const ResponseHead&) { return true; };
  auto accept_chunk = [](std::string_view) { return true; };
  auto throw_on_head = [](const ResponseHead&) -> bool { throw std::runtime_error("head"); };
  auto throw_on_chunk = [](std::string_view) -> bool { throw std::runtime_error("chunk"); };
  // An exception thrown in either handler propagates out of `stream`. The `send` that follows on
  // the same agent must still read the full 1 MiB.
  EXPECT_THROW(agent_.stream(Get(server_.Url("/big")), throw_on_head, accept_chunk),
               std::runtime_error);
  EXPECT_THROW(agent_.stream(Get(server_.Url("/big")), accept_head, throw_on_chunk),
               std::runtime_error);
  auto response = agent_.send(Get(server_.Url("/big")));
  ASSERT_TRUE(response.has_value());
  EXPECT_EQ(response->body.size(), size_t{1} << 20);
}

// Sends `pieces` bytes one at a time, `gap` apart, then ends; or stalls
// after the first piece when `stall` is set (until the server stops).
void ServeDrip(httplib::Response& res, int pieces, std::chrono::milliseconds gap, bool stall,
               std::atomic<bool>& stop) {
  // The provider is called repeatedly and writes one byte per call, then sleeps `gap`. `pieces` is
  // copied into the mutable lambda and counts down, and the call that finds zero ends the body.
  // With `stall`, the call that finds one piece left waits instead and returns false to abort. So
  // `pieces` 3 with a stall delivers "xx".
  res.set_chunked_content_provider(
      "application/octet-stream", [=, &stop](size_t, httplib::DataSink& sink) mutable {
        if (pieces == 0) {
          sink.done();
          return true;
        }
        if (stall && pieces == 1) {
          // The wait is bounded at 60 × 50 ms = 3 s so the server thread ends even if `stop` is
          // never set.
          for (int i = 0; i < 60 && !stop; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
          }
          return false;
        }
        sink.write("x", 1);
        --pieces;
        std::this_thread::sleep_for(gap);
        return true;
      });
}

TEST_F(AgentTest, StallTimeoutReplacesTheOverallTimeout) {
  std::atomic<bool> stop{false};
  server_.server().Get("/drip", [&](const httplib::Request&, httplib::Response& res) {
    // Six bytes 100 ms apart take about 600 ms, which is past the 250 ms overall limit below.
    ServeDrip(res, 6, std::chrono::milliseconds(100), false, stop);
  });
  server_.server().Get("/stall", [&](const httplib::Request&, httplib::Response& res) {
    ServeDrip(res, 3, std::chrono::milliseconds(0), true, stop);
  });
  server_.Start();
  AgentConfig config = TestAgentConfig();
  config.timeout = std::chrono::milliseconds(250);
  Agent agent(config);

  Request drip = Get(server_.Url("/drip"));
  EXPECT_FALSE(agent.send(drip).has_value());  // the overall limit cuts it off
  // With a 2 s stall limit the overall 250 ms no longer applies. Each 100 ms gap is under 2 s, so
  // all six bytes arrive.
  drip.stall_timeout = std::chrono::seconds(2);
  auto slow = agent.send(drip);
  ASSERT_TRUE(slow.has_value()) << message(slow.error());
  EXPECT_EQ(slow->body, "xxxxxx");

  Request stall = Get(server_.Url("/stall"));
  stall.stall_timeout = std::chrono::seconds(1);
  fs::path part = dir_ / "stalled.part";
  // The server sends "xx" and then goes silent for up to 3 s, so the 1 s stall limit fires first.
  // The bytes already written remain in the file.
  auto stalled = agent.stream_to_file(stall, part);
  // Releases the stalled server provider so the server can shut down without waiting out its 3 s.
  stop = true;
  ASSERT_FALSE(stalled.has_value());
  EXPECT_EQ(stalled.error().kind, HttpErrorKind::Transport);
  EXPECT_EQ(ReadFile(part), "xx");  // what arrived stays
}

// Against a server that accepts and never answers, a request's own time-out
// bounds an agent without one, and so does a stall time-out.
TEST_F(AgentTest, ARequestTimeOutOrStallTimeOutEndsAWaitForASilentServer) {
  // The server accepts connections and never answers, so only the client's own limits can end a
  // request.
  testing_support::SilentServer silent;
  Agent agent(TestAgentConfig());  // no overall time-out
  auto start = std::chrono::steady_clock::now();
  Request head = Get(silent.Url("/x"));
  head.method = Method::Head;
  // A 300 ms per-request timeout bounds this HEAD although the agent has no overall timeout.
  head.timeout = std::chrono::milliseconds(300);
  auto probed = agent.send(head);
  ASSERT_FALSE(probed.has_value());
  EXPECT_EQ(probed.error().kind, HttpErrorKind::Transport);

  Request get = Get(silent.Url("/x"));
  get.stall_timeout = std::chrono::seconds(1);
  // No byte ever arrives, so the 1 s stall limit ends the GET before the file is created.
  auto streamed = agent.stream_to_file(get, dir_ / "never.part");
  ASSERT_FALSE(streamed.has_value());
  EXPECT_EQ(streamed.error().kind, HttpErrorKind::Transport);
  EXPECT_FALSE(fs::exists(dir_ / "never.part"));
  // The bound is loose; it only shows neither wait hung.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(15));
}

TEST_F(AgentTest, RefusesHeaderTextThatWouldInjectLines) {
  std::atomic<int> calls{0};
  server_.server().Get("/x", [&](const httplib::Request&, httplib::Response&) { ++calls; });
  server_.Start();
  AgentConfig config = TestAgentConfig();
  // A CR LF in the user agent would start a new header line. The request is refused as Transport
  // before anything reaches the server.
  config.user_agent = "name\r\nX-Injected: 1";
  auto bad_agent = Agent(config).send(Get(server_.Url("/x")));
  ASSERT_FALSE(bad_agent.has_value());
  EXPECT_EQ(bad_agent.error().kind, HttpErrorKind::Transport);

  Request request = Get(server_.Url("/x"));
  // A bare LF inside a value and a colon inside a name are refused the same way. `calls` stays 0
  // across all three requests.
  request.headers = {{"Range", "bytes=0-\nX-Injected: 1"}};
  EXPECT_FALSE(agent_.send(request).has_value());
  request.headers = {{"Bad:Name", "v"}};
  EXPECT_FALSE(agent_.send(request).has_value());
  EXPECT_EQ(calls, 0);
}

TEST_F(AgentTest, CopiesShareTheAgentAcrossThreads) {
  std::atomic<int> calls{0};
  server_.server().Get("/n", [&](const httplib::Request&, httplib::Response& res) {
    ++calls;
    res.set_content("n", "text/plain");
  });
  server_.Start();
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    // Each thread captures its own copy of `agent_` by value. Four threads of ten requests must
    // all succeed, so the server sees 40 calls.
    threads.emplace_back([this, copy = agent_] {
      for (int i = 0; i < 10; ++i) {
        auto response = copy.send(Get(server_.Url("/n")));
        EXPECT_TRUE(response.has_value() && response->body == "n");
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(calls, 40);
}

}  // namespace
}  // namespace http
