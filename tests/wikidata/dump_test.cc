/*
 * Tests ensure_dump, which keeps a dump file in a workdir up to date against a remote URL: a HEAD
 * probe reads Last-Modified, a GET downloads into a partial file with a version record beside it,
 * and a finished partial is renamed to the dump. DumpServer is a loopback HTTP server whose
 * answers each test scripts through its public fields and GetMode, and it records every request
 * under a mutex for the tests to inspect. EnsureDumpTest joins a scratch directory, that server
 * and a DumpSource; its tests check the files left behind, the Range and If-Range headers sent and
 * the verbose stderr text. Further tests cover two processes racing on one workdir, the
 * remote_last_modified probe, human_size and the error messages.
 */
#include "wikidata/dump.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/child_process.h"
#include "support/file_time.h"
#include "support/lock_holder.h"
#include "support/loopback_server.h"
#include "support/scratch_dir.h"
#include "support/silent_server.h"
#include "wikidata/client.h"
#include "wikidata/human_size.h"

namespace wikidata {
namespace {

namespace fs = std::filesystem;
using std::chrono::hours;
using testing_support::SetAge;
using testing_support::SetModificationTime;
using testing_support::WriteFile;
using workdir::UtcInstant;

// 2024-05-01T10:00:00Z and 2024-06-01T10:00:00Z as HTTP dates.
constexpr char kOldDate[] = "Wed, 01 May 2024 10:00:00 GMT";
// These are the epoch seconds of kOldDate; a dump fetched under that Last-Modified reports
// UtcInstant{kOldSeconds, 0}.
constexpr int64_t kOldSeconds = 1714557600;
constexpr char kNewDate[] = "Sat, 01 Jun 2024 10:00:00 GMT";
constexpr int64_t kNewSeconds = 1717236000;

// The bytes are deterministic. Because % binds as tightly as *, byte i is seed + (i * 7) % 61, so
// Body(5000, 'a') starts 'a', 'a'+7, and byte 9 is 'a'+2 (63 % 61). Bodies with different seeds
// differ at every offset, so bytes of one version mixed into another show up.
std::string Body(size_t size, char seed) {
  std::string body(size, '\0');
  for (size_t i = 0; i < size; ++i) body[i] = static_cast<char>(seed + i * 7 % 61);
  return body;
}

// The current time as an HTTP date: newer than any file a test dates in the past.
std::string HttpDateNow() {
  std::time_t now = std::time(nullptr);
  std::tm parts;
  // gmtime_r gives UTC fields, so the GMT suffix holds and the text has the layout of kOldDate.
  gmtime_r(&now, &parts);
  char text[64];
  std::strftime(text, sizeof text, "%a, %d %b %Y %H:%M:%S GMT", &parts);
  return text;
}

// Compares file contents without printing kilobytes of bytes on a mismatch.
::testing::AssertionResult SameBytes(const std::string& actual, const std::string& expected) {
  if (actual == expected) return ::testing::AssertionSuccess();
  // Finds the first mismatching index. When one string is a prefix of the other, the scan stops at
  // the shorter length, so a 1100-byte prefix of a 5000-byte body reports a difference at 1100.
  size_t at = 0;
  while (at < actual.size() && at < expected.size() && actual[at] == expected[at]) ++at;
  return ::testing::AssertionFailure() << actual.size() << " bytes where " << expected.size()
                                       << " were expected, first difference at " << at;
}

std::string ReadFile(const fs::path& path) {
  // Binary mode keeps the bytes as stored.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

// One request as the server saw it.
struct Seen {
  // A header field is an empty string when the request lacked that header, and tests compare it
  // against the empty string.
  std::string method;
  std::string range;
  std::string if_range;
  std::string accept_encoding;
};

// How the scripted dump server answers a GET.
enum class GetMode {
  Honest,           // ranges honoured per If-Range, 416 past the end
  IgnoreRanges,     // always 200 with the whole body
  WrongRangeStart,  // 206 for a range that starts one byte early
  ShortTotal,       // 206 whose Content-Range announces more than is sent
  ShortBody,        // announces the whole length, sends half and closes
  Chunked,          // 200 without Content-Length
  Stall,            // sends 100 bytes, then nothing for a while
  Status,           // answers `get_status`
};

// A dump server on the loopback interface whose answers each test scripts.
class DumpServer {
 public:
  // Only a GET route is registered; httplib serves HEAD through the GET handlers as well, which is
  // why Answer branches on the method.
  DumpServer() {
    auto handler = [this](const httplib::Request& req, httplib::Response& res) {
      Answer(req, res);
    };
    server_.server().Get("/dump", handler);
    server_.Start();
  }

  std::string url() const { return server_.Url("/dump"); }

  // The default is 5000 bytes, which human_size shows as 4.9 KB (5000 / 1024 = 4.88) in the
  // expected progress lines. These public fields are read on each request, so a test can change
  // them between calls.
  std::string body = Body(5000, 'a');
  // This is sent as Last-Modified on every answer and compared with If-Range. An empty string
  // leaves the header out, and the probe then reports no date.
  std::string last_modified = kOldDate;
  // This is the status of HEAD answers only; an error status such as 500 or 503 makes the probe
  // come back without a date.
  int head_status = 200;
  GetMode mode = GetMode::Honest;
  // Used only in GetMode::Status.
  int get_status = 200;

  // Returns a copy taken under the lock, since the server thread appends while tests read.
  std::vector<Seen> seen() {
    std::lock_guard<std::mutex> lock(mu_);
    return seen_;
  }
  // Leaves out the HEAD probes, so counts and indexes refer to downloads alone.
  std::vector<Seen> gets() {
    std::vector<Seen> out;
    for (const Seen& s : seen()) {
      if (s.method == "GET") out.push_back(s);
    }
    return out;
  }

 private:
  void Answer(const httplib::Request& req, httplib::Response& res) {
    // The request is recorded before any answer is chosen, so even refused or failing requests
    // appear in seen().
    Seen s{req.method, req.get_header_value("Range"), req.get_header_value("If-Range"),
           req.get_header_value("Accept-Encoding")};
    {
      std::lock_guard<std::mutex> lock(mu_);
      seen_.push_back(s);
    }
    // The server would otherwise cut the body to the requested range itself.
    const_cast<httplib::Request&>(req).ranges.clear();
    if (!last_modified.empty()) res.set_header("Last-Modified", last_modified);
    if (req.method == "HEAD") {
      res.status = head_status;
      res.set_content(body, "application/octet-stream");
      return;
    }
    size_t start = 0;
    // The range is honoured only when If-Range is absent or equals the current Last-Modified, as
    // HTTP If-Range works. A partial recorded under kOldDate, against a server now at kNewDate,
    // gets the whole body with 200.
    bool ranged = !s.range.empty() && (s.if_range.empty() || s.if_range == last_modified);
    // Skips the six characters of "bytes=", and stoul stops at the '-', so "bytes=1000-" gives
    // 1000.
    if (ranged) start = std::stoul(s.range.substr(6));
    switch (mode) {
      case GetMode::Honest:
        if (!ranged) break;
        if (start >= body.size()) {
          res.status = 416;
          res.set_header("Content-Range", "bytes */" + std::to_string(body.size()));
          return;
        }
        // From 1000 on a 5000-byte body, this sends bytes 1000-4999/5000 as 206.
        return Partial(res, start, body.size() - 1, std::to_string(body.size()));
      case GetMode::IgnoreRanges:
        break;
      case GetMode::WrongRangeStart:
        // Answers a request from 1000 with bytes 999-4999, one byte before what was asked.
        if (ranged) return Partial(res, start - 1, body.size() - 1, std::to_string(body.size()));
        break;
      case GetMode::ShortTotal:
        // Sends only 100 bytes, start to start+99, while the total names the full size. Resuming
        // from 1000 bytes leaves the client with 1100 of 5000.
        if (ranged) return Partial(res, start, start + 99, std::to_string(body.size()));
        break;
      case GetMode::ShortBody: {
        // The provider writes the first half once. At its next call, offset has reached half, and
        // returning false drops the connection, so 2500 of the announced 5000 bytes arrive.
        size_t half = body.size() / 2;
        res.set_content_provider(body.size(), "application/octet-stream",
                                 [this, half](size_t offset, size_t, httplib::DataSink& sink) {
                                   if (offset >= half) return false;
                                   sink.write(body.data(), half);
                                   return true;
                                 });
        return;
      }
      case GetMode::Chunked:
        // No length is announced, so the client cannot know the total. The provider hands out 1000
        // bytes per call and calls done() at the end.
        res.set_chunked_content_provider("application/octet-stream",
                                         [this](size_t offset, httplib::DataSink& sink) {
                                           if (offset >= body.size()) {
                                             sink.done();
                                           } else {
                                             sink.write(body.data() + offset,
                                                        std::min<size_t>(1000, body.size() - offset));
                                           }
                                           return true;
                                         });
        return;
      case GetMode::Stall:
        // The first call writes 100 bytes; the next sleeps 2.5 s before aborting. That pause is
        // longer than the 1 s stall timeout the tests set, so the client gives up first.
        res.set_content_provider(body.size(), "application/octet-stream",
                                 [this](size_t offset, size_t, httplib::DataSink& sink) {
                                   if (offset > 0) {
                                     std::this_thread::sleep_for(std::chrono::milliseconds(2500));
                                     return false;
                                   }
                                   sink.write(body.data(), 100);
                                   return true;
                                 });
        return;
      case GetMode::Status:
        // Answers any status with a short text body; ranges are ignored.
        res.status = get_status;
        res.set_content("nope", "text/plain");
        return;
    }
    // Reached when no range applies or the mode ignores it: the whole body is sent with 200.
    res.status = 200;
    res.set_content(body, "application/octet-stream");
  }

  // Answers 206 with Content-Range bytes first-last/total and the inclusive slice first..last; for
  // example, 1000..4999 sends 4000 bytes.
  void Partial(httplib::Response& res, size_t first, size_t last, const std::string& total) {
    res.status = 206;
    res.set_header("Content-Range",
                   "bytes " + std::to_string(first) + "-" + std::to_string(last) + "/" + total);
    res.set_content(body.substr(first, last - first + 1), "application/octet-stream");
  }

  testing_support::LoopbackServer server_;
  std::mutex mu_;
  std::vector<Seen> seen_;
};

class EnsureDumpTest : public ::testing::Test {
 protected:
  EnsureDumpTest() {
    source_.url = server_.url();
    // The dump and its partial sit in the wd subdirectory, which is the workdir ensure_dump is
    // given; the partial's name is the dump name plus .part.
    dump_ = dir_.path() / "wd" / "latest-truthy.nt.bz2";
    partial_ = dir_.path() / "wd" / "latest-truthy.nt.bz2.part";
    // Taken from client::validator_path so the test looks where the client keeps the version
    // record.
    validator_ = client::validator_path(partial_);
  }

  // The defaults are a 31-day cooldown and quiet output.
  WikidataResult<EnsuredDump> Ensure(int64_t cooldown_days = 31, bool verbose = false) {
    return ensure_dump(dir_.path() / "wd", cooldown_days, verbose, source_);
  }

  // Runs Ensure with verbose output and returns what it printed.
  std::string EnsureVerbose(WikidataResult<EnsuredDump>* result, int64_t cooldown_days = 31) {
    ::testing::internal::CaptureStderr();
    *result = Ensure(cooldown_days, true);
    return ::testing::internal::GetCapturedStderr();
  }

  // A partial holding the first `length` bytes of `body`, from the version
  // dated `validator` (none: no record of its version).
  void WritePartial(const std::string& body, size_t length, const char* validator) {
    // A null validator writes no record, which leaves a partial whose version is unknown.
    WriteFile(partial_, body.substr(0, length));
    if (validator != nullptr) WriteFile(validator_, validator);
  }

  testing_support::ScratchDir dir_;
  DumpServer server_;
  DumpSource source_;
  fs::path dump_;
  fs::path partial_;
  fs::path validator_;
};

TEST_F(EnsureDumpTest, FirstDownloadAsksForIdentityBytesAndRenamesIntoPlace) {
  ::testing::internal::CaptureStderr();
  auto result = Ensure(31, false);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  ASSERT_TRUE(result.has_value()) << message(result.error());
  EXPECT_EQ(result->path, dump_);
  // The instant comes from the probed Last-Modified, kOldDate.
  EXPECT_EQ(result->instant, (UtcInstant{kOldSeconds, 0}));
  EXPECT_TRUE(SameBytes(ReadFile(dump_), server_.body));
  // Publishing removes both the partial and its version record.
  EXPECT_FALSE(fs::exists(partial_));
  EXPECT_FALSE(fs::exists(validator_));
  auto gets = server_.gets();
  ASSERT_EQ(gets.size(), 1u);
  EXPECT_EQ(gets[0].range, "");
  // An empty Accept-Encoding means no compression was asked for, so the saved bytes are the body
  // as served.
  EXPECT_EQ(gets[0].accept_encoding, "");
}

TEST_F(EnsureDumpTest, FirstDownloadReportsItsProgress) {
  source_.progress_interval = std::chrono::milliseconds(0);
  WikidataResult<EnsuredDump> result;
  std::string out = EnsureVerbose(&result);
  ASSERT_TRUE(result.has_value()) << message(result.error());
  EXPECT_TRUE(out.starts_with("  Downloading 4.9 KB ...\n")) << out;
  EXPECT_NE(out.find("\n    4.9 KB / 4.9 KB\n"), std::string::npos) << out;
  EXPECT_TRUE(out.ends_with("\n  Download complete: 4.9 KB\n")) << out;
}

TEST_F(EnsureDumpTest, ResumesAPartialOfTheSameVersion) {
  // The partial holds 1000 bytes under the validator the server still has, so the client resumes
  // with a range and If-Range.
  WritePartial(server_.body, 1000, kOldDate);
  WikidataResult<EnsuredDump> result;
  std::string out = EnsureVerbose(&result);
  ASSERT_TRUE(result.has_value()) << message(result.error());
  EXPECT_TRUE(SameBytes(ReadFile(dump_), server_.body));
  EXPECT_FALSE(fs::exists(validator_));
  auto gets = server_.gets();
  ASSERT_EQ(gets.size(), 1u);
  EXPECT_EQ(gets[0].range, "bytes=1000-");
  EXPECT_EQ(gets[0].if_range, kOldDate);
  // Resuming prints the total size, 4.9 KB, not the remaining 4000 bytes (3.9 KB).
  EXPECT_EQ(out, "  Resuming 4.9 KB ...\n  Download complete: 4.9 KB\n");
}

TEST_F(EnsureDumpTest, APartialOfAnOlderVersionIsNotExtended) {
  std::string old_body = Body(5000, 'x');
  server_.body = Body(6000, 'n');
  server_.last_modified = kNewDate;
  WritePartial(old_body, 1000, kOldDate);
  WikidataResult<EnsuredDump> result;
  std::string out = EnsureVerbose(&result);
  ASSERT_TRUE(result.has_value()) << message(result.error());
  EXPECT_TRUE(SameBytes(ReadFile(dump_), server_.body));
  EXPECT_EQ(result->instant, (UtcInstant{kNewSeconds, 0}));
  // The client still sends its stale validator. The server sees it differ and answers 200 with the
  // whole new body, and its 6000 bytes print as 5.9 KB under "Downloading".
  EXPECT_EQ(server_.gets().at(0).if_range, kOldDate);
  EXPECT_EQ(out, "  Downloading 5.9 KB ...\n  Download complete: 5.9 KB\n");
}

TEST_F(EnsureDumpTest, APartialOfUnknownVersionStartsAfresh) {
  WritePartial(Body(5000, 'x'), 1000, nullptr);
  auto result = Ensure();
  ASSERT_TRUE(result.has_value()) << message(result.error());
  EXPECT_TRUE(SameBytes(ReadFile(dump_), server_.body));
  // Without a record, the client sends no range at all.
  EXPECT_EQ(server_.gets().at(0).range, "");
}

TEST_F(EnsureDumpTest, AServerThatIgnoresTheRangeRestartsTheFile) {
  server_.mode = GetMode::IgnoreRanges;
  WritePartial(server_.body, 1000, kOldDate);
  auto result = Ensure();
  ASSERT_TRUE(result.has_value()) << message(result.error());
  EXPECT_TRUE(SameBytes(ReadFile(dump_), server_.body));
  // The 200 answer replaces the partial within the same request, with no second GET.
  EXPECT_EQ(server_.gets().size(), 1u);
}

TEST_F(EnsureDumpTest, ARangeThatStartsElsewhereRestartsFromZero) {
  server_.mode = GetMode::WrongRangeStart;
  WritePartial(server_.body, 1000, kOldDate);
  auto result = Ensure();
  ASSERT_TRUE(result.has_value()) << message(result.error());
  EXPECT_TRUE(SameBytes(ReadFile(dump_), server_.body));
  auto gets = server_.gets();
  // The mismatched 206 is dropped, and a second GET without a range fetches from zero.
  ASSERT_EQ(gets.size(), 2u);
  EXPECT_EQ(gets[0].range, "bytes=1000-");
  EXPECT_EQ(gets[1].range, "");
}

TEST_F(EnsureDumpTest, ATransferShortOfTheAnnouncedTotalFailsAndKeepsThePartial) {
  server_.mode = GetMode::ShortTotal;
  WritePartial(server_.body, 1000, kOldDate);
  auto result = Ensure();
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().kind, WikidataErrorKind::Http);
  // The 1000 kept bytes plus the 100 bytes sent make 1100 of the announced 5000.
  EXPECT_NE(message(result.error()).find("ended after 1100 of 5000 bytes"), std::string::npos)
      << message(result.error());
  EXPECT_FALSE(fs::exists(dump_));
  EXPECT_TRUE(SameBytes(ReadFile(partial_), server_.body.substr(0, 1100)));

  server_.mode = GetMode::Honest;
  result = Ensure();
  ASSERT_TRUE(result.has_value()) << message(result.error());
  EXPECT_TRUE(SameBytes(ReadFile(dump_), server_.body));
  // The second call picks up at 1100, where the failed transfer stopped.
  EXPECT_EQ(server_.gets().back().range, "bytes=1100-");
}

TEST_F(EnsureDumpTest, ABodyCutShortFailsAndKeepsWhatArrived) {
  server_.mode = GetMode::ShortBody;
  auto result = Ensure();
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().kind, WikidataErrorKind::Http);
  EXPECT_FALSE(fs::exists(dump_));
  // Half of 5000 bytes is kept, and the version record holds the served date even though the
  // transfer failed.
  EXPECT_TRUE(SameBytes(ReadFile(partial_), server_.body.substr(0, 2500)));
  EXPECT_EQ(ReadFile(validator_), kOldDate);
}

TEST_F(EnsureDumpTest, ARefusedRangeCompletesAWholePartial) {
  // The partial already holds every byte, so bytes=5000- gets 416 with total 5000, and the partial
  // is taken as complete.
  WritePartial(server_.body, server_.body.size(), kOldDate);
  auto result = Ensure();
  ASSERT_TRUE(result.has_value()) << message(result.error());
  EXPECT_TRUE(SameBytes(ReadFile(dump_), server_.body));
  EXPECT_EQ(server_.gets().size(), 1u);
  EXPECT_FALSE(fs::exists(partial_));
}

TEST_F(EnsureDumpTest, ARefusedRangeOverALongerPartialStartsAfresh) {
  // The 5005-byte partial is longer than the 416 total of 5000, so it is dropped and a second GET
  // starts from zero.
  WritePartial(server_.body + "extra", server_.body.size() + 5, kOldDate);
  auto result = Ensure();
  ASSERT_TRUE(result.has_value()) << message(result.error());
  EXPECT_TRUE(SameBytes(ReadFile(dump_), server_.body));
  auto gets = server_.gets();
  ASSERT_EQ(gets.size(), 2u);
  EXPECT_EQ(gets[1].range, "");
}

TEST_F(EnsureDumpTest, ErrorStatusesAreBadResponsesAndLeaveThePartialAlone) {
  server_.mode = GetMode::Status;
  WritePartial(server_.body, 1000, kOldDate);
  for (int status : {404, 500, 503}) {
    server_.get_status = status;
    auto result = Ensure();
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().kind, WikidataErrorKind::BadResponse);
    EXPECT_EQ(message(result.error()),
              "bad response: " + std::to_string(status) + " for " + server_.url());
    // An error status leaves the kept 1000 bytes in place for a later resume.
    EXPECT_TRUE(SameBytes(ReadFile(partial_), server_.body.substr(0, 1000)));
    EXPECT_FALSE(fs::exists(dump_));
  }
}

