/*
 * Exercises the raw-tier fetchers, which download quarterly master indexes, the bulk submissions
 * archive and the company ticker list under workdir/raw, against a loopback HTTP server whose
 * handlers log each request path in order. The fixture builds one SecClient aimed at that server;
 * each test chooses which quarters answer, what status the archive gets, or plants files with
 * chosen ages and links, then checks the returned counts, the request log and the files on disk. A
 * separate test runs passes in a child process against a server process to check the workdir lock
 * and the sweep of a killed pass's temporaries, and the last test pins the lower bound of
 * window_first_year.
 */
#include "sec/raw_tier.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/file_time.h"
#include "support/loopback_server.h"
#include "support/scratch_dir.h"

namespace sec {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::MatchesRegex;
using testing_support::ReadFile;
using testing_support::SetAge;
using testing_support::SetModificationTime;
using testing_support::TempFilesIn;
using testing_support::WriteFile;

// Seconds since the epoch of a UTC calendar day.
int64_t UtcDay(int year, unsigned month, unsigned day) {
  using namespace std::chrono;
  // sys_days gives midnight UTC of that date and dividing by seconds(1) yields whole seconds, e.g.
  // UtcDay(1970, 1, 2) is 86400.
  return sys_days(std::chrono::year(year) / month / day).time_since_epoch() / seconds(1);
}

constexpr int64_t kHour = 3600;

// A loopback SEC: master indexes of the quarters listed in `served` (others
// 404, those in `failing` 403), the bulk archive and the ticker list. Every
// request path is recorded in order.
class RawTierTest : public ::testing::Test {
 protected:
  // Handlers run on the server's threads, so each records its request under mu_ before answering.
  void SetUp() override {
    server_.server().Get(R"(/Archives/edgar/full-index/(\d+)/QTR(\d)/master\.idx)",
                         [this](const httplib::Request& req, httplib::Response& res) {
                           // The two regex captures turn /full-index/2023/QTR1/master.idx into the
                           // key "2023Q1" used by served_, failing_ and the request log.
                           std::string quarter = req.matches[1].str() + "Q" + req.matches[2].str();
                           std::lock_guard<std::mutex> lock(mu_);
                           requests_.push_back(quarter);
                           // failing_ takes precedence over served_, and a quarter in neither
                           // answers 404.
                           if (failing_.contains(quarter)) {
                             res.status = 403;
                           } else if (served_.contains(quarter)) {
                             res.set_content("index " + quarter, "text/plain");
                           } else {
                             res.status = 404;
                           }
                         });
    server_.server().Get("/Archives/edgar/daily-index/bulkdata/submissions.zip",
                         [this](const httplib::Request&, httplib::Response& res) {
                           std::lock_guard<std::mutex> lock(mu_);
                           requests_.push_back("zip");
                           res.status = archive_status_;
                           // Only status 200 gets a body; any other status a test sets answers
                           // empty.
                           if (archive_status_ == 200) {
                             res.set_content("new zip", "application/zip");
                           }
                         });
    server_.server().Get("/files/company_tickers.json",
                         [this](const httplib::Request&, httplib::Response& res) {
                           std::lock_guard<std::mutex> lock(mu_);
                           requests_.push_back("tickers");
                           res.set_content("{\"0\":{}}", "application/json");
                         });
    server_.Start();
    SecRoots roots{server_.Url("/"), server_.Url("/data/")};
    auto client = SecClient::create("raw tier test test@example.com", 1000, 0, roots, 1);
    ASSERT_TRUE(client.has_value());
    client_.emplace(*client);
  }

  void Serve(std::initializer_list<const char*> quarters) {
    served_.insert(quarters.begin(), quarters.end());
  }

  // Returns the log and empties it, so each check sees only the requests made since the previous
  // call.
  std::vector<std::string> TakeRequests() {
    std::lock_guard<std::mutex> lock(mu_);
    return std::exchange(requests_, {});
  }

  // Where the fetcher stores a quarter's index, e.g. raw/index/master.2023_QTR1.idx.
  fs::path Index(uint16_t year, uint8_t quarter) {
    return dir_.path() / "raw" / "index" /
           ("master." + std::to_string(year) + "_QTR" + std::to_string(quarter) + ".idx");
  }
  fs::path Archive() { return dir_.path() / "raw" / "submissions" / "submissions.zip"; }
  fs::path Tickers() { return dir_.path() / "raw" / "company_tickers.json"; }

