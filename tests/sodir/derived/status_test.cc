/*
 * Checks the status tables built from wellbore, facility and pipeline. These are derived wellbore
 * rows with an outcome and an existence window, per-entity status histories with a basis column,
 * and the status vocabularies. The tables run through run_registry as in a pass. The period
 * functions are also called directly on in-memory tables.
 */
#include "sodir/derived/status.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/scratch_dir.h"

namespace sodir::derived {
namespace {

namespace fs = std::filesystem;
using testing_support::ReadFile;
using testing_support::ScratchDir;
using testing_support::WriteFile;

using Counts = std::map<std::string, uint64_t, std::less<>>;

// Runs only the named derived tables over dir.
SodirResult<DerivedCounters> RunPass(const fs::path& dir, std::vector<std::string_view> names) {
  return run_registry(dir, names);
}

// The well vocabulary in both tests starts with this list and its phase_order. Statuses outside it
// follow with an empty order.
constexpr std::string_view kKnownStatuses =
    "name,phase_order\n"
    "PERMITTED,1\nPREDRILLING,2\nPREDRILLED,3\nDRILLING,4\nCOMPLETED,5\n"
    "RE-CLASS TO DEV,6\nRE-CLASS TO TEST,7\nONLINE/OPERATIONAL,8\nPRODUCING,9\n"
    "INJECTING,10\nPRODUCING/INJECTING,11\nSUSPENDED,12\nCLOSED,13\nPLUGGED,14\nP&A,15\n"
    "WILL NEVER BE DRILLED,16\n";

TEST(WellboreStatusTest, OutcomesWindowsHistoryAndVocabulary) {
  ScratchDir dir;
  // Entry dates come as ISO text, as eight digits and as a plain number, and all are read into
  // dates. The last row has no id.
  WriteFile(dir.path() / "wellbore.csv",
            "wlbWellboreName,wlbNpdidWellbore,wlbStatus,wlbEntryDate,wlbCompletionDate,"
            "wlbDateReclass,wlbDateUpdated\n"
            "15/9-1,101,PRODUCING,1990-01-01,1990-06-10,2001-01-01,2013-05-08\n"
            "15/9-2,102,RE-CLASS TO DEV,19930301,,1995-04-01,\n"
            "15/9-3,103, JUNKED ,1955-03-01,,,1958-07-01\n"
            "15/9-4,104,drilling,1104537600000,,,\n"
            "15/9-5,105,SUSPENDED,,,,\n"
            "15/9-6,,BLOWOUT,,1998-02-01,,\n");
  auto counters = RunPass(
      dir.path(), {"_derived_wellbore", "_derived_wellbore_status_hst", "_derived_well_status"});
  ASSERT_TRUE(counters) << message(counters.error());
  // There are seven history lines over four ids, the empty id included. wellbore_outcomes counts
  // the JUNKED and BLOWOUT rows.
  EXPECT_EQ(counters->counts, (Counts{{"well_status_periods", 7},
                                      {"well_status_wells", 4},
                                      {"wellbore_never_active", 2},
                                      {"wellbore_outcomes", 2}}));
  // The outcome is the trimmed status for JUNKED and BLOWOUT, and empty otherwise. 15/9-3 takes
  // its window from wlbDateUpdated, not its entry date. 15/9-5 has no date at all and gets
  // 2000-01-01 at both ends.
  EXPECT_EQ(ReadFile(dir.path() / "_derived_wellbore.csv"),
            "wlbWellboreName,wlbNpdidWellbore,wlbStatus,wlbEntryDate,wlbCompletionDate,"
            "wlbDateReclass,wlbDateUpdated,wlbOutcome,existsFrom,existsTo\n"
            "15/9-1,101,PRODUCING,1990-01-01,1990-06-10,2001-01-01,2013-05-08,,1990-01-01,\n"
            "15/9-2,102,RE-CLASS TO DEV,19930301,,1995-04-01,,,1993-03-01,\n"
            "15/9-3,103, JUNKED ,1955-03-01,,,1958-07-01,JUNKED,1958-07-01,1958-07-01\n"
            "15/9-4,104,drilling,1104537600000,,,,,2005-01-01,\n"
            "15/9-5,105,SUSPENDED,,,,,,2000-01-01,2000-01-01\n"
            "15/9-6,,BLOWOUT,,1998-02-01,,,BLOWOUT,1998-02-01,\n");
  // 101 switches to PRODUCING at its completion date as inferred-start, and 102 keeps its
  // re-classification as reported from wlbDateReclass. 104's lower-case status differs from
  // DRILLING, so it follows as inferred-start. 103 and 105 get no history, and the BLOWOUT row
  // keeps COMPLETED open.
  EXPECT_EQ(ReadFile(dir.path() / "_derived_wellbore_status_hst.csv"),
            "wlbNpdidWellbore,status,validFrom,validTo,basis\n"
            "101,DRILLING,1990-01-01,1990-06-10,reported\n"
            "101,PRODUCING,1990-06-10,,inferred-start\n"
            "102,DRILLING,1993-03-01,1995-04-01,reported\n"
            "102,RE-CLASS TO DEV,1995-04-01,,reported\n"
            "104,DRILLING,2005-01-01,2005-01-01,reported\n"
            "104,drilling,2005-01-01,,inferred-start\n"
            ",COMPLETED,1998-02-01,,reported\n");
  // Only the unknown lower-case "drilling" is added; JUNKED and BLOWOUT are not.
  EXPECT_EQ(ReadFile(dir.path() / "_derived_well_status.csv"),
            std::string(kKnownStatuses) + "drilling,\n");
}

TEST(WellboreStatusTest, WithoutRowsOrColumns) {
  ScratchDir dir;
  // There is only a name column: no ids, statuses or dates.
  WriteFile(dir.path() / "wellbore.csv", "wlbName\nA\n");
  auto counters = RunPass(
      dir.path(), {"_derived_wellbore", "_derived_wellbore_status_hst", "_derived_well_status"});
  ASSERT_TRUE(counters) << message(counters.error());
  EXPECT_EQ(counters->counts, (Counts{{"well_status_periods", 0},
                                      {"well_status_wells", 0},
                                      {"wellbore_never_active", 1},
                                      {"wellbore_outcomes", 0}}));
  // The dateless row gets the 2000-01-01 window and counts as never active.
  EXPECT_EQ(ReadFile(dir.path() / "_derived_wellbore.csv"),
            "wlbName,wlbOutcome,existsFrom,existsTo\nA,,2000-01-01,2000-01-01\n");
  EXPECT_EQ(ReadFile(dir.path() / "_derived_wellbore_status_hst.csv"),
            "wlbNpdidWellbore,status,validFrom,validTo,basis\n");
  // An empty history still leaves the known statuses.
  EXPECT_EQ(ReadFile(dir.path() / "_derived_well_status.csv"), kKnownStatuses);
}

TEST(FacilityStatusTest, HistoriesAndVocabulary) {
  ScratchDir dir;
  // History starts at fclStartupDate. 202 and 205, the latter dated 1959-12-31, get none, while
  // 206 at 1960-01-01 does.
  WriteFile(dir.path() / "facility.csv",
            "fclName,fclNpdidFacility,fclPhase,fclStartupDate,fclDateShutdown,fclDateRemoved\n"
            "A,201,IN SERVICE,1998-07-01,,\n"
            "B,202,FUTURE,2030-01-01,,\n"
            "C,203,SHUT DOWN,1985-01-01,2010-05-01,\n"
            "D,204,REMOVED,1985-01-01,,\n"
            "E,205,IN SERVICE,1959-12-31,,\n"
            "F,206,IN SERVICE,1960-01-01,,\n");
  WriteFile(dir.path() / "pipeline.csv",
            "pplName,pplNpdidPipeline,pplCurrentPhase,pplCurrentPhaseFromDate\n"
            "P1, 301 ,IN SERVICE,2001-10-01\n"
            "P2,302,IN SERVICE,\n"
            "P3,303,,2001-10-01\n"
            "P4,304,DECOMMISSIONED,1959-12-31\n"
            "P5,305, DECOMMISSIONED,1960-01-01\n");
  std::vector<std::string_view> names = {
      "_derived_facility_status_hst", "_derived_pipeline_status_hst", "_derived_facility_status"};
  auto counters = RunPass(dir.path(), names);
  ASSERT_TRUE(counters) << message(counters.error());
  EXPECT_EQ(counters->counts,
            (Counts{{"facility_status_periods", 6}, {"pipeline_status_periods", 2}}));
  // 203 is IN SERVICE until fclDateShutdown and SHUT DOWN after it. 204 has no removal date, so
  // REMOVED follows as inferred-start after a one-day IN SERVICE period.
  EXPECT_EQ(ReadFile(dir.path() / "_derived_facility_status_hst.csv"),
            "fclNpdidFacility,status,validFrom,validTo,basis\n"
            "201,IN SERVICE,1998-07-01,,reported\n"
            "203,IN SERVICE,1985-01-01,2010-05-01,reported\n"
            "203,SHUT DOWN,2010-05-01,,reported\n"
            "204,IN SERVICE,1985-01-01,1985-01-01,reported\n"
            "204,REMOVED,1985-01-01,,inferred-start\n"
            "206,IN SERVICE,1960-01-01,,reported\n");
  // Pipeline ids and phases are trimmed. A pipeline that lacks a phase or a from-date, or is dated
  // 1959-12-31, gives no period.
  EXPECT_EQ(ReadFile(dir.path() / "_derived_pipeline_status_hst.csv"),
            "pplNpdidPipeline,status,validFrom,validTo,basis\n"
            "301,IN SERVICE,2001-10-01,,reported\n"
            "305,DECOMMISSIONED,1960-01-01,,reported\n");
  // The vocabulary is the distinct statuses of both histories in byte order. FUTURE has no period,
  // so it is absent.
  EXPECT_EQ(ReadFile(dir.path() / "_derived_facility_status.csv"),
            "name\nDECOMMISSIONED\nIN SERVICE\nREMOVED\nSHUT DOWN\n");

  // Without pipelines the vocabulary is the facilities'; without facilities
  // it goes with them, whatever the pipelines say.
  fs::rename(dir.path() / "pipeline.csv", dir.path() / "pipeline.keep");
  // With pipeline.csv gone, the pipeline history is removed and the vocabulary drops
  // DECOMMISSIONED.
  ASSERT_TRUE(RunPass(dir.path(), names));
  EXPECT_FALSE(fs::exists(dir.path() / "_derived_pipeline_status_hst.csv"));
  EXPECT_EQ(ReadFile(dir.path() / "_derived_facility_status.csv"),
            "name\nIN SERVICE\nREMOVED\nSHUT DOWN\n");
  fs::rename(dir.path() / "pipeline.keep", dir.path() / "pipeline.csv");
  fs::remove(dir.path() / "facility.csv");
  // Without facility.csv both facility outputs go, though the pipelines remain and their history
  // is still built.
  counters = RunPass(dir.path(), names);
  ASSERT_TRUE(counters);
  EXPECT_EQ(counters->counts, (Counts{{"pipeline_status_periods", 2}}));
  EXPECT_FALSE(fs::exists(dir.path() / "_derived_facility_status.csv"));
  EXPECT_FALSE(fs::exists(dir.path() / "_derived_facility_status_hst.csv"));
}

TEST(FacilityStatusTest, AnUnreadablePipelineFileFailsTheVocabulary) {
  ScratchDir dir;
  WriteFile(dir.path() / "facility.csv",
            "fclNpdidFacility,fclPhase,fclStartupDate\n1,X,2000-01-01\n");
  // The facility vocabulary also reads pipeline.csv, so a pipeline cell rejected as invalid UTF-8
  // fails it.
  WriteFile(dir.path() / "pipeline.csv", "pplCurrentPhase\n\xFF\n");
  auto counters = RunPass(dir.path(), {"_derived_facility_status"});
  ASSERT_FALSE(counters);
  // The error text here lacks the "csv error: " prefix that message() adds, and nothing is
  // written.
  EXPECT_EQ(counters.error().text,
            "row " + (dir.path() / "pipeline.csv").string() +
                ": CSV parse error: record 1 (line 2, field: 0, byte: 16): invalid utf-8: invalid "
                "UTF-8 in field 0 near byte index 0");
  EXPECT_FALSE(fs::exists(dir.path() / "_derived_facility_status.csv"));
}

TEST(StatusPeriodsTest, TableFunctionsGiveEveryRowOrEveryQualifyingPipeline) {
  // Wellbore ids are trimmed and each row gets an entry. A row has no periods when its entry date
  // is empty.
  SodirTable wellbore{{"wlbNpdidWellbore", "wlbEntryDate", "wlbStatus"},
                      {{" 7 ", "2001-05-01", "DRILLING"}, {"8", "", "PRODUCING"}}};
  auto wells = wellbore_status_periods(wellbore);
  ASSERT_EQ(wells.size(), 2u);
  EXPECT_EQ(wells[0].first, "7");
  ASSERT_EQ(wells[0].second.size(), 1u);
  EXPECT_EQ(wells[0].second[0].status, "DRILLING");
  EXPECT_TRUE(wells[1].second.empty());

  // A facility row without a startup date keeps its entry with no periods.
  SodirTable facility{{"fclNpdidFacility", "fclPhase"}, {{"1", "IN SERVICE"}}};
  auto facilities = facility_status_periods(facility);
  ASSERT_EQ(facilities.size(), 1u);
  EXPECT_TRUE(facilities[0].second.empty());

  // Each pipeline yields one period rather than a list, and those without a from-date are left
  // out. The eight-digit date still parses.
  SodirTable pipeline{{"pplNpdidPipeline", "pplCurrentPhase", "pplCurrentPhaseFromDate"},
                      {{"1", "IN SERVICE", ""}, {"2", "IN SERVICE", "20011001"}}};
  auto pipelines = pipeline_status_periods(pipeline);
  ASSERT_EQ(pipelines.size(), 1u);
  EXPECT_EQ(pipelines[0].first, "2");
  EXPECT_EQ(pipelines[0].second.valid_from.to_string(), "2001-10-01");
}

}  // namespace
}  // namespace sodir::derived