TEST_F(EnsureDumpTest, ABodyWithoutLengthIsTakenAsItComes) {
  server_.mode = GetMode::Chunked;
  source_.progress_interval = std::chrono::milliseconds(0);
  WikidataResult<EnsuredDump> result;
  std::string out = EnsureVerbose(&result);
  ASSERT_TRUE(result.has_value()) << message(result.error());
  EXPECT_TRUE(SameBytes(ReadFile(dump_), server_.body));
  // An unknown total prints as ?, and each progress line ends in / ?.
  EXPECT_TRUE(out.starts_with("  Downloading ? ...\n    ")) << out;
  EXPECT_NE(out.find(" / ?\n"), std::string::npos) << out;
  // The completion line counts the bytes received: 5000, shown as 4.9 KB.
  EXPECT_TRUE(out.ends_with("  Download complete: 4.9 KB\n")) << out;
}

TEST_F(EnsureDumpTest, AStalledTransferEndsAndIsResumedLater) {
  server_.mode = GetMode::Stall;
  // One second is shorter than the server's 2.5 s pause after the first 100 bytes.
  source_.stall_timeout = std::chrono::seconds(1);
  auto result = Ensure();
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().kind, WikidataErrorKind::Http);
  EXPECT_TRUE(SameBytes(ReadFile(partial_), server_.body.substr(0, 100)));

  server_.mode = GetMode::Honest;
  result = Ensure();
  ASSERT_TRUE(result.has_value()) << message(result.error());
  EXPECT_TRUE(SameBytes(ReadFile(dump_), server_.body));
  EXPECT_EQ(server_.gets().back().range, "bytes=100-");
}

