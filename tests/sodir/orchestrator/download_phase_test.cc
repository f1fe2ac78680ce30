/*
 * Tests download_phase, which updates the index for each requested name and sorts each name into
 * one report list. Catalogue datasets are fetched, left as cached or checked by row count. User
 * CSVs are counted as user-supplied, and other names go to unfetchable. The fixture gives every
 * test one FakeFactmaps service with three datasets, a scratch Workdir, a client bound to that
 * service and an in-memory SodirIndex that download_phase edits in place. Run passes the two
 * cooldowns, in days. PageRequests reduces the service log to page queries, and Cache seeds an
 * aged index entry with a placeholder CSV. The remaining tests call decide_dataset, count_csv_rows
 * and days_since directly.
 */
#include "sodir/orchestrator/download_phase.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "support/fake_factmaps.h"
#include "support/scratch_dir.h"
#include "workdir/timestamp.h"

namespace sodir::orchestrator {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAre;
using testing_support::FakeClient;
using testing_support::FakeFactmaps;
using testing_support::FakeLayer;
using testing_support::FakeReply;
using testing_support::NumberedFeatures;
using testing_support::ReadFile;
using testing_support::ScratchDir;
using testing_support::WriteFile;

// An RFC 3339 time `days` days ago.
std::string DaysAgo(double days) {
  workdir::UtcInstant now = workdir::now_utc();
  // Only whole seconds are subtracted. A negative count moves the stamp into the future, so
  // DaysAgo(-2) is two days ahead.
  now.seconds -= static_cast<int64_t>(days * 86400);
  return workdir::format_rfc3339(now);
}

class DownloadPhaseTest : public ::testing::Test {
 protected:
  // The initialisers use dir_ and service_, so both must stay declared before workdir_ and
  // client_, since members are built in declaration order.
  DownloadPhaseTest() : workdir_{dir_.path()}, client_(FakeClient(service_)) {
    EXPECT_TRUE(workdir_.ensure_dirs().has_value());
    // NumberedFeatures(n) gives n features; the discovery CSV check below shows feature i as
    // OBJECTID i, name fi, POINT(i 60).
    service_.set_dataset("wellbore", {.features = NumberedFeatures(5)});
    service_.set_dataset("field", {.features = NumberedFeatures(3)});
    service_.set_dataset("discovery", {.features = NumberedFeatures(2)});
  }

  SodirResult<RefreshReport> Run(std::vector<std::string> names, size_t concurrency = 4,
                                 int64_t index_cooldown = 14, int64_t dataset_cooldown = 30) {
    return download_phase(workdir_, client_, names, index_, index_cooldown, dataset_cooldown,
                          concurrency);
  }

  // The page requests logged, as dataset layer paths.
  std::vector<std::string> PageRequests() const {
    std::vector<std::string> pages;
    for (const std::string& target : service_.targets()) {
      // Only page queries carry resultOffset=, so count and metadata requests are skipped. Cutting
      // at /query leaves the layer path, which is enough to tell datasets apart.
      if (target.find("resultOffset=") != std::string::npos) {
        pages.push_back(target.substr(0, target.find("/query")));
      }
    }
    return pages;
  }

  // An index entry fetched `days` ago with `rows` rows, and its CSV.
  void Cache(const std::string& name, uint64_t rows, double days) {
    // The placeholder CSV holds one data row, "old", which lets a test tell an untouched cache
    // file from a refetched one.
    index_.datasets[name] =
        cache::DatasetEntry::fetched("layer", 1, "b", name, rows, 1.0, DaysAgo(days));
    WriteFile(workdir_.csv_path(name), "OBJECTID\nold\n");
  }