  // Wraps fetch_master_indexes; on error it fails the test and returns default counts so the
  // caller's checks still run.
  MasterIdxCounts Masters(uint16_t first, uint16_t last, uint16_t year, uint8_t quarter) {
    auto counts = fetch_master_indexes(*client_, dir_.path(), first, last, year, quarter);
    EXPECT_TRUE(counts.has_value()) << message(counts.error());
    return counts.value_or(MasterIdxCounts{});
  }

  testing_support::LoopbackServer server_;
  testing_support::ScratchDir dir_;
  std::optional<SecClient> client_;
  std::mutex mu_;
  std::vector<std::string> requests_;
  std::set<std::string> served_;
  std::set<std::string> failing_;
  // Status the archive handler answers with, 200 unless a test changes it.
  int archive_status_ = 200;
};

TEST_F(RawTierTest, QuartersInOrderCurrentRefetchedMissingCountedCached) {
  Serve({"2023Q1", "2023Q2", "2023Q3", "2023Q4", "2024Q1", "2024Q2"});
  // The window 2023 to 2024 with 2024Q2 current asks for all eight quarters in order.
  MasterIdxCounts first = Masters(2023, 2024, 2024, 2);
  EXPECT_EQ(first.downloaded, 6u);
  // The two quarters after the current one answer 404 and count as cached rather than as failures:
  // 6 downloads plus 2 make the 8 quarters.
  EXPECT_EQ(first.cached, 2u);
  EXPECT_THAT(TakeRequests(), ElementsAre("2023Q1", "2023Q2", "2023Q3", "2023Q4", "2024Q1",
                                          "2024Q2", "2024Q3", "2024Q4"));
  EXPECT_EQ(ReadFile(Index(2023, 1)), "index 2023Q1");
  // A 404 writes no file.
  EXPECT_FALSE(fs::exists(Index(2024, 3)));

  // A second call asks again only for the current quarter and those never found.
  MasterIdxCounts second = Masters(2023, 2024, 2024, 2);
  EXPECT_EQ(second.downloaded, 1u);
  // 7 is the five earlier quarters read from disk plus the two that still answer 404; only the
  // current quarter is downloaded again.
  EXPECT_EQ(second.cached, 7u);
  EXPECT_THAT(TakeRequests(), ElementsAre("2024Q2", "2024Q3", "2024Q4"));
}

TEST_F(RawTierTest, WindowStartsAtThirdQuarterOf1993AndEmptyWindowAsksNothing) {
  Serve({"1993Q3", "1993Q4", "1994Q1"});
  // Quarters before 1993Q3 are never asked for: 1993Q3 to 1994Q4 is six quarters, three served and
  // three cached as 404.
  MasterIdxCounts counts = Masters(1993, 1994, 2024, 2);
  EXPECT_EQ(counts.downloaded, 3u);
  EXPECT_EQ(counts.cached, 3u);
  EXPECT_THAT(TakeRequests(), ElementsAre("1993Q3", "1993Q4", "1994Q1", "1994Q2", "1994Q3",
                                          "1994Q4"));

  // A first year after the last year is an empty window: zero counts and no request.
  MasterIdxCounts none = Masters(2025, 2024, 2024, 2);
  EXPECT_EQ(none.downloaded, 0u);
  EXPECT_EQ(none.cached, 0u);
  EXPECT_THAT(TakeRequests(), IsEmpty());
}

// An index written before its quarter was complete is fetched once more.
TEST_F(RawTierTest, IndexWrittenBeforeItsQuarterWasCompleteIsFetchedOnceMore) {
  Serve({"2023Q1", "2023Q2", "2023Q3", "2023Q4"});
  struct Stale {
    uint8_t quarter;
    int64_t written;
  } files[] = {
      {1, UtcDay(2023, 3, 15)},             // mid-quarter
      {2, UtcDay(2023, 7, 1) + 20 * kHour},  // the evening the quarter ended
      {3, UtcDay(2023, 10, 5)},            // days after the end: final
  };
  for (const Stale& file : files) {
    WriteFile(Index(2023, file.quarter), "partial");
    SetModificationTime(Index(2023, file.quarter), file.written);
  }
  // Q1 and Q2 were written too early and are fetched again, Q3 is kept, Q4 has no file yet: 3
  // downloads and 1 cached.
  MasterIdxCounts counts = Masters(2023, 2023, 2024, 2);
  EXPECT_EQ(counts.downloaded, 3u);
  EXPECT_EQ(counts.cached, 1u);
  EXPECT_THAT(TakeRequests(), ElementsAre("2023Q1", "2023Q2", "2023Q4"));
  EXPECT_EQ(ReadFile(Index(2023, 1)), "index 2023Q1");
  EXPECT_EQ(ReadFile(Index(2023, 3)), "partial");

  // Now every file is final.
  MasterIdxCounts again = Masters(2023, 2023, 2024, 2);
  EXPECT_EQ(again.cached, 4u);
  EXPECT_THAT(TakeRequests(), IsEmpty());
}

TEST_F(RawTierTest, AnErrorOtherThan404EndsThePassAndKeepsWhatWasWritten) {
  Serve({"2023Q1", "2023Q2", "2023Q4"});
  failing_.insert("2023Q3");
  // Called directly, not through Masters, since an error is expected here.
  auto counts = fetch_master_indexes(*client_, dir_.path(), 2023, 2023, 2024, 2);
  ASSERT_FALSE(counts.has_value());
  EXPECT_EQ(counts.error().kind, SecErrorKind::BadResponse);
  EXPECT_EQ(counts.error().status, 403);
  // The 403 on 2023Q3 ends the pass before 2023Q4 is asked for, yet the quarters written before it
  // stay on disk.
  EXPECT_THAT(TakeRequests(), ElementsAre("2023Q1", "2023Q2", "2023Q3"));
  EXPECT_TRUE(fs::exists(Index(2023, 2)));
}

TEST_F(RawTierTest, ArchiveStaleness) {
  using std::chrono::hours;
  struct Case {
    const char* what;
    std::chrono::nanoseconds age;
    uint64_t staleness_hours;
    bool force;
    bool downloads;
  } cases[] = {
      {"fresh", hours(23), 24, false, false},
      {"stale", hours(25), 24, false, true},
      {"limit zero", hours(0), 0, false, true},
      {"in the future", -hours(1), 24, false, true},
      {"forced", hours(1), 24, true, true},
      {"huge limit", hours(24 * 365), UINT64_MAX, false, false},
  };
  for (const Case& c : cases) {
    // Each case rewrites the archive and sets its age afresh, so the cases do not depend on one
    // another.
    WriteFile(Archive(), "old zip");
    SetAge(Archive(), c.age);
    auto downloaded = fetch_submissions_bulk(*client_, dir_.path(), c.staleness_hours, c.force);
    ASSERT_TRUE(downloaded.has_value()) << c.what << ": " << message(downloaded.error());
    EXPECT_EQ(*downloaded, c.downloads) << c.what;
    EXPECT_EQ(ReadFile(Archive()), c.downloads ? "new zip" : "old zip") << c.what;
    // A download is one request; a kept archive costs none.
    EXPECT_EQ(TakeRequests().size(), c.downloads ? 1u : 0u) << c.what;
  }
  // No temporary file is left beside the archive after any of the downloads.
  EXPECT_TRUE(TempFilesIn(dir_.path() / "raw" / "submissions").empty());
}

TEST_F(RawTierTest, MissingArchiveIsDownloadedAnd404IsABadResponse) {
  // With no archive on disk the download happens whatever the limit.
  auto downloaded = fetch_submissions_bulk(*client_, dir_.path(), 24, false);
  ASSERT_TRUE(downloaded.has_value());
  EXPECT_TRUE(*downloaded);
  archive_status_ = 404;
  // A limit of 0 makes the existing archive stale, so a request is made and meets the 404.
  auto missing = fetch_submissions_bulk(*client_, dir_.path(), 0, false);
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(message(missing.error()),
            "bad response from SEC: 404 for " +
                server_.Url("/Archives/edgar/daily-index/bulkdata/submissions.zip"));
  // The failed download leaves the earlier archive in place.
  EXPECT_EQ(ReadFile(Archive()), "new zip");
}

// The ticker list has no age check: an existing file is kept, whatever it holds, until force is
// set.
TEST_F(RawTierTest, TickerListKeptUnlessForced) {
  auto first = fetch_company_tickers(*client_, dir_.path(), false);
  ASSERT_TRUE(first.has_value());
  EXPECT_TRUE(*first);
  WriteFile(Tickers(), "mine");
  auto kept = fetch_company_tickers(*client_, dir_.path(), false);
  ASSERT_TRUE(kept.has_value());
  EXPECT_FALSE(*kept);
  EXPECT_EQ(ReadFile(Tickers()), "mine");
  auto forced = fetch_company_tickers(*client_, dir_.path(), true);
  ASSERT_TRUE(forced.has_value());
  EXPECT_TRUE(*forced);
  EXPECT_EQ(ReadFile(Tickers()), "{\"0\":{}}");
  // One request for the first download and one for the forced one; the kept call makes none.
  EXPECT_THAT(TakeRequests(), ElementsAre("tickers", "tickers"));
}

TEST_F(RawTierTest, WholePassWithoutYearsSkipsTheIndexes) {
  RawTierRequest request;
  // Zero years means no index request at all, while the archive and ticker list are still fetched,
  // in that order.
  request.years = 0;
  request.current_year = 2024;
  request.current_quarter = 2;
  auto report = fetch_raw_tier(*client_, dir_.path(), request);
  ASSERT_TRUE(report.has_value()) << message(report.error());
  EXPECT_EQ(report->master_idx_downloaded, 0u);
  EXPECT_EQ(report->master_idx_cached, 0u);
  EXPECT_TRUE(report->submissions_downloaded);
  EXPECT_TRUE(report->company_tickers_downloaded);
  EXPECT_THAT(TakeRequests(), ElementsAre("zip", "tickers"));
  // The pass also creates raw/insider even though nothing here fills it.
  EXPECT_TRUE(fs::is_directory(dir_.path() / "raw" / "insider"));
}

TEST_F(RawTierTest, WholePassStopsAtAFailingArchive) {
  Serve({"2024Q1"});
  // A 503 on the archive is reported as rate limiting.
  archive_status_ = 503;
  RawTierRequest request;
  request.years = 1;
  request.current_year = 2024;
  request.current_quarter = 1;
  auto report = fetch_raw_tier(*client_, dir_.path(), request);
  ASSERT_FALSE(report.has_value());
  EXPECT_EQ(message(report.error()),
            "rate limited by SEC after 0 retries; back off and try again later");
  // The whole year 2024 is asked for even though 2024Q1 is current, and the archive is fetched
  // only after the indexes.
  EXPECT_THAT(TakeRequests(), ElementsAre("2024Q1", "2024Q2", "2024Q3", "2024Q4", "zip"));
  EXPECT_TRUE(fs::exists(Index(2024, 1)));
  // The pass stops at the archive: the index already written stays and the ticker list is never
  // requested.
  EXPECT_FALSE(fs::exists(Tickers()));
}

// A link planted at any raw-tier temporary name never receives a download:
// the link is replaced, the file it names stays as it was.
TEST_F(RawTierTest, LinksPlantedAtTheTemporaryNamesAreNotFollowed) {
  Serve({"2024Q1"});
  fs::path outside = dir_.path() / "outside";
  WriteFile(outside, "precious");
  fs::path raw = dir_.path() / "raw";
  std::vector<fs::path> temps = {raw / "index" / "master.2024_QTR1.idx.tmp",
                                 raw / "submissions" / "submissions.zip.tmp",
                                 raw / "company_tickers.json.tmp"};
  for (const fs::path& temp : temps) {
    fs::create_directories(temp.parent_path());
    // Each plain .tmp name of the three targets becomes a link to outside before the pass runs.
    fs::create_symlink(outside, temp);
  }
  RawTierRequest request;
  request.years = 1;
  request.current_year = 2024;
  request.current_quarter = 1;
  auto report = fetch_raw_tier(*client_, dir_.path(), request);
  ASSERT_TRUE(report.has_value()) << message(report.error());
  EXPECT_EQ(ReadFile(outside), "precious");
  for (const fs::path& final_path : {Index(2024, 1), Archive(), Tickers()}) {
    EXPECT_FALSE(fs::is_symlink(final_path)) << final_path;
    EXPECT_TRUE(fs::is_regular_file(final_path)) << final_path;
  }
  EXPECT_EQ(ReadFile(Index(2024, 1)), "index 2024Q1");
  EXPECT_EQ(ReadFile(Archive()), "new zip");
  EXPECT_EQ(ReadFile(Tickers()), "{\"0\":{}}");
  for (const fs::path& temp : temps) {
    EXPECT_TRUE(fs::is_symlink(temp)) << temp;  // not a download's own name: left alone
    // No temporary of the pass is left in the folder beside the planted link.
    EXPECT_TRUE(TempFilesIn(temp.parent_path()).empty()) << temp;
  }
}

// A loopback SEC in a process of its own: the 2024 QTR1 master index, the
// ticker list and an archive of `archive` bytes. While the file `stall`
// exists the first request for the archive stops after 100,000 bytes and its
// connection closes 5 s later, as a transfer cut off; later ones get 503.
void ServeRawTier(httplib::Server& server, const std::string& archive, const fs::path& stall) {
  server.Get(R"(/Archives/edgar/full-index/(\d+)/QTR(\d)/master\.idx)",
             [](const httplib::Request& req, httplib::Response& res) {
               if (req.matches[1].str() == "2024" && req.matches[2].str() == "1") {
                 res.set_content("index 2024Q1", "text/plain");
               } else {
                 res.status = 404;
               }
             });
  server.Get("/Archives/edgar/daily-index/bulkdata/submissions.zip",
             [&archive, stall](const httplib::Request&, httplib::Response& res) {
               // The stall state lives in files, so the test process can switch stalling off and
               // reset it by deleting them.
               fs::path served = stall.string() + ".served";
               bool stalls = fs::exists(stall);
               if (stalls && fs::exists(served)) {
                 res.status = 503;
                 return;
               }
               if (stalls) WriteFile(served, "");
               // The declared length is the whole archive, so a stalled response ends short of
               // what the client was told to expect.
               res.set_content_provider(
                   archive.size(), "application/zip",
                   [&archive, stalls](size_t offset, size_t, httplib::DataSink& sink) {
                     constexpr size_t kSentBeforeStall = 100'000;
                     // Once 100,000 bytes are out the provider waits 5 s and returns false, which
                     // closes the connection mid-transfer.
                     if (stalls && offset >= kSentBeforeStall) {
                       std::this_thread::sleep_for(std::chrono::seconds(5));
                       return false;
                     }
                     size_t end = stalls ? kSentBeforeStall : archive.size();
                     // Chunks of at most 65536 bytes; when stalling, the second chunk is cut to
                     // end at exactly 100,000, i.e. 65536 then 34464 bytes.
                     sink.write(archive.data() + offset, std::min<size_t>(65536, end - offset));
                     return true;
                   });
             });
  server.Get("/files/company_tickers.json", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("{}", "application/json");
  });
}