TEST_F(EnsureDumpTest, KeepsThePresentDumpWhenTheRemoteIsUnreachable) {
  // The probe fails with 500. With a local dump present, that counts as unreachable, and no GET is
  // made.
  server_.head_status = 500;
  WriteFile(dump_, "local");
  SetAge(dump_, hours(36));
  WikidataResult<EnsuredDump> result;
  std::string out = EnsureVerbose(&result);
  ASSERT_TRUE(result.has_value()) << message(result.error());
  // No remote date is known, so no instant is reported; the 36 hours print as age 1.5d.
  EXPECT_EQ(result->instant, std::nullopt);
  EXPECT_EQ(out,
            "  Local dump present, age 1.5d\n"
            "  Remote unreachable \u2014 using local copy.\n");
  EXPECT_TRUE(server_.gets().empty());
}

TEST_F(EnsureDumpTest, KeepsADumpAsNewAsTheRemote) {
  WriteFile(dump_, "local");
  // A local modification time equal to or later than the remote date counts as current, and the
  // instant reported is the remote's.
  for (int64_t seconds : {kOldSeconds, kOldSeconds + 3600}) {
    SetModificationTime(dump_, seconds);
    WikidataResult<EnsuredDump> result;
    std::string out = EnsureVerbose(&result);
    ASSERT_TRUE(result.has_value()) << message(result.error());
    EXPECT_EQ(result->instant, (UtcInstant{kOldSeconds, 0}));
    EXPECT_TRUE(out.ends_with("\n  Local dump matches latest remote.\n")) << out;
  }
  // One nanosecond before the remote date is older, yet a 100000-day cooldown keeps the dump; no
  // GET is made anywhere in the test.
  SetModificationTime(dump_, kOldSeconds - 1, 999'999'999);
  EXPECT_TRUE(Ensure(100'000).has_value());
  EXPECT_TRUE(server_.gets().empty());
}

TEST_F(EnsureDumpTest, KeepsAnOlderDumpWithinTheCooldown) {
  // A Last-Modified of now is newer than any dated local file.
  server_.last_modified = HttpDateNow();
  WriteFile(dump_, "local");
  // 240 hours print as age 10.0d, inside the 31-day cooldown.
  SetAge(dump_, hours(240) + std::chrono::milliseconds(300));
  auto modified = workdir::modification_time(dump_);
  WikidataResult<EnsuredDump> result;
  std::string out = EnsureVerbose(&result);
  ASSERT_TRUE(result.has_value()) << message(result.error());
  // With the local copy kept, the instant reported is the local file's own time.
  EXPECT_EQ(result->instant, modified);
  EXPECT_EQ(out,
            "  Local dump present, age 10.0d\n"
            "  Newer dump available, but local is within cooldown (10.0d < 31d).\n");
  EXPECT_TRUE(server_.gets().empty());
}

TEST_F(EnsureDumpTest, RefreshesOnceTheCooldownHasPassedKeepingTheOldDumpMeanwhile) {
  server_.last_modified = HttpDateNow();
  WriteFile(dump_, "local");
  // 48 hours against a 2-day cooldown is old enough to refresh.
  SetAge(dump_, hours(48) + std::chrono::milliseconds(300));

  server_.mode = GetMode::Status;
  server_.get_status = 503;
  // The refresh GET fails with 503, and the old dump is still in place.
  auto failed = Ensure(2);
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(ReadFile(dump_), "local");

  server_.mode = GetMode::Honest;
  WikidataResult<EnsuredDump> result;
  std::string out = EnsureVerbose(&result, 2);
  ASSERT_TRUE(result.has_value()) << message(result.error());
  // After the refresh, the instant is the remote Last-Modified.
  EXPECT_EQ(result->instant, workdir::parse_http_date(server_.last_modified));
  EXPECT_TRUE(SameBytes(ReadFile(dump_), server_.body));
  EXPECT_TRUE(out.starts_with("  Local dump present, age 2.0d\n"
                              "  Newer dump available + cooldown elapsed. Refreshing.\n"
                              "  Downloading "))
      << out;
}

TEST_F(EnsureDumpTest, ARefreshResumesItsOwnPartial) {
  server_.last_modified = HttpDateNow();
  WriteFile(dump_, "local");
  SetAge(dump_, hours(72));
  // The partial's record equals the current remote date, so the refresh resumes the partial.
  WritePartial(server_.body, 1000, server_.last_modified.c_str());
  auto result = Ensure(2);
  ASSERT_TRUE(result.has_value()) << message(result.error());
  EXPECT_TRUE(SameBytes(ReadFile(dump_), server_.body));
  EXPECT_EQ(server_.gets().at(0).range, "bytes=1000-");
}

TEST_F(EnsureDumpTest, DiscardsAPartialAsOldAsTheCooldown) {
  WritePartial(server_.body, 1000, kOldDate);
  // A partial 48 hours old against a 2-day cooldown is thrown away and fetched from zero, even
  // with a matching record.
  SetAge(partial_, hours(48) + std::chrono::milliseconds(300));
  WikidataResult<EnsuredDump> result;
  std::string out = EnsureVerbose(&result, 2);
  ASSERT_TRUE(result.has_value()) << message(result.error());
  EXPECT_TRUE(out.starts_with("  Stale partial download \u2014 discarding.\n  Downloading "))
      << out;
  EXPECT_EQ(server_.gets().at(0).range, "");
  EXPECT_TRUE(SameBytes(ReadFile(dump_), server_.body));
}

TEST_F(EnsureDumpTest, DownloadsWithoutADumpEvenWhenTheProbeFails) {
  // With no local dump, a failed probe does not stop the download; the instant stays unknown.
  server_.head_status = 404;
  auto result = Ensure();
  ASSERT_TRUE(result.has_value()) << message(result.error());
  EXPECT_EQ(result->instant, std::nullopt);
  EXPECT_TRUE(SameBytes(ReadFile(dump_), server_.body));
}

TEST_F(EnsureDumpTest, AnUnusableLastModifiedCountsAsUnreachable) {
  // A numeric zone offset in place of GMT is not accepted as a date, so the local dump is kept as
  // if the remote were unreachable.
  server_.last_modified = "Wed, 01 May 2024 10:00:00 +0000";
  WriteFile(dump_, "local");
  auto result = Ensure();
  ASSERT_TRUE(result.has_value()) << message(result.error());
  EXPECT_EQ(result->instant, std::nullopt);
  EXPECT_EQ(remote_last_modified(server_.url()), std::nullopt);
}

// Links planted at the partial's name or its version record are never
// written through; a partial that is a link is not resumed but replaced.
TEST_F(EnsureDumpTest, LinksAtThePartialAndItsVersionRecordAreReplacedNotFollowed) {
  // Planted links point at these files outside the workdir, and their contents must stay
  // unchanged.
  fs::path outside = dir_.path() / "outside";
  fs::path outside_record = dir_.path() / "outside-record";
  WriteFile(outside, server_.body.substr(0, 1000));
  WriteFile(outside_record, kOldDate);
  struct Planted {
    bool partial;
    bool validator;
  };
  for (Planted planted : {Planted{true, false}, Planted{false, true}, Planted{true, true}}) {
    // The dump is removed so that each pass downloads again.
    fs::remove(dump_);
    if (planted.partial) {
      fs::create_directories(partial_.parent_path());
      // The partial's name becomes a link to a file holding the correct first 1000 bytes.
      fs::create_symlink(outside, partial_);
    } else {
      WriteFile(partial_, server_.body.substr(0, 1000));
    }
    if (planted.validator) fs::create_symlink(outside_record, validator_);
    auto result = Ensure();
    ASSERT_TRUE(result.has_value()) << message(result.error());
    EXPECT_FALSE(fs::is_symlink(dump_));
    EXPECT_TRUE(SameBytes(ReadFile(dump_), server_.body));
    EXPECT_EQ(ReadFile(outside), server_.body.substr(0, 1000));
    EXPECT_EQ(ReadFile(outside_record), kOldDate);
    // symlink_status looks at the link itself, so a leftover link would count as present.
    EXPECT_FALSE(fs::exists(fs::symlink_status(partial_)));
    EXPECT_FALSE(fs::exists(fs::symlink_status(validator_)));
  }
  // A linked partial was fetched whole; a linked record was not trusted.
  std::vector<std::string> ranges;
  for (const Seen& get : server_.gets()) ranges.push_back(get.range);
  EXPECT_EQ(ranges, (std::vector<std::string>{"", "", ""}));
}

TEST_F(EnsureDumpTest, AFifoAtThePartialNameIsReplaced) {
  fs::create_directories(partial_.parent_path());
  // A FIFO sits at the partial's name; the client replaces it and downloads the whole body in
  // place of resuming.
  ASSERT_EQ(::mkfifo(partial_.c_str(), 0644), 0);
  auto result = Ensure();
  ASSERT_TRUE(result.has_value()) << message(result.error());
  EXPECT_TRUE(SameBytes(ReadFile(dump_), server_.body));
  EXPECT_EQ(server_.gets().at(0).range, "");
}

TEST_F(EnsureDumpTest, AWorkdirThatCannotBeCreatedIsAnIoError) {
  WriteFile(dir_.path() / "file", "x");
  // The workdir's parent is a regular file, so the directory cannot be created.
  auto result = ensure_dump(dir_.path() / "file" / "wd", 31, false, source_);
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().kind, WikidataErrorKind::Io);
  EXPECT_TRUE(message(result.error()).starts_with("io error: ")) << message(result.error());
}

// A call while another holds the workdir's dump lock fails at once: no
// request, and the partial and its version record stay as they were.
TEST_F(EnsureDumpTest, ACallWhileAnotherHoldsTheWorkdirFailsAtOnceAndTouchesNothing) {
  WritePartial(server_.body, 1000, kOldDate);
  // Another process holds the workdir's .dump.lock.
  testing_support::LockHolder other(dir_.path() / "wd" / ".dump.lock");
  ASSERT_TRUE(other.holds());
  auto refused = Ensure();
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().kind, WikidataErrorKind::Busy);
  EXPECT_EQ(message(refused.error()),
            "workdir busy: another dump download holds " + (dir_.path() / "wd").string());
  // Not even the HEAD probe was sent.
  EXPECT_TRUE(server_.seen().empty());
  EXPECT_EQ(ReadFile(partial_), server_.body.substr(0, 1000));
  EXPECT_EQ(ReadFile(validator_), kOldDate);
  EXPECT_FALSE(fs::exists(dump_));

  other.kill();  // the holder dies: its lock with it
  auto resumed = Ensure();
  ASSERT_TRUE(resumed.has_value()) << message(resumed.error());
  EXPECT_TRUE(SameBytes(ReadFile(dump_), server_.body));
  // Once the lock is free, the same partial is resumed.
  EXPECT_EQ(server_.gets().at(0).range, "bytes=1000-");
}

