/*
 * Builds the path layout of the two workdir kinds by joining fixed components onto `root`, and
 * creates their directories. Both `ensure_dirs` methods go through `CreateAll`, which stops at the
 * first directory that fails. Graph existence is checked through `disk_graph` helpers: the Sodir
 * graph and the SEC disk mode look for a commit marker in the graph directory, while the other SEC
 * modes only need `sec.plx` to be a regular file.
 */
#include "workdir/workdir.h"

#include <fmt/format.h>

#include <initializer_list>
#include <string>

#include "workdir/disk_graph.h"

namespace workdir {

namespace fs = std::filesystem;

namespace {

// The suffix is appended to the name as a string, so "wells" becomes "wells.csv". A name that
// already has a dot keeps it: "a.b" becomes "a.b.csv", not a replaced extension.
fs::path CsvFileName(std::string_view name) {
  return fs::path(std::string(name) + ".csv");
}

// `create_directories` makes every missing ancestor and does not count an existing directory as an
// error. The first error code ends the loop and is returned, and directories made before it are
// left in place.
std::expected<void, std::error_code> CreateAll(std::initializer_list<fs::path> dirs) {
  for (const fs::path& dir : dirs) {
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) return std::unexpected(ec);
  }
  return {};
}

}  // namespace

std::expected<void, std::error_code> Workdir::ensure_dirs() const {
  return CreateAll({root / "csv", root / "graph"});
}

fs::path Workdir::csv_path(std::string_view name) const {
  return root / "csv" / CsvFileName(name);
}

fs::path Workdir::graph_dir() const { return root / "graph"; }

bool Workdir::graph_exists() const {
  return disk_graph::find_commit_marker(graph_dir()).has_value();
}

std::optional<double> Workdir::disk_graph_age_days() const {
  return disk_graph::commit_age_days(graph_dir());
}

std::expected<void, std::error_code> SecWorkdir::ensure_dirs(
    std::optional<StorageMode> mode) const {
  fs::path raw = root / "raw";
  std::expected<void, std::error_code> created =
      CreateAll({raw / "index", raw / "submissions", raw / "insider", raw / "form13f",
                 raw / "financials", raw / "filings", root / "processed"});
  // Returns early when the raw or processed tiers failed or no mode was given. So graph/<mode> is
  // only attempted after all the others exist.
  if (!created || !mode) return created;
  return CreateAll({graph_dir(*mode)});
}

fs::path SecWorkdir::processed_csv(std::string_view name) const {
  return root / "processed" / CsvFileName(name);
}

// For example, year 2024 and quarter 1 give master.2024_QTR1.idx. The quarter is formatted from
// its unsigned value.
fs::path SecWorkdir::master_idx(uint16_t year, uint8_t quarter) const {
  return root / "raw" / "index" /
         fmt::format("master.{}_QTR{}.idx", year, static_cast<unsigned>(quarter));
}

fs::path SecWorkdir::filings_dir() const { return root / "raw" / "filings"; }

fs::path SecWorkdir::financials_dir() const { return root / "raw" / "financials"; }

fs::path SecWorkdir::submissions_paths() const {
  return root / "raw" / "submissions" / "submissions.zip";
}

fs::path SecWorkdir::graph_dir(StorageMode mode) const {
  return root / "graph" / fs::path(storage_mode_name(mode));
}

fs::path SecWorkdir::graph_file(StorageMode mode) const { return graph_dir(mode) / "sec.plx"; }

// A disk graph counts only once graph_dir(Disk) holds a commit marker. Every other mode only needs
// sec.plx to be a regular file.
bool SecWorkdir::graph_exists(StorageMode mode) const {
  if (mode == StorageMode::Disk) {
    return disk_graph::find_commit_marker(graph_dir(mode)).has_value();
  }
  return disk_graph::regular_file_exists(graph_file(mode));
}

}  // namespace workdir