// Whether `condition` holds within 30 s.
template <typename Condition>
bool Eventually(Condition condition) {
  // 3000 polls 10 ms apart make the 30 s.
  for (int i = 0; i < 3000; ++i) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

// A raw-tier pass killed while the archive arrives leaves its temporary file,
// named after the whole target; while it runs a second pass in another
// process fails at once as busy; the next pass removes the dead pass's
// temporaries of its own targets and keeps every other file, those that only
// look like temporaries included.
TEST(RawTierRunsTest, AKilledPassIsSweptByTheNextAndASecondPassMeanwhileIsBusy) {
  testing_support::ScratchDir dir;
  fs::path workdir = dir.path() / "w";
  fs::path raw = workdir / "raw";
  fs::path stall = dir.path() / "stall";
  WriteFile(stall, "");
  // 300,000 bytes, so the stalled transfer is cut off a third of the way in.
  const std::string archive(300'000, 'z');
  testing_support::ServerProcess server(
      [&](httplib::Server& s) { ServeRawTier(s, archive, stall); });
  // Builds its own client, so the same pass can run both in the child process and in this one.
  auto pass = [&]() -> std::string {
    SecRoots roots{server.Url("/"), server.Url("/data/")};
    auto client = SecClient::create("raw tier test test@example.com", 1000, 0, roots, 1);
    if (!client) return message(client.error());
    RawTierRequest request;
    request.years = 1;
    request.current_year = 2024;
    request.current_quarter = 1;
    auto report = fetch_raw_tier(*client, workdir, request);
    return report ? "ok" : message(report.error());
  };

  // The child's pass blocks on the stalled archive while it holds the workdir.
  testing_support::ChildProcess killed(pass);
  // True once exactly one temporary exists in submissions and it holds at least the 100,000 bytes
  // sent before the stall.
  auto received = [&] {
    std::vector<std::string> temps = TempFilesIn(raw / "submissions");
    std::error_code ec;
    return temps.size() == 1 && fs::file_size(raw / "submissions" / temps[0], ec) >= 100'000;
  };
  ASSERT_TRUE(Eventually(received));
  // A second pass while the child holds the workdir fails at once as busy instead of waiting.
  EXPECT_EQ(pass(), "workdir busy: another fetch_raw run holds " + workdir.string());
  // Killed mid-download, the child gets no chance to remove its temporary.
  killed.Kill();
  std::vector<std::string> left = TempFilesIn(raw / "submissions");
  // The temporary is the target's full name plus ".tmp." and an eight-character alphanumeric
  // suffix.
  EXPECT_THAT(left, ElementsAre(MatchesRegex(R"(submissions\.zip\.tmp\.[A-Za-z0-9]{8})")));
  ASSERT_FALSE(left.empty());

  // true marks files the next pass has to remove: temporaries of its own targets, the archive, an
  // index quarter in the window and the ticker list. The false ones differ in base name or suffix
  // and have to stay.
  const std::pair<fs::path, bool> leftovers[] = {
      {raw / "submissions" / left[0], true},  // the killed pass's
      {raw / "index" / "master.2024_QTR2.idx.tmp.Ab3dE9xY", true},
      {raw / "company_tickers.json.tmp.00000000", true},
      {raw / "submissions" / "export.tmp.20240131", false},
      {raw / "submissions" / "submissions.tmp.Ab3dE9xY", false},  // not the target's name
      {raw / "submissions" / "CIK0000320193.json.tmp.Ab3dE9xY", false},  // a batch's
      {raw / "index" / "master.2024_QTR1.idx.bak.tmp.20240131", false},
      {raw / "index" / "notes.tmp.20240131", false},
      {raw / "tickers.json.tmp.20240131", false},
  };
  for (const auto& [path, removed] : leftovers) {
    // The killed pass's file already exists and keeps its content; the others are created.
    if (!fs::exists(path)) WriteFile(path, "left behind");
  }
  // With both stall files gone the server sends the whole archive.
  fs::remove(stall);
  fs::remove(stall.string() + ".served");
  EXPECT_EQ(pass(), "ok");
  for (const auto& [path, removed] : leftovers) {
    EXPECT_EQ(fs::exists(path), !removed) << path;
  }
  // Compared with == so that a mismatch does not print two 300,000-byte strings.
  EXPECT_TRUE(ReadFile(raw / "submissions" / "submissions.zip") == archive);
  EXPECT_EQ(ReadFile(raw / "index" / "master.2024_QTR1.idx"), "index 2024Q1");
  // The lock file stays after the pass ends.
  EXPECT_TRUE(fs::exists(raw / ".fetch.lock"));
}

TEST_F(RawTierTest, UncreatableFoldersAreAnIoError) {
  // A regular file as workdir means the raw folders cannot be created.
  WriteFile(dir_.path() / "file", "x");
  auto tickers = fetch_company_tickers(*client_, dir_.path() / "file", false);
  ASSERT_FALSE(tickers.has_value());
  EXPECT_EQ(tickers.error().kind, SecErrorKind::Io);
  // The Io error comes before any request is made.
  EXPECT_THAT(TakeRequests(), IsEmpty());
}

// The first year is current_year minus years plus one, raised to 1993: 3 years to 2025 start at
// 2023, 33 years exactly reach 1993.
TEST(WindowFirstYearTest, NeverBefore1993) {
  struct Case {
    uint16_t years, current_year, first;
  } cases[] = {
      {1, 2025, 2025}, {3, 2025, 2023},  {33, 2025, 1993}, {40, 2025, 1993},
      {65535, 2025, 1993}, {2, 1994, 1993}, {5, 10, 1993},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(window_first_year(c.years, c.current_year), c.first)
        << c.years << " years to " << c.current_year;
  }
}

}  // namespace
}  // namespace sec
