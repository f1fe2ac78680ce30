#ifndef PLOXEN_WORKDIR_WORKDIR_H_
#define PLOXEN_WORKDIR_WORKDIR_H_

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string_view>
#include <system_error>

#include "workdir/storage_mode.h"

namespace workdir {

// The Sodir side of a workdir: the CSV cache under csv/ and the disk graph at
// graph/. `root` is kept exactly as given; building one touches no file.
// Path operations only join components (a name that is an absolute path
// replaces what stands before it), so names are plain file-name stems.
struct Workdir {
  std::filesystem::path root;

  // Creates csv/ and then graph/ with all missing ancestors. Returns the error
  // of the first directory that cannot be created; the rest is not attempted.
  std::expected<void, std::error_code> ensure_dirs() const;

  // root/csv/<name>.csv
  std::filesystem::path csv_path(std::string_view name) const;

  // root/graph
  std::filesystem::path graph_dir() const;

  // Whether graph_dir() holds a committed disk graph (a commit marker).
  bool graph_exists() const;

  // Age in days of graph_dir()'s commit marker; absent when there is no graph,
  // its time is unreadable or lies in the future.
  std::optional<double> disk_graph_age_days() const;
};

// The SEC side of a workdir: the raw download tier under raw/, the tables
// under processed/ and one graph directory per storage mode under graph/.
struct SecWorkdir {
  std::filesystem::path root;

  // Creates raw/index, raw/submissions, raw/insider, raw/form13f,
  // raw/financials, raw/filings, processed and, with a mode, graph/<mode>, in
  // that order. Returns the first error at once; directories made before stay.
  std::expected<void, std::error_code> ensure_dirs(
      std::optional<StorageMode> mode = std::nullopt) const;

  // root/processed/<name>.csv
  std::filesystem::path processed_csv(std::string_view name) const;

  // root/raw/index/master.<year>_QTR<quarter>.idx, numbers unpadded.
  std::filesystem::path master_idx(uint16_t year, uint8_t quarter) const;

  // root/raw/filings
  std::filesystem::path filings_dir() const;

  // root/raw/financials
  std::filesystem::path financials_dir() const;

  // root/raw/submissions/submissions.zip, the bulk submissions archive.
  std::filesystem::path submissions_paths() const;

  // root/graph/<mode>
  std::filesystem::path graph_dir(StorageMode mode) const;

  // root/graph/<mode>/sec.plx, the graph file of the memory and mapped modes.
  std::filesystem::path graph_file(StorageMode mode) const;

  // Disk: graph_dir(Disk) holds a commit marker. Memory, Mapped: graph_file
  // of the mode is a regular file.
  bool graph_exists(StorageMode mode) const;
};

}  // namespace workdir

#endif  // PLOXEN_WORKDIR_WORKDIR_H_
