/*
 * Exercises the refresh orchestration against a fake REST service in a scratch workdir. plan_stems
 * sorts requested stems into datasets to fetch, valid-time copies and derived tables. refresh
 * guards the workdir with a lock, loads the index, fetches or reuses datasets, saves the index and
 * then preprocesses. Each test checks the report, the files on disk, the saved index and the
 * request log the fake keeps. The failure tests pin down the order of steps: directories before
 * the index, lock and index errors before any request, the index save before preprocessing, and
 * how a concurrent or killed run meets the lock.
 */
#include "sodir/orchestrator/refresh.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "sodir/cache/index.h"
#include "support/fake_factmaps.h"
#include "support/lock_holder.h"
#include "support/scratch_dir.h"

namespace sodir::orchestrator {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing_support::FakeFactmaps;
using testing_support::Feature;
using testing_support::LockHolder;
using testing_support::NumberedFeatures;
using testing_support::ReadFile;
using testing_support::ScratchDir;
using testing_support::TempFilesIn;
using testing_support::WriteFile;
using Stems = std::vector<std::string>;

// The three lists follow different rules. datasets come out sorted and without duplicates, and
// also gain discovery and field, which no stem names as such. temporal keeps request order and
// duplicates, strips the _derived_temporal_ prefix, and leaves out wellbore, which has no
// valid-time copy. derived keeps request order and duplicates of catalogued derived tables only.
// _derived_discovery_play and _derived_temporal_wellbore, known to neither list, pass through to
// datasets under their own names.
TEST(PlanStemsTest, StemsBecomeDatasetsCopiesAndDerivedTables) {
  Stems stems = {"wellbore",
                 "_derived_temporal_tuf",
                 "_derived_well_status",
                 "_derived_field",
                 "_derived_wellbore",
                 "_derived_temporal_field_licensee_hst",
                 "_derived_play_has_formation",
                 "_derived_temporal_tuf",
                 "_derived_temporal_wellbore",
                 "_derived_discovery_play",
                 "_derived_field"};
  StemPlan plan = plan_stems(stems);
  EXPECT_THAT(plan.datasets,
              ElementsAre("_derived_discovery_play", "_derived_temporal_wellbore", "discovery",
                          "field", "field_licensee_hst", "tuf", "wellbore"));
  EXPECT_THAT(plan.temporal, ElementsAre("tuf", "field_licensee_hst", "tuf"));
  EXPECT_THAT(plan.derived,
              ElementsAre("_derived_well_status", "_derived_field", "_derived_wellbore",
                          "_derived_play_has_formation", "_derived_field"));
  // Equal data() pointers show that plan.derived entries point into the names held by
  // derived::DERIVED_TABLES, not into the caller's strings; entry 9 of that catalogue is
  // _derived_field.
  EXPECT_EQ(plan.derived[1].data(), derived::DERIVED_TABLES[9].name.data());
}

// Serves two datasets: field_licensee_hst with one inverted row, whose end precedes its start, and
// one valid row; and wellbore with three numbered features.
class RefreshTest : public ::testing::Test {
 protected:
  // workdir_ is declared after dir_, so the scratch directory already exists when the workdir path
  // is built from it.
  RefreshTest() : workdir_{dir_.path() / "work"} {
    service_.set_dataset("field_licensee_hst",
                         {.features = {Feature({{"fldNpdidField", 1},
                                                {"fldLicenseeFrom", "2020-03-10"},
                                                {"fldLicenseeTo", "2020-03-08"}}),
                                       Feature({{"fldNpdidField", 2},
                                                {"fldLicenseeFrom", "2020-03-10"},
                                                {"fldLicenseeTo", "2021-01-01"}})}});
    service_.set_dataset("wellbore", {.features = NumberedFeatures(3)});
  }

