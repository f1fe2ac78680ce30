/*
 * Runs enhance_discovery_play end to end on CSV files written into a fresh scratch directory and
 * compares the three derived CSV outputs either in full or by substring. Each test seeds
 * discovery.csv, wellbore.csv and play.csv, sometimes passes curated play rows, then checks the
 * returned EnhanceCounts and the files left behind. The header constants fix the exact column
 * order of each output. The last three tests fix what the pass does when an input is missing, when
 * a write fails and when an input cannot be parsed.
 */
#include "sodir/enhance/pass.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/scratch_dir.h"

namespace sodir::enhance {
namespace {

namespace fs = std::filesystem;
using testing_support::ReadFile;
using testing_support::ScratchDir;
using testing_support::WriteFile;

// Every expected link, candidate and field-play file starts with exactly one of these header
// lines, so an output with no rows equals its header alone.
constexpr const char* kLinkHeader =
    "dscNpdidDiscovery,plyNPDID,wlbNpdidWellbore,source,match_method,distance_m,"
    "age_compatibility,matched_ages,matched_hc_slots,wellbore_ages,play_ages,distance_method,"
    "inferred,candidate_tie_count,ambiguous,evidence_scope,source_url,source_accessed_on\n";
constexpr const char* kCandidateHeader =
    "dscNpdidDiscovery,plyNPDID,wlbNpdidWellbore,rejection_reason,match_method,distance_m,"
    "age_compatibility,matched_ages,matched_hc_slots,wellbore_ages,play_ages,distance_method\n";
constexpr const char* kFieldPlayHeader =
    "fldNpdidField,plyNPDID,match_method,inferred,source_label,source_url,source_accessed_on\n";

// Two plays with square outlines over longitudes 2 to 3: play 260 spans latitudes 59 to 60, and
// play 238 lies farther south, between 58 and 58.5. The names contain commas, so they are quoted.
constexpr const char* kPlays =
    "plyNPDID,plyName,plyAge,wkt_geometry\n"
    "260,\"nru,jm-1\",LATE JURASSIC,\"POLYGON((2 59, 3 59, 3 60, 2 60, 2 59))\"\n"
    "238,\"njl,jm-1\",EARLY JURASSIC,\"POLYGON((2 58, 3 58, 3 58.5, 2 58.5, 2 58))\"\n";

// One wellbore 0.009 degrees north of play 260's top edge, so it lies outside every play and can
// only be matched by distance; only its first age slot is filled.
constexpr const char* kWellbores =
    "wlbNpdidWellbore,wkt_geometry,wlbAgeWithHc1,wlbAgeWithHc2,wlbAgeWithHc3\n"
    "5001,POINT (2.5 60.009),JURASSIC,,\n";

// Each test gets its own ScratchDir, and the helpers resolve bare file names inside it.
class EnhanceTest : public ::testing::Test {
 protected:
  fs::path dir() const { return scratch_.path(); }
  void write(const char* name, const std::string& content) { WriteFile(dir() / name, content); }
  std::string read(const char* name) const { return ReadFile(dir() / name); }

