/*
 * Tests preprocess over a directory of CSV files. Four join passes give licence children their
 * licence number, refill empty seismic progress survey ids from survey names, give strat_chrono
 * units their parent id and give announced blocks their block id. Other tests cover the
 * enhancement switch and how a malformed file stops the run. A pass's counter is empty when a file
 * it needs is absent; otherwise it counts child rows left without a value. Files come from literal
 * text, or from fixture copies with renamed headers or emptied columns, and lookup_map and
 * join_column are tested directly at the end.
 */
#include "sodir/preprocess/driver.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "sodir/table.h"
#include "support/file_time.h"
#include "support/fixtures.h"
#include "support/scratch_dir.h"
#include "support/sodir_table.h"

namespace sodir::preprocess {
namespace {

namespace fs = std::filesystem;
using testing_support::ReadFile;
using testing_support::ReadSodirTable;
using testing_support::ScratchDir;
using testing_support::WriteFile;
using Files = std::map<std::string, std::string>;
using Count = std::optional<uint64_t>;

// Runs without enhancement and with the given temporal stems. A failure is recorded and an empty
// report returned, so the test goes on.
PreprocessReport Preprocess(const fs::path& dir, std::vector<std::string_view> temporal = {}) {
  SodirResult<PreprocessReport> report = preprocess(dir, false, temporal, {});
  EXPECT_TRUE(report) << (report ? "" : message(report.error()));
  return report ? std::move(*report) : PreprocessReport{};
}

// Licences get ptl_id row numbers from 1, even without a key column. A child row whose key is
// empty or unknown gets an empty ptl_id and counts as a miss, as does every child row when the
// licences lack the key column. Licences that already carry ptl_id keep it, and a child that has
// ptl_id, even empty, is left alone and uncounted.
TEST(ForeignKeyPassesTest, JoinByNameIntoIdColumns) {
  struct Case {
    const char* what;
    Files before;
    // Seismic progress is rejoined in place only when its survey id column is wholly empty. The
    // later of duplicate survey names wins, matching is case-exact, and a survey with an empty id
    // is a miss. Units gain strat_chrono_parent_npdid unless it exists or the parent name column
    // is absent, and a unit with no parent name is a miss. Announced history gains blcNpdidBlock,
    // and every row misses when its block column is missing.
    Count petreg, seismic, chrono, announced;
    Files after;  // files that must hold exactly this afterwards
  } cases[] = {
      {"nothing present", {}, {}, {}, {}, {}, {}},
      {"children without their licences are left alone",
       {{"petreg_licence_message.csv", "ptlPetregLicenceID,m\nA,x\n"}},
       {},
       {},
       {},
       {},
       {{"petreg_licence_message.csv", "ptlPetregLicenceID,m\nA,x\n"}}},
      {"licences are numbered, children get the number of their licence",
       {{"petreg_licence.csv", "ptlPetregLicenceID,n\nA,1\nB,2\nC,3\n"},
        {"petreg_licence_licensee.csv", "ptlPetregLicenceID,c\nB,x\nZ,y\n,z\n"}},
       2,
       {},
       {},
       {},
       {{"petreg_licence.csv", "ptlPetregLicenceID,n,ptl_id\nA,1,1\nB,2,2\nC,3,3\n"},
        {"petreg_licence_licensee.csv", "ptlPetregLicenceID,c,ptl_id\nB,x,2\nZ,y,\n,z,\n"}}},
      {"a child with ptl_id, even empty, is neither rewritten nor counted",
       {{"petreg_licence.csv", "ptlPetregLicenceID,ptl_id\nA,7\n"},
        {"petreg_licence_operator.csv", "ptlPetregLicenceID,ptl_id\nA,\nQ,\n"},
        {"petreg_licence_message.csv", "ptlPetregLicenceID\nA\nQ\n"}},
       1,
       {},
       {},
       {},
       {{"petreg_licence.csv", "ptlPetregLicenceID,ptl_id\nA,7\n"},
        {"petreg_licence_operator.csv", "ptlPetregLicenceID,ptl_id\nA,\nQ,\n"},
        {"petreg_licence_message.csv", "ptlPetregLicenceID,ptl_id\nA,7\nQ,\n"}}},
      {"a licence column missing from the licences: every child row misses",
       {{"petreg_licence.csv", "ptlName\nA\n"}, {"petreg_licence_licensee.csv", "ptlName\nA\nB\n"}},
       2,
       {},
       {},
       {},
       {{"petreg_licence.csv", "ptlName,ptl_id\nA,1\n"},
        {"petreg_licence_licensee.csv", "ptlName,ptl_id\nA,\nB,\n"}}},
      {"an all-empty survey id column is joined again in its place; the later name wins",
       {{"seismic_acquisition.csv", "seaName,seaNpdidSurvey\nS1,10\nS2,20\nS1,11\nS3,\n"},
        {"seismic_acquisition_progress.csv",
         "seaNpdidSurvey,seaSurveyName,d\n,S1,a\n,S2,b\n,S3,c\n,,d\n,s1,e\n"}},
       {},
       3,
       {},
       {},
       {{"seismic_acquisition_progress.csv",
         "seaNpdidSurvey,seaSurveyName,d\n11,S1,a\n20,S2,b\n,S3,c\n,,d\n,s1,e\n"}}},
      {"one survey id is enough to leave the progress alone",
       {{"seismic_acquisition.csv", "seaName,seaNpdidSurvey\nS1,10\n"},
        {"seismic_acquisition_progress.csv", "seaNpdidSurvey,seaSurveyName\n,S1\n5,S1\n"}},
       {},
       0,
       {},
       {},
       {{"seismic_acquisition_progress.csv", "seaNpdidSurvey,seaSurveyName\n,S1\n5,S1\n"}}},
      {"progress without surveys",
       {{"seismic_acquisition_progress.csv", "seaSurveyName\nS1\n"}},
       {},
       {},
       {},
       {},
       {{"seismic_acquisition_progress.csv", "seaSurveyName\nS1\n"}}},
      {"units get their parent's id; no parent name is a miss",
       {{"strat_chrono.csv",
         "NPDID_strat_chrono,strat_chrono_name,strat_chrono_parent_name\n"
         "1,Jurassic,\n2,Upper Jurassic,Jurassic\n3,Oxfordian,Upper Jurassic\n4,X,Nowhere\n"}},
       {},
       {},
       2,
       {},
       {{"strat_chrono.csv",
         "NPDID_strat_chrono,strat_chrono_name,strat_chrono_parent_name,"
         "strat_chrono_parent_npdid\n"
         "1,Jurassic,,\n2,Upper Jurassic,Jurassic,1\n3,Oxfordian,Upper Jurassic,2\n"
         "4,X,Nowhere,\n"}}},
      {"units without a parent name column",
       {{"strat_chrono.csv", "NPDID_strat_chrono,strat_chrono_name\n1,Jurassic\n"}},
       {},
       {},
       0,
       {},
       {{"strat_chrono.csv", "NPDID_strat_chrono,strat_chrono_name\n1,Jurassic\n"}}},
      {"an empty units file",
       {{"strat_chrono.csv", ""}},
       {},
       {},
       0,
       {},
       {{"strat_chrono.csv", ""}}},
      {"units with a parent id already",
       {{"strat_chrono.csv",
         "strat_chrono_name,strat_chrono_parent_name,strat_chrono_parent_npdid\nA,B,9\n"}},
       {},
       {},
       0,
       {},
       {{"strat_chrono.csv",
         "strat_chrono_name,strat_chrono_parent_name,strat_chrono_parent_npdid\nA,B,9\n"}}},
      {"announced blocks get the block id; a block without an id adds nothing",
       {{"block.csv", "blcName,blcNpdidBlock\n1/2,100\n1/3,\n"},
        {"announced_history.csv", "block,round\n1/2,r1\n1/3,r2\n"}},
       {},
       {},
       {},
       1,
       {{"announced_history.csv", "block,round,blcNpdidBlock\n1/2,r1,100\n1/3,r2,\n"}}},
      {"announced blocks without a block column all miss",
       {{"block.csv", "blcName,blcNpdidBlock\n1/2,100\n"},
        {"announced_history.csv", "round\nr1\n"}},
       {},
       {},
       {},
       1,
       {{"announced_history.csv", "round,blcNpdidBlock\nr1,\n"}}},
  };
  // Each case runs in a fresh scratch directory, so no files carry over between cases.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    for (const auto& [name, content] : c.before) WriteFile(dir.path() / name, content);
    PreprocessReport report = Preprocess(dir.path());
    EXPECT_EQ(report.petreg_licence_pk, c.petreg);
    EXPECT_EQ(report.seismic_progress_fk, c.seismic);
    EXPECT_EQ(report.chrono_parent_fk, c.chrono);
    EXPECT_EQ(report.announced_block_fk, c.announced);
    for (const auto& [name, content] : c.after) EXPECT_EQ(ReadFile(dir.path() / name), content);
  }
}

// discovery.csv cannot be parsed, so a passing run shows nothing reads it with enhancement off.
// Every enhancement counter stays zero and no derived file is written.
TEST(ForeignKeyPassesTest, EnhancementOffLeavesItsCountersAndFilesAlone) {
  ScratchDir dir;
  WriteFile(dir.path() / "discovery.csv", "\xff\n");  // unreadable if anything read it
  PreprocessReport report = Preprocess(dir.path());
  for (uint64_t count :
       {report.discovery_play_links, report.discovery_play_contained, report.discovery_play_nearest,
        report.discovery_play_unmatched, report.discovery_play_candidates, report.field_play_links,
        report.discovery_volume_discovery, report.discovery_volume_field_fallback,
        report.discovery_volume_null}) {
    EXPECT_EQ(count, 0u);
  }
  EXPECT_TRUE(report.derived.counts.empty());
  EXPECT_FALSE(fs::exists(dir.path() / "_derived_discovery_play.csv"));
}

// Discovery 3 has its own reserves row and counts once under discovery. Discoveries 1 and 2 have
// none and end up among the two nulls, with none falling back to their field.
TEST(ForeignKeyPassesTest, EnhancementRunsTheVolumePass) {
  ScratchDir dir;
  WriteFile(dir.path() / "discovery.csv",
            "dscNpdidDiscovery,fldNpdidField\n1,F\n2,F\n3,\n");
  WriteFile(dir.path() / "discovery_reserves.csv",
            "dscNpdidDiscovery,dscRecoverableOil,dscDateOffResEstDisplay\n3,4.5,2020-12-31\n");
  SodirResult<PreprocessReport> report = preprocess(dir.path(), true, {}, {});
  ASSERT_TRUE(report) << message(report.error());
  EXPECT_EQ(report->discovery_volume_discovery, 1u);
  EXPECT_EQ(report->discovery_volume_field_fallback, 0u);
  EXPECT_EQ(report->discovery_volume_null, 2u);
  EXPECT_TRUE(fs::is_regular_file(dir.path() / "_derived_discovery_volume.csv"));
}

// A copy of the fixture `name` under `dir`, its headers renamed by `renames`
// and the cells of the columns in `emptied` cleared.
void CopyFixture(const fs::path& dir, const std::string& name,
                 const std::map<std::string, std::string>& renames = {},
                 const std::vector<std::string>& emptied = {}) {
  SodirResult<SodirTable> table =
      SodirTable::read(testing_support::FixturePath("sodir/factpages-2013/" + name));
  ASSERT_TRUE(table) << message(table.error());
  for (std::string& header : table->headers) {
    if (auto it = renames.find(header); it != renames.end()) header = it->second;
  }
  for (const std::string& column : emptied) {
    // Each emptied column must exist in the fixture, since its index is dereferenced without a
    // check.
    size_t index = *table->column_index(column);
    for (CsvRow& row : table->rows) row[index].clear();
  }
  // An ASSERT in a void helper only returns from the helper; the failure still fails the calling
  // test.
  ASSERT_TRUE(table->write(dir / name));
}

TEST(ForeignKeyPassesTest, RealPetregLicencesJoinEveryChild) {
  ScratchDir dir;
  std::map<std::string, std::string> key = {{"ptlName", "ptlPetregLicenceID"}};
  CopyFixture(dir.path(), "petreg_licence.csv", key);
  CopyFixture(dir.path(), "petreg_licence_licensee.csv", key);
  CopyFixture(dir.path(), "petreg_licence_operator.csv", key);
  CopyFixture(dir.path(), "petreg_licence_message.csv", {{"prlName", "ptlPetregLicenceID"}});
  PreprocessReport report = Preprocess(dir.path());
  // With the key column renamed into place, every child row finds its licence, so there are no
  // misses.
  EXPECT_EQ(report.petreg_licence_pk, 0u);

  SodirTable parent = ReadSodirTable(dir.path() / "petreg_licence.csv");
  ASSERT_EQ(parent.headers.back(), "ptl_id");
  std::map<std::string, std::string> number_of;
  for (size_t i = 0; i < parent.rows.size(); ++i) {
    EXPECT_EQ(parent.rows[i].back(), std::to_string(i + 1));
    // number_of maps each licence, keyed by the parent's first column, to the number it was given.
    // The at() below fails the test on any child key not found there.
    number_of[parent.rows[i][0]] = parent.rows[i].back();
  }
  EXPECT_EQ(number_of.size(), 100u);
  size_t children = 0;
  for (const char* name : {"petreg_licence_licensee.csv", "petreg_licence_operator.csv",
                           "petreg_licence_message.csv"}) {
    SodirTable child = ReadSodirTable(dir.path() / name);
    ASSERT_EQ(child.headers.back(), "ptl_id");
    size_t key_column = *child.column_index("ptlPetregLicenceID");
    for (const CsvRow& row : child.rows) EXPECT_EQ(row.back(), number_of.at(row[key_column]));
    children += child.rows.size();
  }
  // These are the row counts of the three child fixtures, every row of which was checked against
  // its licence.
  EXPECT_EQ(children, 293u + 98u + 250u);
}

TEST(ForeignKeyPassesTest, RealFilesAsExportedMissTheirKeys) {
  ScratchDir dir;
  for (const char* name : {"petreg_licence.csv", "petreg_licence_licensee.csv",
                           "petreg_licence_operator.csv", "petreg_licence_message.csv",
                           "seismic_acquisition.csv", "seismic_acquisition_progress.csv"}) {
    CopyFixture(dir.path(), name);
  }
  std::string progress = ReadFile(dir.path() / "seismic_acquisition_progress.csv");
  PreprocessReport report = Preprocess(dir.path());
  // As exported, the petreg files have no ptlPetregLicenceID column, so every child row misses and
  // the count is the total of child rows. The progress file already has its survey ids and is left
  // byte for byte.
  EXPECT_EQ(report.petreg_licence_pk, 293u + 98u + 250u);  // no ptlPetregLicenceID column
  EXPECT_EQ(report.seismic_progress_fk, 0u);               // survey ids already filled
  EXPECT_EQ(ReadFile(dir.path() / "seismic_acquisition_progress.csv"), progress);
}

TEST(ForeignKeyPassesTest, RealSurveyNamesGiveBackTheirIds) {
  ScratchDir dir;
  SodirTable original = ReadSodirTable(
      testing_support::FixturePath("sodir/factpages-2013/seismic_acquisition_progress.csv"));
  CopyFixture(dir.path(), "seismic_acquisition.csv");
  // The name column is renamed into place and every id is cleared, so the whole id column is empty
  // and the pass rejoins it by name.
  CopyFixture(dir.path(), "seismic_acquisition_progress.csv",
              {{"seaProgressText2", "seaSurveyName"}}, {"seaNpdidSurvey"});
  PreprocessReport report = Preprocess(dir.path());
  EXPECT_EQ(report.seismic_progress_fk, 3u);

  SodirTable joined = ReadSodirTable(dir.path() / "seismic_acquisition_progress.csv");
  // The header count is unchanged because ids are written back into their own column, not
  // appended.
  ASSERT_EQ(joined.headers.size(), original.headers.size());
  size_t id = *joined.column_index("seaNpdidSurvey");
  size_t name = *joined.column_index("seaSurveyName");
  ASSERT_EQ(joined.rows.size(), 253u);
  size_t restored = 0;
  for (size_t i = 0; i < joined.rows.size(); ++i) {
    if (joined.rows[i][name] == "no1101") {
      EXPECT_EQ(joined.rows[i][id], "");
    } else {
      EXPECT_EQ(joined.rows[i][id], original.rows[i][id]) << i;
      ++restored;
    }
  }
  // 250 of the 253 rows get their original id back; the 3 rows named no1101 stay empty and are the
  // 3 misses.
  EXPECT_EQ(restored, 250u);
}

TEST(ForeignKeyPassesTest, RenumberedLicencesRejoinChildrenThatHaveIds) {
  ScratchDir dir;
  // The parent was refetched without licence B: row numbers have shifted.
  WriteFile(dir.path() / "petreg_licence.csv", "ptlPetregLicenceID\nA\nC\n");
  WriteFile(dir.path() / "petreg_licence_operator.csv",
            "ptlPetregLicenceID,ptl_id,x\nA,1,a\nB,2,b\nC,3,c\n");
  PreprocessReport report = Preprocess(dir.path());
  // Because the licences were numbered afresh in this run, children that already hold ptl_id are
  // joined again: C moves from 3 to 2, and B, now gone, is emptied and is the one miss.
  EXPECT_EQ(report.petreg_licence_pk, 1u);
  EXPECT_EQ(ReadFile(dir.path() / "petreg_licence_operator.csv"),
            "ptlPetregLicenceID,ptl_id,x\nA,1,a\nB,,b\nC,2,c\n");
}

TEST(ForeignKeyPassesTest, SecondRunRewritesNothing) {
  ScratchDir dir;
  Files files = {
      {"petreg_licence.csv", "ptlPetregLicenceID\nA\nB\n"},
      {"petreg_licence_message.csv", "ptlPetregLicenceID\nB\n"},
      {"petreg_licence_licensee.csv", "ptlPetregLicenceID\nA\n"},
      {"petreg_licence_operator.csv", "ptlPetregLicenceID\nA\n"},
      {"seismic_acquisition.csv", "seaName,seaNpdidSurvey\nS,1\n"},
      {"seismic_acquisition_progress.csv", "seaSurveyName\nS\n"},
      {"strat_chrono.csv",
       "NPDID_strat_chrono,strat_chrono_name,strat_chrono_parent_name\n1,J,\n2,UJ,J\n"},
      {"block.csv", "blcName,blcNpdidBlock\nb,1\n"},
      {"announced_history.csv", "block\nb\n"},
  };
  for (const auto& [name, content] : files) WriteFile(dir.path() / name, content);
  PreprocessReport first = Preprocess(dir.path());
  EXPECT_EQ(first.petreg_licence_pk, 0u);
  EXPECT_EQ(first.seismic_progress_fk, 0u);
  // The only miss in the first run is the unit J, which has no parent name.
  EXPECT_EQ(first.chrono_parent_fk, 1u);
  EXPECT_EQ(first.announced_block_fk, 0u);
  for (const auto& [name, content] : files) {
    // A fixed old modification time on every file lets the check below catch any rewrite, even one
    // with identical bytes.
    testing_support::SetModificationTime(dir.path() / name, 1000000000);
  }
  // Every join column is now present, so the second run counts nothing and must write nothing.
  PreprocessReport second = Preprocess(dir.path());
  EXPECT_EQ(second.petreg_licence_pk, 0u);
  EXPECT_EQ(second.seismic_progress_fk, 0u);
  EXPECT_EQ(second.chrono_parent_fk, 0u);
  EXPECT_EQ(second.announced_block_fk, 0u);
  for (const auto& [name, content] : files) {
    struct stat info;
    ASSERT_EQ(::stat((dir.path() / name).c_str(), &info), 0);
    // st_mtim is the POSIX timestamp with nanoseconds; only its seconds are compared.
    EXPECT_EQ(info.st_mtim.tv_sec, 1000000000) << name;
  }
}

TEST(ForeignKeyPassesTest, OverlongChildRowStopsTheRunAndKeepsTheFile) {
  ScratchDir dir;
  WriteFile(dir.path() / "petreg_licence.csv", "ptlPetregLicenceID\nA\n");
  WriteFile(dir.path() / "seismic_acquisition.csv", "seaName,seaNpdidSurvey\nS,1\n");
  const std::string progress = "seaSurveyName\nS\nS,extra\n";
  WriteFile(dir.path() / "seismic_acquisition_progress.csv", progress);
  const std::string units = "strat_chrono_name,strat_chrono_parent_name\nA,\n";
  WriteFile(dir.path() / "strat_chrono.csv", units);
  WriteFile(dir.path() / "tuf.csv", "tufDateValidFrom,tufDateValidTo\n");
  std::vector<std::string_view> temporal = {"tuf"};
  SodirResult<PreprocessReport> report = preprocess(dir.path(), false, temporal, {});
  // Passes run in a fixed order, and a malformed row stops the run. The licence pass before it has
  // already written ptl_id, and the bad progress file is kept byte for byte. The later
  // strat_chrono and temporal passes never run, so the units file is unchanged and no temporal
  // copy or rejects file is written.
  ASSERT_FALSE(report);
  std::string text = message(report.error());
  EXPECT_TRUE(text.starts_with("csv error: row ")) << text;
  EXPECT_NE(text.find("found record with 3 fields, but the previous record has 2 fields"),
            std::string::npos)
      << text;
  EXPECT_EQ(ReadFile(dir.path() / "seismic_acquisition_progress.csv"), progress);
  EXPECT_EQ(ReadFile(dir.path() / "petreg_licence.csv"), "ptlPetregLicenceID,ptl_id\nA,1\n");
  EXPECT_EQ(ReadFile(dir.path() / "strat_chrono.csv"), units);
  EXPECT_FALSE(fs::exists(dir.path() / "_derived_temporal_tuf.csv"));
  EXPECT_FALSE(fs::exists(dir.path() / "_derived_temporal_rejects.csv"));
}

TEST(LookupTest, MapsAndJoinsExactTexts) {
  SodirTable parent{{"k", "v", "k"},
                    {{"a", "1", "x"},
                     {"A", "2", "y"},
                     {"a", "3", "z"},
                     {"", "4", ""},
                     {"b", "", ""},
                     {" a", "5", ""}}};
  // lookup_map keys on the first column named k, skips rows whose key or value is empty, and lets
  // a later duplicate key replace an earlier one. Text matches exactly, so A and " a" are keys of
  // their own, and a missing key or value column gives an empty map.
  LookupMap map = lookup_map(parent, "k", "v");
  EXPECT_EQ(map.size(), 3u);
  EXPECT_EQ(map.at("a"), "3");
  EXPECT_EQ(map.at("A"), "2");
  EXPECT_EQ(map.at(" a"), "5");
  EXPECT_TRUE(lookup_map(parent, "k", "missing").empty());
  EXPECT_TRUE(lookup_map(parent, "missing", "v").empty());

  SodirTable child{{"key"}, {{"a"}, {"b"}, {""}, {"a "}, {"A"}}};
  // join_column gives one value per child row, empty on a miss, and counts the misses. Here b has
  // no entry, and neither the empty key nor "a " with its trailing space matches.
  JoinedColumn joined = join_column(child, "key", map);
  EXPECT_EQ(joined.values, (std::vector<std::string>{"3", "", "", "", "2"}));
  EXPECT_EQ(joined.misses, 3u);
  LookupMap with_empty_key = {{"", "9"}};
  // An empty child key is a miss even when the map holds an empty key. This map holds nothing
  // else, so all five rows miss, as they do below when the child column is missing.
  joined = join_column(child, "key", with_empty_key);
  EXPECT_EQ(joined.values[2], "");
  EXPECT_EQ(joined.misses, 5u);
  joined = join_column(child, "other", map);
  EXPECT_EQ(joined.values, std::vector<std::string>(5));
  EXPECT_EQ(joined.misses, 5u);
}

}  // namespace
}  // namespace sodir::preprocess