  // Each call builds a fresh service description over the fake's root. The one-millisecond initial
  // backoff keeps retries from slowing the tests, and the numeric arguments to refresh are the
  // same in every test.
  SodirResult<RefreshResult> Refresh(Stems stems, bool enhance = false) {
    RefreshService service{.rest_root = service_.root(), .client_config = {}};
    service.client_config.user_agent = "ploxen-datasets-sodir-test/1";
    service.client_config.timeout = std::chrono::seconds(10);
    service.client_config.max_retries = 3;
    service.client_config.initial_backoff_ms = 1;
    return refresh(workdir_, stems, 14, 30, 4, enhance, service);
  }

  fs::path csv(const std::string& name) const { return workdir_.csv_path(name); }
  fs::path index_path() const { return workdir_.root / "sodir_index.json"; }

  // Every file under the workdir with its bytes.
  std::map<std::string, std::string> Files() const {
    // Keys are full paths, so comparing two snapshots reveals any file a run created, removed or
    // rewrote.
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(workdir_.root)) {
      if (entry.is_regular_file()) files[entry.path().string()] = ReadFile(entry.path());
    }
    return files;
  }

  FakeFactmaps service_;
  ScratchDir dir_;
  workdir::Workdir workdir_;
};

// The copy and its source table are requested together, but the table is fetched only once.
// Preprocessing keeps the valid row and drops the inverted one, so the copy holds the valid row's
// end and not the inverted row's.
TEST_F(RefreshTest, ValidTimeCopyFetchesItsTableOnceAndCopiesIt) {
  SodirResult<RefreshResult> result =
      Refresh({"_derived_temporal_field_licensee_hst", "field_licensee_hst"});
  ASSERT_TRUE(result) << message(result.error());
  EXPECT_THAT(result->report.fetched, ElementsAre("field_licensee_hst"));
  EXPECT_THAT(result->report.errors, IsEmpty());
  EXPECT_EQ(result->preprocess.temporal_tables, 1u);
  EXPECT_EQ(result->preprocess.temporal_rows_kept, 1u);
  EXPECT_EQ(result->preprocess.temporal_inverted_dropped, 1u);
  EXPECT_FALSE(result->preprocess.petreg_licence_pk);
  EXPECT_TRUE(fs::is_directory(workdir_.root / "graph"));
  std::string copy = ReadFile(csv("_derived_temporal_field_licensee_hst"));
  EXPECT_NE(copy.find("2021-01-01"), std::string::npos) << copy;
  EXPECT_EQ(copy.find("2020-03-08"), std::string::npos) << copy;

  // Counts the logged requests that carry resultOffset; exactly one shows the table was paged
  // through once, not again for its copy.
  size_t pages = 0;
  for (const std::string& target : service_.targets()) {
    pages += target.find("resultOffset=") != std::string::npos;
  }
  EXPECT_EQ(pages, 1u);
  SodirResult<cache::SodirIndex> index = cache::SodirIndex::load(workdir_.root, service_.root());
  ASSERT_TRUE(index) << message(index.error());
  EXPECT_TRUE(index->datasets.contains("field_licensee_hst"));
  EXPECT_TRUE(index->last_full_check_iso);

  // A second refresh finds the dataset fresh and sends nothing.
  service_.clear_log();
  // This run asks only for the copy, yet the index makes its source table count as cached.
  result = Refresh({"_derived_temporal_field_licensee_hst"});
  ASSERT_TRUE(result) << message(result.error());
  EXPECT_THAT(result->report.cached, ElementsAre("field_licensee_hst"));
  EXPECT_THAT(service_.targets(), IsEmpty());
}

// A derived name whose CSV is already present, and which this run does not produce, is reported as
// user supplied. Names with nothing to fetch are unfetchable, and that includes the NUL stem, even
// though a CSV named by its cut-off prefix exists.
TEST_F(RefreshTest, NamesOutsideTheCatalogueAreUserSuppliedOrUnfetchable) {
  WriteFile(csv("_derived_discovery_play"), "a,b\n1,2\n");
  WriteFile(csv("we"), "a\n1\n");  // what a path cut at the NUL would name
  SodirResult<RefreshResult> result = Refresh(
      {"_derived_discovery_play", "_derived_temporal_wellbore", "mine", std::string("we\0ll", 5)});
  ASSERT_TRUE(result) << message(result.error());
  EXPECT_THAT(result->report.user_supplied, ElementsAre("_derived_discovery_play"));
  EXPECT_THAT(result->report.unfetchable,
              ElementsAre("_derived_temporal_wellbore", "mine", std::string("we\0ll", 5)));
  EXPECT_THAT(service_.targets(), IsEmpty());
}