// A dump of 4,000,000 bytes sent in pieces of 64 KiB about 30 ms apart (some
// two seconds in all), ranges honoured per If-Range as the dump server does.
// Runs in a process of its own, beside the calls' processes.
void ServeSlowDump(httplib::Server& server, const std::string& body) {
  // Uses the same If-Range rule as DumpServer. The 4,000,000 bytes go out in 62 pieces: 61 of
  // 65536 bytes and one of 2304.
  server.Get("/dump", [&body](const httplib::Request& req, httplib::Response& res) {
    const_cast<httplib::Request&>(req).ranges.clear();
    res.set_header("Last-Modified", kOldDate);
    if (req.method == "HEAD") {
      res.set_content(body, "application/octet-stream");
      return;
    }
    std::string range = req.get_header_value("Range");
    std::string if_range = req.get_header_value("If-Range");
    size_t start = 0;
    if (!range.empty() && (if_range.empty() || if_range == kOldDate)) {
      start = std::stoul(range.substr(6));
    }
    // A start of 0 answers 200 with no Content-Range.
    if (start > 0) {
      res.status = 206;
      res.set_header("Content-Range", "bytes " + std::to_string(start) + "-" +
                                          std::to_string(body.size() - 1) + "/" +
                                          std::to_string(body.size()));
    }
    size_t length = body.size() - start;
    res.set_content_provider(
        length, "application/octet-stream",
        [&body, start, length](size_t offset, size_t, httplib::DataSink& sink) {
          std::this_thread::sleep_for(std::chrono::milliseconds(30));
          // offset counts from the range start, so each piece begins at start + offset; the last
          // piece is the shorter remainder.
          sink.write(body.data() + start + offset, std::min<size_t>(65536, length - offset));
          return true;
        });
  });
}

