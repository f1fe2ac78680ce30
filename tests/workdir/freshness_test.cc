/*
 * Checks decide_cache_freshness, which turns a FreshnessQuery into an action (shown through
 * action_text as build, load or rebuild) and a reason string, and read_embedded_mtime, which reads
 * the embedded time from source metadata. The fixture points the query at graph_meta.json and
 * source_meta.json in a scratch directory with a one-day cooldown; each test sets the graph meta
 * age, the cooldown, the remote time, the force flag or the source file, then compares the pair.
 * The cases show force_rebuild deciding first, then a missing graph meta, then an age strictly
 * below the cooldown, and only then the remote time against the embedded one.
 */
#include "workdir/freshness.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "support/file_time.h"
#include "support/scratch_dir.h"
#include "util/read_file.h"

namespace workdir {
namespace {

namespace fs = std::filesystem;
using std::chrono::hours;
using testing_support::ScratchDir;
using testing_support::SetAge;
using testing_support::WriteFile;

// 2024-05-01T10:00:00Z
constexpr UtcInstant kMayFirst10h{1714557600, 0};

class FreshnessTest : public ::testing::Test {
 protected:
  FreshnessTest() {
    // Neither file exists until a test writes it.
    query_.graph_meta_path = dir_.path() / "graph_meta.json";
    query_.source_meta_path = dir_.path() / "source_meta.json";
    query_.cooldown_days = 1;
  }

  // A graph metadata file `age` old.
  void WriteGraphMeta(std::chrono::nanoseconds age) {
    // The age is set after writing, because the write itself moves the modification time to now.
    WriteFile(query_.graph_meta_path, "{}");
    SetAge(query_.graph_meta_path, age);
  }

  // The action is turned into its text so whole decisions compare as string pairs.
  std::pair<std::string, std::string> Decide() {
    auto [action, reason] = decide_cache_freshness(query_);
    return {std::string(action_text(action)), reason};
  }

