#ifndef PLOXEN_WORKDIR_DISK_GRAPH_H_
#define PLOXEN_WORKDIR_DISK_GRAPH_H_

#include <filesystem>
#include <optional>

namespace workdir::disk_graph {

// The file whose modification time dates the committed graph in `graph_dir`:
// "CURRENT" when it names a generation whose generations/<name>/disk_graph_meta.json
// is a regular file, else the flat "disk_graph_meta.json" when there is no
// CURRENT file at all. Absent when neither holds; never fails.
std::optional<std::filesystem::path> find_commit_marker(const std::filesystem::path& graph_dir);

// Age in days of the commit marker of `graph_dir`, measured against the wall
// clock. Absent without a marker, when its time is unreadable, or when the
// marker's modification time lies in the future.
std::optional<double> commit_age_days(const std::filesystem::path& graph_dir);

// Whether `path` is a regular file, links followed; false on any error.
bool regular_file_exists(const std::filesystem::path& path);

}  // namespace workdir::disk_graph

#endif  // PLOXEN_WORKDIR_DISK_GRAPH_H_