// Two ensure_dump calls on one workdir in two processes, the second started
// while the first downloads: one publishes the served dump, the other fails
// at once as busy. Never a dump of other bytes, never a partial written by two.
TEST(TwoDumpDownloads, OneDownloadsTheOtherIsBusyAndTheDumpIsTheServedBytes) {
  const std::string body = Body(4'000'000, 'd');
  testing_support::ServerProcess server([&body](httplib::Server& s) { ServeSlowDump(s, body); });
  // A second call started during the first download and one started at the same moment must both
  // end with one success and one busy refusal.
  const std::pair<const char*, std::chrono::milliseconds> cases[] = {
      {"started 0.5 s apart", std::chrono::milliseconds(500)},
      {"started together", std::chrono::milliseconds(0)},
  };
  for (const auto& [name, second_after] : cases) {
    SCOPED_TRACE(name);
    testing_support::ScratchDir dir;
    fs::path workdir = dir.path() / "wd";
    DumpSource source;
    source.url = server.Url("/dump");
    auto call = [&] {
      auto ensured = ensure_dump(workdir, 31, false, source);
      return ensured ? std::string("ok") : message(ensured.error());
    };
    testing_support::ChildProcess first(call);
    std::this_thread::sleep_for(second_after);
    testing_support::ChildProcess second(call);
    std::vector<std::string> results = {first.Result(), second.Result()};
    // The results are sorted because either process may win; "ok" sorts before "workdir busy ...".
    std::sort(results.begin(), results.end());
    EXPECT_EQ(results, (std::vector<std::string>{
                           "ok", "workdir busy: another dump download holds " + workdir.string()}));
    fs::path dump = workdir / "latest-truthy.nt.bz2";
    // The bytes are compared only when the dump exists, so a missing dump fails on the next line
    // alone.
    if (fs::exists(dump)) EXPECT_TRUE(SameBytes(ReadFile(dump), body));
    EXPECT_TRUE(fs::exists(dump));
    EXPECT_FALSE(fs::exists(workdir / "latest-truthy.nt.bz2.part"));
  }
}