  ScratchDir dir_;
  FreshnessQuery query_;
};

using Decision = std::pair<std::string, std::string>;

// Forcing wins even though no graph meta file exists.
TEST_F(FreshnessTest, ForceRebuildWinsEvenWithoutACache) {
  query_.force_rebuild = true;
  EXPECT_EQ(Decide(), Decision("build", "force_rebuild"));
}

TEST_F(FreshnessTest, MissingGraphMetaMeansNoCache) {
  // Without a graph meta file the answer is no_cache, whatever the remote time and however long
  // the cooldown.
  query_.remote_mtime = kMayFirst10h;
  query_.cooldown_days = 100;
  EXPECT_EQ(Decide(), Decision("build", "no_cache"));
}

TEST_F(FreshnessTest, ADirectoryCountsAsPresent) {
  // A directory at the graph meta path counts as a cache; 36 hours is 1.5 days, below the 2-day
  // cooldown.
  std::filesystem::create_directory(query_.graph_meta_path);
  SetAge(query_.graph_meta_path, hours(36));
  query_.cooldown_days = 2;
  EXPECT_EQ(Decide(), Decision("load", "within_cooldown (1.5d < 2d)"));
}

TEST_F(FreshnessTest, CooldownIsStrict) {
  // At cooldown 2, 1.5 < 2 loads; at cooldown 1, 1.5 is not below 1, so the remote check runs and,
  // with no remote time and no source file, reports an unknown build time.
  WriteGraphMeta(hours(36));
  query_.cooldown_days = 2;
  EXPECT_EQ(Decide(), Decision("load", "within_cooldown (1.5d < 2d)"));

  query_.cooldown_days = 1;
  EXPECT_EQ(Decide().second, "remote_unreachable (cache built from unknown)");

  // With a zero or negative cooldown even a fresh file is outside it (0 < 0 is false); rfind at
  // position 0 checks only the prefix.
  for (int64_t cooldown : {0, -3}) {
    query_.cooldown_days = cooldown;
    WriteGraphMeta(std::chrono::nanoseconds(0));
    EXPECT_EQ(Decide().first, "load");
    EXPECT_NE(Decide().second.rfind("remote_unreachable", 0), std::string::npos) << cooldown;
  }
}

TEST_F(FreshnessTest, AFileFromTheFutureHasANegativeAge) {
  // Minus 12 hours is -0.5 days, which is below 7, so the cache loads.
  WriteGraphMeta(-hours(12));
  query_.cooldown_days = 7;
  EXPECT_EQ(Decide(), Decision("load", "within_cooldown (-0.5d < 7d)"));
}

TEST_F(FreshnessTest, ComparesTheRemoteTimeWithTheEmbeddedOne) {
  // 48 hours is past the default one-day cooldown, so the remote comparison is reached.
  WriteGraphMeta(hours(48));
  // Twelve o'clock at +02:00 is the same instant as kMayFirst10h in UTC.
  WriteFile(query_.source_meta_path, R"({"source_mtime_iso": "2024-05-01T12:00:00+02:00"})");

  query_.remote_mtime = kMayFirst10h;
  EXPECT_EQ(Decide(), Decision("load", "remote_unchanged"));

  // A remote time older than the embedded one, even by one nanosecond, still counts as unchanged.
  query_.remote_mtime = UtcInstant{kMayFirst10h.seconds - 1, 999'999'999};
  EXPECT_EQ(Decide(), Decision("load", "remote_unchanged"));

  // One nanosecond newer is enough to rebuild; the reason prints the remote time with all nine
  // fraction digits and both times at +00:00.
  query_.remote_mtime = UtcInstant{kMayFirst10h.seconds, 1};
  EXPECT_EQ(Decide(), Decision("rebuild",
                               "remote_newer (remote=2024-05-01T10:00:00.000000001+00:00 > "
                               "embedded=2024-05-01T10:00:00+00:00)"));

  query_.remote_mtime = UtcInstant{kMayFirst10h.seconds + 1, 0};
  EXPECT_EQ(Decide(), Decision("rebuild",
                               "remote_newer (remote=2024-05-01T10:00:01+00:00 > "
                               "embedded=2024-05-01T10:00:00+00:00)"));

  // Without a remote time the cache loads, and the reason names the embedded time normalised to
  // UTC.
  query_.remote_mtime.reset();
  EXPECT_EQ(Decide(),
            Decision("load", "remote_unreachable (cache built from 2024-05-01T10:00:00+00:00)"));
}

TEST_F(FreshnessTest, WithoutEmbeddedTimeARemoteTimeForcesARebuild) {
  WriteGraphMeta(hours(48));
  query_.remote_mtime = kMayFirst10h;
  // A known remote time with no embedded time rebuilds, both when the source file is absent and
  // when it is not JSON.
  EXPECT_EQ(Decide(), Decision("rebuild", "embedded_mtime_missing"));  // no source file
  WriteFile(query_.source_meta_path, "not json");
  EXPECT_EQ(Decide(), Decision("rebuild", "embedded_mtime_missing"));
}

// remote_last_modified_iso is preferred over source_mtime_iso; a null or unparsable remote key
// gives nullopt without falling back, as do non-string values, a date alone, a non-object,
// trailing text and an empty file.
TEST(ReadEmbeddedMtime, PrefersTheRemoteKeyWithoutFallingBack) {
  ScratchDir dir;
  struct Case {
    const char* content;
    std::optional<UtcInstant> expected;
  };
  // The first case returns the remote key's value although the source key names another instant.
  const Case cases[] = {
      {R"({"remote_last_modified_iso": "2024-05-01T10:00:00+00:00",
           "source_mtime_iso": "2020-01-01T00:00:00Z"})",
       kMayFirst10h},
      {R"({"source_mtime_iso": "2024-05-01T12:00:00+02:00"})", kMayFirst10h},
      {R"({"remote_last_modified_iso": null, "source_mtime_iso": "2024-05-01T10:00:00Z"})",
       std::nullopt},
      {R"({"remote_last_modified_iso": "2024-05-01"})", std::nullopt},
      {R"({"remote_last_modified_iso": 1714557600})", std::nullopt},
      {R"({"other": "2024-05-01T10:00:00Z"})", std::nullopt},
      {R"(["2024-05-01T10:00:00Z"])", std::nullopt},
      {R"({"source_mtime_iso": "2024-05-01T10:00:00Z"} x)", std::nullopt},
      {"", std::nullopt},
  };
  // One file is rewritten for every case.
  for (const Case& c : cases) {
    WriteFile(dir.path() / "meta.json", c.content);
    EXPECT_EQ(read_embedded_mtime(dir.path() / "meta.json"), c.expected) << c.content;
  }
  // A missing file and a directory both read as no embedded time.
  EXPECT_EQ(read_embedded_mtime(dir.path() / "absent.json"), std::nullopt);
  EXPECT_EQ(read_embedded_mtime(dir.path()), std::nullopt);
}

// The source metadata is read only from a regular file of at most
// kMaxSmallFileBytes: a FIFO does not block the decision, /dev/zero does not
// exhaust memory, and neither they nor a directory nor a larger file is an
// error: each has no embedded time.
TEST_F(FreshnessTest, SourceMetadataThatIsNoSmallRegularFileHasNoEmbeddedTime) {
  WriteGraphMeta(hours(48));
  query_.remote_mtime = kMayFirst10h;
  // The record is padded with trailing spaces to exactly kMaxSmallFileBytes, which is still read.
  std::string record = R"({"source_mtime_iso": "2024-05-01T10:00:00Z"})";
  fs::path padded = dir_.path() / "padded.json";
  WriteFile(padded, record + std::string(util::kMaxSmallFileBytes - record.size(), ' '));
  query_.source_meta_path = padded;
  EXPECT_EQ(Decide(), Decision("load", "remote_unchanged"));  // exactly the bound

  fs::path fifo = dir_.path() / "fifo";
  // mkfifo returns 0 on success.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  // The padded file is rewritten one byte over the bound.
  WriteFile(padded, record + std::string(util::kMaxSmallFileBytes + 1 - record.size(), ' '));
  // For each path a known remote time rebuilds and an unknown one loads with an unknown build
  // time, so none of them is read as source metadata.
  for (const fs::path& path : {fifo, fs::path("/dev/zero"), dir_.path(), padded}) {
    query_.source_meta_path = path;
    query_.remote_mtime = kMayFirst10h;
    EXPECT_EQ(Decide(), Decision("rebuild", "embedded_mtime_missing")) << path;
    query_.remote_mtime.reset();
    EXPECT_EQ(Decide(), Decision("load", "remote_unreachable (cache built from unknown)")) << path;
  }
}

}  // namespace
}  // namespace workdir