  ScratchDir scratch_;
};

TEST_F(EnhanceTest, NearestPlayOfTheDesignatedWellbore) {
  write("discovery.csv",
        "dscNpdidDiscovery,dscName,fldNpdidField,fldName,wlbNpdidWellbore\n"
        "1001,X,,,5001\n");
  write("wellbore.csv", kWellbores);
  write("play.csv",
        "plyNPDID,plyName,plyAge,wkt_geometry\n"
        "260,\"nru,jm-1\",LATE JURASSIC,\"POLYGON((2 59, 3 59, 3 60, 2 60, 2 59))\"\n");
  // No curated tables are passed, so only the designated wellbore can link the discovery to a
  // play.
  auto counts = enhance_discovery_play(dir());
  ASSERT_TRUE(counts) << message(counts.error());
  // EnhanceCounts is compared field by field, so these six numbers follow the order of its fields.
  EXPECT_EQ(*counts, (EnhanceCounts{1, 0, 1, 0, 0, 0}));
  // The distance is the 0.009 degrees of latitude between the wellbore and the square's top edge,
  // turned into metres by the local projection. JURASSIC expands to three ages but the play holds
  // only Upper Jurassic, so the match is partial and comes from slot 1.
  EXPECT_EQ(read("_derived_discovery_play.csv"),
            std::string(kLinkHeader) +
                "1001,260,5001,sodir_designated_discovery_wellbore,nearest,1000.756,partial,"
                "\"[\"\"Upper Jurassic\"\"]\",[1],\"[\"\"Lower Jurassic\"\",\"\"Middle "
                "Jurassic\"\",\"\"Upper Jurassic\"\"]\",\"[\"\"Upper Jurassic\"\"]\","
                "local_equirectangular_polygon_boundary,true,1,false,"
                "designated_discovery_wellbore,,\n");
  // With a single play and no field data, the candidate and field-play outputs hold only their
  // headers.
  EXPECT_EQ(read("_derived_discovery_play_candidate.csv"), kCandidateHeader);
  EXPECT_EQ(read("_derived_field_play.csv"), kFieldPlayHeader);
}

TEST_F(EnhanceTest, InjectedCuratedTables) {
  constexpr std::string_view kUrl = "https://example.test/en/facts/plays/north-sea/x/";
  // The SNORRE row names a play that matches neither play in kPlays, and the expected field-play
  // output has no 43718 rows.
  const CuratedPlayRow fields[] = {
      {"GULLFAKS", "nru,jm-1", "Gullfaks", kUrl, "2026-09-08", 43686, 260},
      {"GULLFAKS", "njl,jm-1", "Gullfaks", kUrl, "2026-09-08", 43686, 238},
      {"SNORRE", "nru,jm-1 old", "Snorre", kUrl, "2026-09-08", 43718, 260},  // renamed play
  };
  const CuratedPlayRow discoveries[] = {
      {"34/10-1", "nru,jm-1", "34/10-1", kUrl, "2026-09-08", 1001, 260},
      {"34/7-1", "nru,jm-1", "34/7-1", kUrl, "2026-09-08", 1002, 260},
  };
  write("discovery.csv",
        "dscNpdidDiscovery,dscName,fldNpdidField,fldName,wlbNpdidWellbore\n"
        "1001,34/10-1,43686,GULLFAKS,5001\n"
        "1002,34/7-1 Snorre,43718,SNORRE,5001\n"  // name in another form
        "1003,X,43686,Gullfaks,\n"                // same field, other case: first name counts
        ",Y,43719,snorre,\n");                    // no discovery id
  write("wellbore.csv", kWellbores);
  write("play.csv", kPlays);
  // Both curated tables go in one argument, field rows before discovery rows.
  auto counts = enhance_discovery_play(dir(), {fields, discoveries});
  ASSERT_TRUE(counts) << message(counts.error());
  // 1001: the published link; no play contains the wellbore, so nothing more.
  // 1002: the nearest play (260) and a farther one (238).
  // 1003: no designated wellbore. The id-less row adds to unmatched.
  EXPECT_EQ(*counts, (EnhanceCounts{2, 0, 1, 2, 1, 2}));
  std::string links = read("_derived_discovery_play.csv");
  // A published link has no wellbore, distance or ages, is not inferred, and carries the curated
  // source columns.
  EXPECT_NE(links.find("\n1001,260,,34/10-1,published_discovery_example,,,[],[],[],[],,false,1,"
                       "false,discovery_published_example,https://example.test/en/facts/plays/"
                       "north-sea/x/,2026-09-08\n"),
            std::string::npos)
      << links;
  EXPECT_NE(links.find("\n1002,260,5001,sodir_designated_discovery_wellbore,nearest,"),
            std::string::npos);
  // Only the two GULLFAKS rows reach the field table, in curated order, each with its curated
  // label and source.
  EXPECT_EQ(read("_derived_field_play.csv"),
            std::string(kFieldPlayHeader) +
                "43686,260,published_example,false,Gullfaks,https://example.test/en/facts/plays/"
                "north-sea/x/,2026-09-08\n"
                "43686,238,published_example,false,Gullfaks,https://example.test/en/facts/plays/"
                "north-sea/x/,2026-09-08\n");
}

TEST_F(EnhanceTest, ContainedAndRejected) {
  // Discovery 10 comes before 9 in the file, so the output order shows that rows are sorted by
  // number rather than kept in file order.
  write("discovery.csv",
        "dscNpdidDiscovery,wlbNpdidWellbore\n"
        "10,5002\n9,5002\n");
  write("wellbore.csv",
        "wlbNpdidWellbore,wkt_geometry,wlbAgeWithHc1,wlbAgeWithHc2\n"
        "5002,POINT(2.5 59.5),JURASSIC,\n"
        "5002,POINT(200 59.5),TRIASSIC,\n");  // a bad point does not replace the good one
  // Play 300 covers longitudes 5 to 6 and so does not contain the wellbore at 2.5, 59.5; play 260
  // does contain it.
  write("play.csv",
        "plyNPDID,plyAge,wkt_geometry\n"
        "300,JURASSIC,\"POLYGON((5 59, 6 59, 6 60, 5 60, 5 59))\"\n"
        "260,LATE JURASSIC,\"POLYGON((2 59, 3 59, 3 60, 2 60, 2 59))\"\n");
  auto counts = enhance_discovery_play(dir());
  ASSERT_TRUE(counts) << message(counts.error());
  EXPECT_EQ(*counts, (EnhanceCounts{2, 2, 0, 0, 2, 0}));
  std::string links = read("_derived_discovery_play.csv");
  // A containing play gives the contains method with distance 0.000, and JURASSIC against LATE
  // JURASSIC is still only partial.
  EXPECT_NE(links.find("\n9,260,5002,sodir_designated_discovery_wellbore,contains,0.000,partial"),
            std::string::npos);
  EXPECT_LT(links.find("\n9,260"), links.find("\n10,260"));  // numeric order of discoveries
  std::string candidates = read("_derived_discovery_play_candidate.csv");
  // The play that does not contain the wellbore is kept as a rejected candidate, still measured by
  // nearest distance. Its JURASSIC age equals the wellbore's, which is where the full match in the
  // candidate file comes from.
  EXPECT_NE(candidates.find("\n9,300,5002,not_containing,nearest,"), std::string::npos);
  EXPECT_NE(candidates.find(",full,"), std::string::npos);
}

TEST_F(EnhanceTest, HeaderOnlyDiscoveries) {
  // With no discovery rows, all counts are zero and each output is rewritten as its header alone.
  write("discovery.csv", "dscNpdidDiscovery,wlbNpdidWellbore\n");
  write("wellbore.csv", kWellbores);
  write("play.csv", kPlays);
  auto counts = enhance_discovery_play(dir());
  ASSERT_TRUE(counts);
  EXPECT_EQ(*counts, EnhanceCounts{});
  EXPECT_EQ(read("_derived_discovery_play.csv"), kLinkHeader);
  EXPECT_EQ(read("_derived_discovery_play_candidate.csv"), kCandidateHeader);
  EXPECT_EQ(read("_derived_field_play.csv"), kFieldPlayHeader);
}

TEST_F(EnhanceTest, AMissingInputEmptiesOnlyThisPassesOutputs) {
  write("discovery.csv", "dscNpdidDiscovery,wlbNpdidWellbore\n1001,5001\n");
  write("wellbore.csv", kWellbores);
  // With play.csv a directory, the pass reads no plays and returns zero counts instead of an
  // error.
  fs::create_directory(dir() / "play.csv");  // a directory is no input
  // This old link output has the pass's own header, so it is reset to that header and the stale
  // CRLF row goes away.
  write("_derived_discovery_play.csv", std::string(kLinkHeader) + "1,2,3\r\n");
  // An output whose header is not the pass's own is left exactly as it was.
  const std::string foreign = "dscNpdidDiscovery,plyNPDID,other\n1,2,3\n";
  write("_derived_discovery_play_candidate.csv", foreign);
  auto counts = enhance_discovery_play(dir());
  ASSERT_TRUE(counts);
  EXPECT_EQ(*counts, EnhanceCounts{});
  EXPECT_EQ(read("_derived_discovery_play.csv"), kLinkHeader);
  EXPECT_EQ(read("_derived_discovery_play_candidate.csv"), foreign);
  // An output that did not exist is not created when an input is missing.
  EXPECT_FALSE(fs::exists(dir() / "_derived_field_play.csv"));
}

TEST_F(EnhanceTest, AFailedWriteKeepsTheOldOutput) {
  write("discovery.csv", "dscNpdidDiscovery,wlbNpdidWellbore\n1001,5001\n");
  write("wellbore.csv", kWellbores);
  write("play.csv", kPlays);
  write("_derived_field_play.csv", "old field plays\n");
  // A non-empty directory where the candidate output should go makes the rename of its temporary
  // file fail.
  fs::create_directories(dir() / "_derived_discovery_play_candidate.csv" / "x");
  auto counts = enhance_discovery_play(dir());
  ASSERT_FALSE(counts);
  // The temporary path ends in .tmp. followed by a suffix, so only the prefix of the message is
  // compared.
  EXPECT_TRUE(message(counts.error())
                  .starts_with("io error: rename " +
                               (dir() / "_derived_discovery_play_candidate.csv.tmp.").string()))
      << message(counts.error());
  // The link output was replaced before the candidate rename failed and keeps its new content,
  // while the field-play output still holds its old text.
  EXPECT_NE(read("_derived_discovery_play.csv").find("\n1001,260,"), std::string::npos);
  EXPECT_TRUE(fs::is_directory(dir() / "_derived_discovery_play_candidate.csv" / "x"));
  EXPECT_EQ(read("_derived_field_play.csv"), "old field plays\n");
  // The temporary file of the failed write is removed rather than left beside the outputs.
  EXPECT_TRUE(testing_support::TempFilesIn(dir()).empty());
}

TEST_F(EnhanceTest, AnUnreadableInputWritesNothing) {
  write("discovery.csv", "dscNpdidDiscovery,wlbNpdidWellbore\n1001,5001\n");
  // The wellbore row holds a byte the CSV reader rejects, so reading fails before any output is
  // written.
  write("wellbore.csv", "wlbNpdidWellbore\n\xff\n");
  write("play.csv", kPlays);
  auto counts = enhance_discovery_play(dir());
  ASSERT_FALSE(counts);
  EXPECT_TRUE(message(counts.error()).starts_with("csv error: row "));
  EXPECT_FALSE(fs::exists(dir() / "_derived_discovery_play.csv"));
}

}  // namespace
}  // namespace sodir::enhance