TEST(RemoteLastModified, ReadsTheHeaderOfOneHeadRequest) {
  DumpServer server;
  // One HEAD request is parsed to kOldSeconds.
  EXPECT_EQ(remote_last_modified(server.url()), (UtcInstant{kOldSeconds, 0}));
  ASSERT_EQ(server.seen().size(), 1u);
  EXPECT_EQ(server.seen()[0].method, "HEAD");
  // No Last-Modified header and an error status both give no date.
  server.last_modified.clear();
  EXPECT_EQ(remote_last_modified(server.url()), std::nullopt);
  server.head_status = 503;
  EXPECT_EQ(remote_last_modified(server.url()), std::nullopt);
}

TEST(RemoteLastModified, IsNoneWhenNothingListens) {
  std::string url;
  {
    DumpServer server;
    // The server ends with the block, leaving its port with no listener.
    url = server.url();
  }
  EXPECT_EQ(remote_last_modified(url), std::nullopt);
}

// A server that accepts the connection and never answers holds neither the
// probe nor the download for longer than their time-outs.
TEST(RemoteLastModified, IsNoneOnceTheProbeTimesOut) {
  testing_support::SilentServer silent;
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(remote_last_modified(silent.Url("/dump"), std::chrono::milliseconds(300)),
            std::nullopt);
  // This bound is generous; the 300 ms time-out must end the call well before it.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
}