// With nothing requested, the run still records a full check in the index and runs preprocessing.
// The lone licence file leaves zero licence misses, and with no temporal tables no rejects file
// appears.
TEST_F(RefreshTest, EmptyStemListStillChecksSavesAndPreprocesses) {
  WriteFile(csv("petreg_licence"), "ptlPetregLicenceID\nA\n");
  SodirResult<RefreshResult> result = Refresh({});
  ASSERT_TRUE(result) << message(result.error());
  EXPECT_EQ(result->report, RefreshReport{});
  EXPECT_EQ(result->preprocess.petreg_licence_pk, 0u);
  EXPECT_EQ(result->preprocess.temporal_tables, 0u);
  EXPECT_FALSE(fs::exists(csv("_derived_temporal_rejects")));
  SodirResult<cache::SodirIndex> index = cache::SodirIndex::load(workdir_.root, service_.root());
  ASSERT_TRUE(index) << message(index.error());
  EXPECT_TRUE(index->last_full_check_iso);
  EXPECT_THAT(service_.targets(), IsEmpty());
}

// The truncated index is a decode error naming the file. It is raised before any request, and the
// file is left as it was rather than overwritten.
TEST_F(RefreshTest, MalformedIndexStopsBeforeAnyRequest) {
  WriteFile(index_path(), "{\"schema_version\": 1,");
  SodirResult<RefreshResult> result = Refresh({"wellbore"});
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().kind, SodirErrorKind::Decode);
  EXPECT_TRUE(message(result.error()).starts_with("decode error: sodir_index.json: "))
      << message(result.error());
  EXPECT_THAT(service_.targets(), IsEmpty());
  EXPECT_EQ(ReadFile(index_path()), "{\"schema_version\": 1,");
}

// The index is broken too, yet the error is Io, not Decode: the csv directory is set up, and
// fails, before the index is read.
TEST_F(RefreshTest, CsvDirectoryThatIsAFileIsAnIoError) {
  WriteFile(workdir_.root / "csv", "not a directory");
  WriteFile(index_path(), "broken");
  SodirResult<RefreshResult> result = Refresh({"wellbore"});
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().kind, SodirErrorKind::Io);
  EXPECT_THAT(service_.targets(), IsEmpty());
}

// A directory where the lock file goes cannot be opened as a file. The message carries the lock
// path and the system's reason, and the run stops before any request or index write.
TEST_F(RefreshTest, ALockFileThatCannotBeOpenedIsAnIoErrorBeforeAnyRequest) {
  fs::create_directories(workdir_.root / "csv" / ".refresh.lock");
  SodirResult<RefreshResult> result = Refresh({"wellbore"});
  ASSERT_FALSE(result);
  EXPECT_EQ(message(result.error()),
            "io error: lock " + (workdir_.root / "csv" / ".refresh.lock").string() +
                ": Is a directory");
  EXPECT_THAT(service_.targets(), IsEmpty());
  EXPECT_FALSE(fs::exists(index_path()));
}

TEST_F(RefreshTest, FailedIndexSaveSkipsThePreprocessing) {
  // The csv directory must exist before the licence CSV is written into it.
  ASSERT_TRUE(workdir_.ensure_dirs());
  fs::create_directories(index_path() / "x");  // loads as no index; the rename onto it fails
  const std::string petreg = "ptlPetregLicenceID\nA\n";
  WriteFile(csv("petreg_licence"), petreg);
  SodirResult<RefreshResult> result = Refresh({"wellbore", "_derived_temporal_tuf"});
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().kind, SodirErrorKind::Io) << message(result.error());
  // Because the index save fails, preprocessing never runs: the licence file gains no ptl_id
  // column and no temporal rejects file appears.
  EXPECT_EQ(ReadFile(csv("petreg_licence")), petreg);
  EXPECT_FALSE(fs::exists(csv("_derived_temporal_rejects")));
}

