/*
 * Checks find_commit_marker and commit_age_days against directory layouts built in a scratch
 * directory. A table of LayoutCase entries each fills a fresh graph folder and names the marker
 * expected back: the flat disk_graph_meta.json, the CURRENT pointer file, or none. The helpers
 * write the flat meta file, the text of CURRENT, and a meta file inside generations/<name>, which
 * is where a pointer naming <name> resolves. The age tests move file modification times relative
 * to now and check the age reported in days.
 */
#include "workdir/disk_graph.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>

#include "support/scratch_dir.h"

namespace workdir::disk_graph {
namespace {

namespace fs = std::filesystem;
using testing_support::ScratchDir;
using testing_support::WriteFile;

// The flat commit marker, holding an empty JSON object.
void Meta(const fs::path& dir) { WriteFile(dir / "disk_graph_meta.json", "{}"); }
void Current(const fs::path& dir, std::string_view text) { WriteFile(dir / "CURRENT", text); }
// The meta file of one generation, at generations/<name>/disk_graph_meta.json, which is what a
// CURRENT holding <name> must lead to.
void GenerationMeta(const fs::path& dir, const fs::path& name) {
  Meta(dir / "generations" / name);
}

// The loop below maps None to nullopt, Flat to graph/disk_graph_meta.json and Pointer to
// graph/CURRENT.
enum class Marker { None, Flat, Pointer };

// The name is streamed into failure messages; build fills an existing, empty graph directory.
struct LayoutCase {
  const char* name;
  std::function<void(const fs::path&)> build;
  Marker marker;
};

TEST(FindCommitMarkerTest, Layouts) {
  using namespace std::string_literals;
  const LayoutCase cases[] = {
      {"empty directory", [](const fs::path&) {}, Marker::None},
      {"flat", [](const fs::path& g) { Meta(g); }, Marker::Flat},
      {"generational",
       [](const fs::path& g) {
         // The trailing newline is trimmed, so the pointer names generations/gen-2.
         Current(g, "gen-2\n");
         GenerationMeta(g, "gen-2");
       },
       Marker::Pointer},
      {"generational beside a flat file",
       [](const fs::path& g) {
         // With both a resolving pointer and a flat file present, the pointer is reported.
         Meta(g);
         Current(g, "gen-2");
         GenerationMeta(g, "gen-2");
       },
       Marker::Pointer},
      {"missing generation does not fall back to flat",
       [](const fs::path& g) {
         // CURRENT names gen-3, which has no meta file; the result is none even though a flat file
         // exists, so a pointer that fails to resolve blocks the flat fallback.
         Meta(g);
         Current(g, "gen-3\n");
         GenerationMeta(g, "gen-2");
       },
       Marker::None},
      {"generation meta is a directory",
       [](const fs::path& g) {
         Current(g, "gen-2");
         // The generation's meta path must be a file; a directory of that name does not count.
         fs::create_directories(g / "generations" / "gen-2" / "disk_graph_meta.json");
       },
       Marker::None},
      {"unicode white space trimmed",
       [](const fs::path& g) {
         // The case name says the bytes around gen-2 are Unicode white space; they are trimmed
         // along with the tab and CR LF.
         Current(g, "\xE2\x80\x83\tgen-2\xE3\x80\x80\r\n");
         GenerationMeta(g, "gen-2");
       },
       Marker::Pointer},
      {"white space only",
       [](const fs::path& g) {
         Meta(g);
         // The text trims to nothing, and the flat file beside it is not used instead.
         Current(g, " \t\n\xC2\xA0\xE2\x80\xA8");
       },
       Marker::None},
      {"empty pointer",
       [](const fs::path& g) {
         Meta(g);
         // An empty but present CURRENT also suppresses the flat file.
         Current(g, "");
       },
       Marker::None},
      {"two components",
       [](const fs::path& g) {
         // The pointer must name a single path component, even when the nested folder exists.
         Current(g, "a/b");
         GenerationMeta(g, "a/b");
       },
       Marker::None},
      {"trailing separator adds no component",
       [](const fs::path& g) {
         // A trailing separator leaves one component, so gen-2/ resolves like gen-2.
         Current(g, "gen-2/\n");
         GenerationMeta(g, "gen-2");
       },
       Marker::Pointer},
      {"root alone is not a generation",
       [](const fs::path& g) {
         Meta(g);
         Current(g, "/");
       },
       Marker::None},
      {"absolute path",
       [](const fs::path& g) {
         // An absolute pointer is refused even when it names the right generation folder.
         Current(g, (g / "generations" / "gen-2").string());
         GenerationMeta(g, "gen-2");
       },
       Marker::None},
      {"dot-dot reaches the flat file",
       [](const fs::path& g) {
         // The pointer .. resolves through generations back to the graph folder, whose flat meta
         // file satisfies it, so CURRENT is reported rather than the flat file.
         Meta(g);
         Current(g, "..");
         // The generations folder is created so that the path through it exists.
         fs::create_directories(g / "generations");
       },
       Marker::Pointer},
      {"dot names the generations folder",
       [](const fs::path& g) {
         // The pointer . names the generations folder itself, so its own meta file counts.
         Current(g, ".");
         Meta(g / "generations");
       },
       Marker::Pointer},
      {"invalid utf-8",
       [](const fs::path& g) {
         // Per the case name, a pointer that is not valid UTF-8 is refused although a folder of
         // that exact name has a meta file.
         Current(g, "gen-\xFF");
         GenerationMeta(g, "gen-\xFF");
       },
       Marker::None},
      {"embedded nul",
       [](const fs::path& g) {
         // The s suffix keeps the embedded NUL in the string written, so CURRENT holds gen-2, a
         // NUL and x; such a pointer is refused.
         Current(g, "gen-2\0x"s);
         GenerationMeta(g, "gen-2");
       },
       Marker::None},
      {"CURRENT as directory: flat decides",
       [](const fs::path& g) {
         // A directory named CURRENT is treated as no pointer, so the flat file decides.
         fs::create_directories(g / "CURRENT");
         Meta(g);
       },
       Marker::Flat},
      {"CURRENT as directory, no flat file",
       [](const fs::path& g) { fs::create_directories(g / "CURRENT"); }, Marker::None},
      {"CURRENT as link to a file",
       [](const fs::path& g) {
         WriteFile(g / "pointer.txt", "gen-2");
         // A symlinked CURRENT is followed to its text, but the path reported is the CURRENT link
         // itself.
         fs::create_symlink(g / "pointer.txt", g / "CURRENT");
         GenerationMeta(g, "gen-2");
       },
       Marker::Pointer},
      {"dangling CURRENT link: flat decides",
       [](const fs::path& g) {
         // Unlike an empty CURRENT, a dangling link counts as no pointer and lets the flat file
         // decide.
         fs::create_symlink(g / "missing", g / "CURRENT");
         Meta(g);
       },
       Marker::Flat},
      {"flat meta as directory",
       [](const fs::path& g) { fs::create_directories(g / "disk_graph_meta.json"); },
       Marker::None},
  };
  // Each case gets its own scratch directory so layouts never leak between cases.
  for (const LayoutCase& c : cases) {
    ScratchDir scratch;
    fs::path graph = scratch.path() / "graph";
    fs::create_directories(graph);
    c.build(graph);
    // Stays nullopt for Marker::None.
    std::optional<fs::path> expected;
    if (c.marker == Marker::Flat) expected = graph / "disk_graph_meta.json";
    if (c.marker == Marker::Pointer) expected = graph / "CURRENT";
    EXPECT_EQ(find_commit_marker(graph), expected) << c.name;
  }
}

// A graph directory that does not exist yields nullopt, not an error.
TEST(FindCommitMarkerTest, MissingGraphDirectory) {
  ScratchDir scratch;
  EXPECT_EQ(find_commit_marker(scratch.path() / "nowhere"), std::nullopt);
}

// Sets the modification time to now plus offset; a negative offset puts it in the past.
void SetModified(const fs::path& path, fs::file_time_type::duration offset) {
  fs::last_write_time(path, fs::file_time_type::clock::now() + offset);
}

TEST(CommitAgeDaysTest, MarkerModifiedThirtySixHoursAgo) {
  using namespace std::chrono_literals;
  ScratchDir scratch;
  Meta(scratch.path());
  // 36 hours is 36 / 24 = 1.5 days; time passing before the measurement can only raise the age,
  // hence the lower bound.
  SetModified(scratch.path() / "disk_graph_meta.json", -36h);
  std::optional<double> age = commit_age_days(scratch.path());
  ASSERT_TRUE(age.has_value());
  EXPECT_NEAR(*age, 1.5, 1e-4);
  EXPECT_GE(*age, 1.5);
}

TEST(CommitAgeDaysTest, GenerationalAgeComesFromPointerFile) {
  using namespace std::chrono_literals;
  ScratchDir scratch;
  Current(scratch.path(), "g1");
  GenerationMeta(scratch.path(), "g1");
  // The generation meta is 240 hours (10 days) old and CURRENT 24 hours; an age of 1.0 shows the
  // pointer file's time is used.
  SetModified(scratch.path() / "generations" / "g1" / "disk_graph_meta.json", -240h);
  SetModified(scratch.path() / "CURRENT", -24h);
  std::optional<double> age = commit_age_days(scratch.path());
  ASSERT_TRUE(age.has_value());
  EXPECT_NEAR(*age, 1.0, 1e-4);
}

TEST(CommitAgeDaysTest, FutureMarkerOrNoGraphIsAbsent) {
  using namespace std::chrono_literals;
  ScratchDir scratch;
  // No marker gives nullopt, and a marker an hour in the future also gives nullopt rather than a
  // negative age.
  EXPECT_EQ(commit_age_days(scratch.path()), std::nullopt);
  Meta(scratch.path());
  SetModified(scratch.path() / "disk_graph_meta.json", 1h);
  EXPECT_EQ(commit_age_days(scratch.path()), std::nullopt);
}

}  // namespace
}  // namespace workdir::disk_graph