  FakeFactmaps service_;
  ScratchDir dir_;
  workdir::Workdir workdir_;
  cache::SodirClient client_;
  cache::SodirIndex index_ = cache::SodirIndex::make_default();
};

TEST_F(DownloadPhaseTest, FirstRefreshFetchesEveryCatalogueDataset) {
  // my_table has a CSV but is not a catalogue dataset, so it becomes user_supplied with its 3 data
  // rows counted. a/b also has a file under csv/a, but a name with a separator is still
  // unfetchable and gets no index entry.
  WriteFile(workdir_.csv_path("my_table"), "h\n1\n2\n3\n");
  WriteFile(workdir_.csv_path("a").parent_path() / "a" / "b.csv", "h\n1\n");
  // field appears twice yet only three page requests are expected, so duplicate names are handled
  // once.
  auto report = Run({"wellbore", "field", "discovery", "field", "my_table", "nothing_here", "a/b",
                     "..\\x", std::string("x\0y", 3)});
  ASSERT_TRUE(report.has_value()) << message(report.error());
  EXPECT_THAT(report->fetched, UnorderedElementsAre("discovery", "field", "wellbore"));
  EXPECT_THAT(report->unchanged, IsEmpty());
  EXPECT_THAT(report->user_supplied, ElementsAre("my_table"));
  EXPECT_THAT(report->cached, IsEmpty());
  // The unfetchable names come back in byte order: '.' sorts before 'a', and the embedded NUL name
  // sorts last because it starts with 'x'.
  EXPECT_THAT(report->unfetchable,
              ElementsAre("..\\x", "a/b", "nothing_here", std::string("x\0y", 3)));
  EXPECT_THAT(report->errors, IsEmpty());
  EXPECT_EQ(PageRequests().size(), 3u);

  ASSERT_TRUE(index_.last_full_check_iso.has_value());
  // The full check is stamped with the current time, so its age is well under a thousandth of a
  // day.
  EXPECT_LT(days_since(*index_.last_full_check_iso), 0.001);
  const cache::DatasetEntry& wellbore = index_.datasets.at("wellbore");
  EXPECT_EQ(wellbore.kind, "layer");
  EXPECT_EQ(wellbore.layer_id, 5000u);
  EXPECT_EQ(wellbore.base_url,
            service_.root() + "/api/rest/services/DataService/Data/FeatureServer");
  EXPECT_EQ(wellbore.row_count, 5u);
  EXPECT_EQ(wellbore.csv_path, "csv/wellbore.csv");
  EXPECT_THAT(wellbore.fetched_at_iso, EndsWith("+00:00"));
  EXPECT_TRUE(wellbore.fetch_duration_secs.has_value());
  EXPECT_EQ(
      index_.datasets.at("my_table"),
      cache::DatasetEntry::user_supplied("my_table", 3,
                                         index_.datasets.at("my_table").fetched_at_iso));
  EXPECT_FALSE(index_.datasets.contains("a/b"));
  EXPECT_EQ(ReadFile(workdir_.csv_path("discovery")),
            "OBJECTID,name,wkt_geometry\n0,f0,POINT(0 60)\n1,f1,POINT(1 60)\n");

  // The file was saved after each result; the full check is recorded in memory only.
  auto saved = cache::SodirIndex::load(workdir_.root);
  ASSERT_TRUE(saved.has_value());
  EXPECT_EQ(saved->datasets, index_.datasets);
  // The reloaded file matches the in-memory entries, but its full-check stamp is still unset.
  EXPECT_EQ(saved->last_full_check_iso, std::nullopt);
}

TEST_F(DownloadPhaseTest, SecondRefreshWithinTheCooldownsSendsNothing) {
  std::vector<std::string> names = {"wellbore", "field", "discovery", "my_table"};
  WriteFile(workdir_.csv_path("my_table"), "h\n1\n2\n3\n");
  ASSERT_TRUE(Run(names).has_value());
  cache::SodirIndex first = index_;
  // After clearing the log, targets() holds only what the second run sends, which must be nothing.
  service_.clear_log();
  // The user CSV now has 5 rows. The entry keeps 3, which shows that a cached user entry is not
  // recounted within the cooldown.
  WriteFile(workdir_.csv_path("my_table"), "h\n1\n2\n3\n4\n5\n");

  auto report = Run(names);
  ASSERT_TRUE(report.has_value());
  EXPECT_THAT(report->cached, ElementsAre("discovery", "field", "wellbore"));
  EXPECT_THAT(report->user_supplied, ElementsAre("my_table"));
  EXPECT_THAT(report->fetched, IsEmpty());
  EXPECT_THAT(service_.targets(), IsEmpty());
  EXPECT_EQ(index_.datasets, first.datasets);  // the user's entry keeps its first count
  EXPECT_EQ(index_.last_full_check_iso, first.last_full_check_iso);
}

// The last full check is 15 days old, past the 14-day index cooldown. So every cached dataset,
// although fresh, gets a count query, and only wellbore, stored with 4 rows against the service's
// 5, is refetched. Concurrency 1 keeps the request order fixed, so wellbore's count is the first
// target.
TEST_F(DownloadPhaseTest, DueFullCheckCountsEachFreshDataset) {
  Cache("wellbore", 4, 2);   // the service has 5 now
  Cache("field", 3, 2);      // unchanged
  Cache("discovery", 2, 2);  // unchanged
  index_.last_full_check_iso = DaysAgo(15);
  cache::SodirIndex before = index_;

  auto report = Run({"wellbore", "field", "discovery"}, 1);
  ASSERT_TRUE(report.has_value()) << message(report.error());
  EXPECT_THAT(report->fetched, ElementsAre("wellbore"));
  EXPECT_THAT(report->unchanged, ElementsAre("field", "discovery"));
  EXPECT_EQ(PageRequests().size(), 1u);
  EXPECT_EQ(service_.targets().size(), 4u);  // three counts, one page
  EXPECT_THAT(service_.targets()[0], HasSubstr("/5000/query?where=1%3D1&returnCountOnly=true"));

  const cache::DatasetEntry& field = index_.datasets.at("field");
  EXPECT_EQ(field.fetched_at_iso, before.datasets.at("field").fetched_at_iso);
  // An unchanged dataset keeps its fetch time and CSV, and only its count-check stamp moves to
  // now.
  EXPECT_NE(field.count_checked_at_iso, before.datasets.at("field").count_checked_at_iso);
  EXPECT_LT(days_since(field.count_checked_at_iso), 0.001);
  EXPECT_EQ(field.row_count, 3u);
  EXPECT_EQ(index_.datasets.at("wellbore").row_count, 5u);
  EXPECT_LT(days_since(*index_.last_full_check_iso), 0.001);
  EXPECT_EQ(ReadFile(workdir_.csv_path("field")), "OBJECTID\nold\n");
}

TEST_F(DownloadPhaseTest, StaleOrBrokenCacheEntriesAreFetchedAgain) {
  // Each entry is refetched for a different reason: wellbore is 31 days old against a 30-day
  // cooldown, field's CSV is cut to one short row, and discovery's fetch time does not parse.
  Cache("wellbore", 5, 31);  // past the dataset cooldown
  Cache("field", 3, 1);
  WriteFile(workdir_.csv_path("field"), "a\n1");  // 4 bytes
  Cache("discovery", 2, 1);
  index_.datasets["discovery"].fetched_at_iso = "yesterday";
  index_.last_full_check_iso = DaysAgo(1);

  auto report = Run({"wellbore", "field", "discovery"});
  ASSERT_TRUE(report.has_value());
  EXPECT_THAT(report->fetched, UnorderedElementsAre("discovery", "field", "wellbore"));
  EXPECT_EQ(service_.targets().size(), 3u);  // no count queries: no full check was due

  // An unparseable full-check stamp counts as due, since days_since gives infinity for such text.
  // Each freshly fetched dataset now matches the service's count, so all three are unchanged and
  // no page is requested.
  index_.last_full_check_iso = "not a time";
  service_.clear_log();
  report = Run({"wellbore", "field", "discovery"});
  ASSERT_TRUE(report.has_value());
  EXPECT_THAT(report->unchanged, UnorderedElementsAre("discovery", "field", "wellbore"));
  EXPECT_THAT(PageRequests(), IsEmpty());
}

// The stored row counts order the jobs. field with 5000 starts first, the two entries at 100
// follow with discovery before wellbore, and company, with no entry, comes last. Concurrency 0
// still fetches everything, and both the fetched list and the page order follow this order.
TEST_F(DownloadPhaseTest, LargestStoredDatasetStartsFirst) {
  service_.set_dataset("company", {.features = NumberedFeatures(1)});
  Cache("wellbore", 100, 40);
  Cache("field", 5000, 40);
  Cache("discovery", 100, 40);
  auto report = Run({"wellbore", "field", "discovery", "company"}, 0);
  ASSERT_TRUE(report.has_value());
  EXPECT_THAT(report->fetched, ElementsAre("field", "discovery", "wellbore", "company"));
  EXPECT_THAT(PageRequests(), ElementsAre(HasSubstr("/7100"), HasSubstr("/7000"),
                                          HasSubstr("/5000"), HasSubstr("/1200")));
}

TEST_F(DownloadPhaseTest, AFailingDatasetIsListedAndKeepsItsCacheAndEntry) {
  Cache("discovery", 2, 40);
  cache::DatasetEntry old_entry = index_.datasets.at("discovery");
  service_.change_dataset("discovery", [](FakeLayer& layer) {
    // The reply list keyed by offset 0 replaces discovery's first page with a 404.
    layer.page_replies[0] = {FakeReply{404, "gone", true}};
  });
  auto report = Run({"wellbore", "field", "discovery"});
  ASSERT_TRUE(report.has_value());
  EXPECT_THAT(report->fetched, UnorderedElementsAre("field", "wellbore"));
  ASSERT_EQ(report->errors.size(), 1u);
  EXPECT_EQ(report->errors[0].first, "discovery");
  EXPECT_EQ(report->errors[0].second, "bad response: 404 for " + service_.page_url("discovery", 0));
  EXPECT_EQ(ReadFile(workdir_.csv_path("discovery")), "OBJECTID\nold\n");
  // A failed dataset leaves its old CSV and index entry as they were, and the full check is still
  // recorded.
  EXPECT_EQ(index_.datasets.at("discovery"), old_entry);
  EXPECT_TRUE(index_.last_full_check_iso.has_value());
}

TEST_F(DownloadPhaseTest, AFailedSaveStopsAndJoinsTheWorkers) {
  std::vector<std::string> names;
  for (const char* name : {"company", "strat_litho", "licence", "block", "quadrant", "sub_area",
                           "play", "facility", "pipeline", "tuf"}) {
    service_.set_dataset(name, {.features = NumberedFeatures(2)});
    names.push_back(name);
  }
  // A non-empty directory at the index file's path makes the save fail after the first result.
  // download_phase then returns an Io error naming the file and does not record the full check.
  fs::create_directories(workdir_.root / "sodir_index.json" / "x");  // the rename fails
  auto report = Run(names, 2);
  ASSERT_FALSE(report.has_value());
  EXPECT_EQ(report.error().kind, SodirErrorKind::Io);
  EXPECT_THAT(report.error().text, HasSubstr("sodir_index.json"));
  EXPECT_EQ(index_.last_full_check_iso, std::nullopt);
  size_t sent = service_.targets().size();
  // With two workers only a few requests can be in flight when the save fails.
  EXPECT_LE(sent, 4u);
  // The wait gives any worker still running time to send more. An unchanged log shows that all
  // workers were stopped and joined before download_phase returned.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(service_.targets().size(), sent);  // no worker is left running
}

TEST_F(DownloadPhaseTest, ConcurrencyIsBoundedByTheJobs) {
  // A concurrency of size_t max with two jobs must still finish. The worker count is limited by
  // the number of jobs, not by the requested concurrency.
  auto report = Run({"wellbore", "field"}, std::numeric_limits<size_t>::max());
  ASSERT_TRUE(report.has_value());
  EXPECT_THAT(report->fetched, UnorderedElementsAre("field", "wellbore"));
}

TEST_F(DownloadPhaseTest, WorkersShareOneRateLimit) {
  // The client is rebuilt with 5 as a second argument. The three requests from three concurrent
  // workers must still arrive at least 150 ms apart, so the limit is shared by all workers.
  client_ = FakeClient(service_, 5);
  auto report = Run({"wellbore", "field", "discovery"}, 3);
  ASSERT_TRUE(report.has_value());
  auto requests = service_.requests();
  ASSERT_EQ(requests.size(), 3u);
  std::vector<std::chrono::steady_clock::time_point> arrivals;
  for (const auto& request : requests) arrivals.push_back(request.arrived);
  std::sort(arrivals.begin(), arrivals.end());
  for (size_t i = 1; i < arrivals.size(); ++i) {
    EXPECT_GE(arrivals[i] - arrivals[i - 1], std::chrono::milliseconds(150));
  }
}

TEST(DecideDatasetTest, Rules) {
  ScratchDir dir;
  fs::path csv = dir.path() / "x.csv";
  fs::path tiny = dir.path() / "tiny.csv";
  fs::path folder = dir.path() / "folder.csv";
  WriteFile(csv, "a\n1\n2\n");
  WriteFile(tiny, "a\n1\n");
  fs::create_directory(folder);
  cache::DatasetEntry fresh = cache::DatasetEntry::user_supplied("x", 2, DaysAgo(1));
  cache::DatasetEntry stale = cache::DatasetEntry::user_supplied("x", 2, DaysAgo(30));
  cache::DatasetEntry future = cache::DatasetEntry::user_supplied("x", 2, DaysAgo(-2));
  cache::DatasetEntry broken = cache::DatasetEntry::user_supplied("x", 2, "2024-13-01T00:00:00Z");
  cache::DatasetEntry spaced = cache::DatasetEntry::user_supplied("x", 2, "2000-01-01 00:00:00z");
  struct Case {
    const cache::DatasetEntry* entry;
    fs::path path;
    bool full_check_due;
    int64_t cooldown;
    DatasetDecision decision;
  } cases[] = {
      {nullptr, csv, false, 30, DatasetDecision::Fetch},
      {&fresh, dir.path() / "missing.csv", false, 30, DatasetDecision::Fetch},
      {&fresh, folder, false, 30, DatasetDecision::Fetch},
      {&fresh, tiny, false, 30, DatasetDecision::Fetch},
      {&stale, csv, false, 30, DatasetDecision::Fetch},
      {&broken, csv, false, 30, DatasetDecision::Fetch},
      {&spaced, csv, false, 30, DatasetDecision::Fetch},
      {&fresh, csv, false, 0, DatasetDecision::Fetch},
      {&future, csv, false, 0, DatasetDecision::Cached},
      {&fresh, csv, true, 30, DatasetDecision::CountCheck},
      {&fresh, csv, false, 30, DatasetDecision::Cached},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(decide_dataset(c.entry, c.path, c.full_check_due, c.cooldown), c.decision)
        << c.path << " " << (c.entry ? c.entry->fetched_at_iso : "no entry");
  }
}

// Rows are the lines after the first. A last line without a newline still counts. Blank lines
// count too, and so does each line inside a quoted value, which makes the quoted case 2. A lone CR
// does not end a line. A file starting with byte 0xFF, a lone newline, an empty file and a missing
// file all give 0.
TEST(CountCsvRowsTest, CountsLinesAfterTheHeader) {
  ScratchDir dir;
  fs::path path = dir.path() / "x.csv";
  struct Case {
    std::string content;
    uint64_t rows;
  } cases[] = {
      {"h\n1\n2\n3\n", 3},
      {"h\n1\n2\n3", 3},
      {"h\n", 0},
      {"h", 0},
      {"", 0},
      {"\n", 0},
      {"h\r\n1\r\n", 1},
      {"h\n\"a\nb\"\n", 2},
      {"h\n\n\n", 2},
      {"\xFF\n1\n", 0},
      {"h\r1\r2\r", 0},
  };
  for (const Case& c : cases) {
    WriteFile(path, c.content);
    EXPECT_EQ(count_csv_rows(path), c.rows) << c.content;
  }
  EXPECT_EQ(count_csv_rows(dir.path() / "missing.csv"), 0u);
}

TEST(DaysSinceTest, AgesOfTimeStamps) {
  // Unparseable text has infinite age, so anything compared against a cooldown treats it as
  // expired.
  EXPECT_EQ(days_since("never"), std::numeric_limits<double>::infinity());
  EXPECT_NEAR(days_since(DaysAgo(15)), 15.0, 0.001);
  EXPECT_NEAR(days_since(DaysAgo(-2)), -2.0, 0.001);
  // A lowercase t separator and a +02:00 offset still parse, unlike the space-separated stamp in
  // the decide_dataset cases.
  EXPECT_GT(days_since("2000-01-01t00:00:00+02:00"), 8000.0);
}

}  // namespace
}  // namespace sodir::orchestrator