TEST_F(EnsureDumpTest, ASilentServerIsUnreachableAndADownloadFromItFails) {
  testing_support::SilentServer silent;
  source_.url = silent.Url("/dump");
  // Short time-outs keep the test quick. The probe times out, and the local dump is kept.
  source_.probe_timeout = std::chrono::milliseconds(300);
  source_.stall_timeout = std::chrono::seconds(1);
  WriteFile(dump_, "local");
  auto start = std::chrono::steady_clock::now();
  auto kept = Ensure();
  ASSERT_TRUE(kept.has_value()) << message(kept.error());
  EXPECT_EQ(kept->instant, std::nullopt);
  EXPECT_EQ(ReadFile(dump_), "local");

  fs::remove(dump_);
  auto fetched = Ensure();
  // Without a local dump, the download is attempted and ends with an Http error once the stall
  // time-out passes.
  ASSERT_FALSE(fetched.has_value());
  EXPECT_EQ(fetched.error().kind, WikidataErrorKind::Http);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
}

// Sizes below 1 MiB print in KB with one decimal, so 1048575 gives 1024.0 KB. GB and TB get two
// decimals, and 1610612736 is 1.5 GiB.
TEST(HumanSize, UsesPowersOf1024) {
  EXPECT_EQ(human_size(std::nullopt), "?");
  EXPECT_EQ(human_size(0), "0.0 KB");
  EXPECT_EQ(human_size(500), "0.5 KB");
  EXPECT_EQ(human_size(1048575), "1024.0 KB");
  EXPECT_EQ(human_size(1048576), "1.0 MB");
  EXPECT_EQ(human_size(1610612736), "1.50 GB");
  EXPECT_EQ(human_size(uint64_t{1} << 40), "1.00 TB");
}

// Each error kind puts its own prefix before the detail it carries.
TEST(WikidataErrorMessage, SpellsEachVariant) {
  EXPECT_EQ(message(WikidataError::Io("open x: No such file")), "io error: open x: No such file");
  EXPECT_EQ(message(WikidataError::Http("timed out")), "http error: timed out");
  EXPECT_EQ(message(WikidataError::BadResponse(404, "http://h/x")),
            "bad response: 404 for http://h/x");
  EXPECT_EQ(message(WikidataError::Malformed("x")), "malformed: x");
  EXPECT_EQ(message(WikidataError::Busy("/data/work")),
            "workdir busy: another dump download holds /data/work");
}

}  // namespace
}  // namespace wikidata
