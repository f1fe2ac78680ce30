#include "workdir/disk_graph.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <chrono>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <system_error>

#include "util/read_file.h"

namespace workdir::disk_graph {

namespace fs = std::filesystem;

namespace {

constexpr const char kPointerFile[] = "CURRENT";
constexpr const char kGenerationsDir[] = "generations";
constexpr const char kMetaFile[] = "disk_graph_meta.json";

// `text` without leading and trailing Unicode white space; absent when `text`
// is not well-formed UTF-8.
std::optional<std::string_view> TrimUnicodeWhiteSpace(std::string_view text) {
  if (text.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max())) {
    return std::nullopt;
  }
  const int32_t length = static_cast<int32_t>(text.size());
  int32_t begin = length;
  int32_t end = 0;
  int32_t i = 0;
  while (i < length) {
    const int32_t start = i;
    UChar32 c;
    U8_NEXT(text.data(), i, length, c);
    if (c < 0) return std::nullopt;
    if (!u_isUWhiteSpace(c)) {
      if (begin == length) begin = start;
      end = i;
    }
  }
  if (begin >= end) return std::string_view();
  return text.substr(begin, end - begin);
}

// True when `name` is exactly one relative path component ("gen-2", ".",
// ".."; a trailing separator adds nothing). A root such as "/" is refused: it
// would lead the probe out of the graph directory altogether.
bool IsSingleComponent(const fs::path& name) {
  if (name.has_root_path()) return false;
  int count = 0;
  for (const fs::path& part : name) {
    if (!part.empty()) ++count;
  }
  return count == 1;
}

// The generation named by the pointer file, or absent when the file cannot be
// read or does not hold one usable name.
std::optional<fs::path> PointedGeneration(const fs::path& pointer) {
  std::optional<std::string> text = util::read_file(pointer);
  if (!text) return std::nullopt;
  std::optional<std::string_view> name = TrimUnicodeWhiteSpace(*text);
  if (!name || name->empty()) return std::nullopt;
  // The operating system cannot look up a path with an embedded NUL.
  if (name->find('\0') != std::string_view::npos) return std::nullopt;
  fs::path generation(*name);
  if (!IsSingleComponent(generation)) return std::nullopt;
  return generation;
}

}  // namespace

bool regular_file_exists(const fs::path& path) {
  std::error_code ec;
  fs::file_status status = fs::status(path, ec);
  return !ec && fs::is_regular_file(status);
}

std::optional<fs::path> find_commit_marker(const fs::path& graph_dir) {
  fs::path pointer = graph_dir / kPointerFile;
  if (regular_file_exists(pointer)) {
    std::optional<fs::path> generation = PointedGeneration(pointer);
    if (!generation) return std::nullopt;
    if (!regular_file_exists(graph_dir / kGenerationsDir / *generation / kMetaFile)) {
      return std::nullopt;
    }
    return pointer;
  }
  fs::path flat_meta = graph_dir / kMetaFile;
  if (regular_file_exists(flat_meta)) return flat_meta;
  return std::nullopt;
}

std::optional<double> commit_age_days(const fs::path& graph_dir) {
  std::optional<fs::path> marker = find_commit_marker(graph_dir);
  if (!marker) return std::nullopt;
  std::error_code ec;
  fs::file_time_type modified = fs::last_write_time(*marker, ec);
  if (ec) return std::nullopt;
  fs::file_time_type::duration age = fs::file_time_type::clock::now() - modified;
  if (age < fs::file_time_type::duration::zero()) return std::nullopt;
  auto seconds = std::chrono::duration_cast<std::chrono::seconds>(age);
  auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(age - seconds);
  return (static_cast<double>(seconds.count()) + static_cast<double>(nanos.count()) / 1e9) /
         86400.0;
}

}  // namespace workdir::disk_graph