// The first refresh is stopped in the middle of its download, holding the
// workdir; a second one started then fails at once.
TEST_F(RefreshTest, ASecondRefreshWhileTheFirstDownloadsFailsAtOnceAndChangesNothing) {
  const Stems stems = {"wellbore", "_derived_temporal_field_licensee_hst"};
  // hold_pages makes the fake block page responses until release_pages. wait_for_held_page returns
  // once the first run is blocked mid-download, so the second run starts while the first holds the
  // lock.
  service_.hold_pages();
  std::optional<SodirResult<RefreshResult>> first;
  // first is written on the thread and read only after join, which orders the write before the
  // read.
  std::thread first_run([&] { first.emplace(Refresh(stems)); });
  service_.wait_for_held_page();
  std::map<std::string, std::string> before = Files();

  // A refresh that needs no download: unguarded, it would save the index and
  // preprocess at once.
  SodirResult<RefreshResult> second = Refresh({});
  // Both snapshots are taken while the first run is still blocked, so any difference could only
  // come from the second run.
  std::map<std::string, std::string> after = Files();
  service_.release_pages();
  first_run.join();
  ASSERT_FALSE(second);
  EXPECT_EQ(second.error().kind, SodirErrorKind::Busy);
  EXPECT_EQ(message(second.error()),
            "workdir busy: another refresh run holds " + workdir_.root.string());
  EXPECT_EQ(after, before);

  // Once released, the first run completes: both outputs are written, both datasets are indexed
  // and no temporary files remain in csv.
  ASSERT_TRUE(*first) << message(first->error());
  EXPECT_EQ(ReadFile(csv("wellbore")),
            "OBJECTID,name,wkt_geometry\n0,f0,POINT(0 60)\n1,f1,POINT(1 60)\n2,f2,POINT(2 60)\n");
  EXPECT_NE(ReadFile(csv("_derived_temporal_field_licensee_hst")).find("2021-01-01"),
            std::string::npos);
  SodirResult<cache::SodirIndex> index = cache::SodirIndex::load(workdir_.root, service_.root());
  ASSERT_TRUE(index) << message(index.error());
  EXPECT_EQ(index->datasets.size(), 2u);
  EXPECT_THAT(TempFilesIn(workdir_.root / "csv"), IsEmpty());

  SodirResult<RefreshResult> third = Refresh(stems);  // the lock went with the first
  ASSERT_TRUE(third) << message(third.error());
  // The cached list comes out in name order, not in the order of the stems.
  EXPECT_THAT(third->report.cached, ElementsAre("field_licensee_hst", "wellbore"));
}

// A refresh killed with SIGKILL: a child process holds the workdir as a run
// does, with the files such a run leaves, and dies. The next refresh removes
// the temporary files of its own outputs and of the index, and keeps every
// other file, those that only look like temporaries included.
TEST_F(RefreshTest, AKilledRefreshLeavesTheNextFreeToStartAndItRemovesTheDeadRunsFiles) {
  fs::create_directories(workdir_.root / "csv");
  LockHolder killed(workdir_.root / "csv" / ".refresh.lock");
  ASSERT_TRUE(killed.holds());
  const fs::path csv_dir = workdir_.root / "csv";
  // The flag says whether the next refresh must delete the file. Deleted are temporaries of the
  // index and of names is_refresh_output accepts, including derived outputs this run does not
  // produce. Kept are temporaries of any other name, the index's .bak temporary, and a name ending
  // only in .tmp.
  const std::pair<fs::path, bool> leftovers[] = {
      {csv_dir / "wellbore.csv.tmp.Ab3dE9xY", true},
      {csv_dir / "_derived_wellbore.csv.tmp.00000000", true},
      {csv_dir / "_derived_temporal_field_licensee_hst.csv.tmp.zzzzzzzz", true},
      {csv_dir / "_derived_temporal_rejects.csv.tmp.Ab3dE9xY", true},
      {csv_dir / "_derived_discovery_play.csv.tmp.Ab3dE9xY", true},
      {csv_dir / "_derived_discovery_volume.csv.tmp.Ab3dE9xY", true},
      {workdir_.root / "sodir_index.json.tmp.00000000", true},
      {csv_dir / "export.tmp.20240131", false},
      {csv_dir / "backup-of-company.csv.tmp.20231231", false},
      {csv_dir / "my_notes.csv.tmp.Ab3dE9xY", false},  // no name a refresh writes
      {csv_dir / "notes.tmp", false},
      {workdir_.root / "sodir_index.json.bak.tmp.20240131", false},
      {workdir_.root / "latest-truthy.nt.bz2.tmp.20240131", false},
  };
  for (const auto& [path, removed] : leftovers) WriteFile(path, "left behind");
  // While the lock is held, a refresh is Busy and deletes nothing.
  ASSERT_EQ(Refresh({}).error().kind, SodirErrorKind::Busy);
  for (const auto& [path, removed] : leftovers) EXPECT_TRUE(fs::exists(path)) << path;

  // Ending the holder frees the lock for the next run.
  ASSERT_TRUE(killed.kill());

  SodirResult<RefreshResult> next = Refresh({"wellbore"});
  ASSERT_TRUE(next) << message(next.error());
  EXPECT_THAT(next->report.fetched, ElementsAre("wellbore"));
  // Kept files must also keep their contents, not just exist.
  for (const auto& [path, removed] : leftovers) {
    EXPECT_EQ(fs::exists(path), !removed) << path;
    if (!removed) {
      EXPECT_EQ(ReadFile(path), "left behind") << path;
    }
  }
  EXPECT_EQ(ReadFile(csv("wellbore")),
            "OBJECTID,name,wkt_geometry\n0,f0,POINT(0 60)\n1,f1,POINT(1 60)\n2,f2,POINT(2 60)\n");
}

// A refresh may write a dataset or catalogued derived table with the .csv extension, the
// valid-time copy of a table that has one, and the temporal rejects file. Bare names, other
// extensions, unknown derived names and the index are not outputs.
TEST(RefreshOutputTest, TheFilesARefreshMayWriteInItsCache) {
  const std::pair<std::string_view, bool> cases[] = {
      {"wellbore.csv", true},
      {"field_licensee_hst.csv", true},
      {"_derived_wellbore.csv", true},
      {"_derived_play_has_formation.csv", true},
      {"_derived_temporal_field_licensee_hst.csv", true},
      {"_derived_temporal_rejects.csv", true},
      {"_derived_discovery_play.csv", true},
      {"_derived_discovery_play_candidate.csv", true},
      {"_derived_field_play.csv", true},
      {"_derived_discovery_volume.csv", true},
      {"wellbore", false},
      {"wellbore.json", false},
      {"company.csv", true},
      {"backup-of-company.csv", false},
      {"_derived_temporal_wellbore.csv", false},  // wellbore has no valid-time copy
      {"_derived_unknown.csv", false},
      {"sodir_index.json", false},
      {"export", false},
  };
  for (const auto& [name, written] : cases) EXPECT_EQ(is_refresh_output(name), written) << name;
}

// A lone 0xff byte makes the licence file unreadable to the CSV reader, so the licence pass fails.
// The fetched dataset is already in the index because the save comes first.
TEST_F(RefreshTest, PreprocessingErrorsEndTheRefresh) {
  WriteFile(csv("petreg_licence"), "ptlPetregLicenceID\n\xff\n");
  SodirResult<RefreshResult> result = Refresh({"wellbore"});
  ASSERT_FALSE(result);
  EXPECT_TRUE(message(result.error()).starts_with("csv error: row ")) << message(result.error());
  SodirResult<cache::SodirIndex> index = cache::SodirIndex::load(workdir_.root, service_.root());
  ASSERT_TRUE(index) << message(index.error());
  EXPECT_TRUE(index->datasets.contains("wellbore"));  // saved before the preprocessing
}

}  // namespace
}  // namespace sodir::orchestrator
