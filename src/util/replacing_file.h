#ifndef PLOXEN_UTIL_REPLACING_FILE_H_
#define PLOXEN_UTIL_REPLACING_FILE_H_

// A file written whole under a temporary name beside its target and renamed
// over the target once complete, so that a crash, a full disk or a failed
// write never leaves a half-written target: until commit() succeeds the
// target is as it was. The temporary file is created by create_unique_file
// under a name no other writer holds (a stem, "<target>.tmp" unless the
// caller names another, then "." and a random suffix), so two writers of one
// target never rename or remove each other's file; a link planted at a name
// is never followed.

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace util {

// A failed file step: what was being done ("create", "write", "close",
// "rename"), to which path, and the operating system's error.
struct FileFailure {
  std::string step;
  std::filesystem::path path;
  std::error_code code;
};

// "{step} {path}: {OS error text}", e.g.
// "write /w/a.csv.tmp.x7Qa90Lm: No space left on device".
std::string describe(const FileFailure& failure);

// The stem of the temporary names of `target` when its writer names none:
// "<target>.tmp".
std::filesystem::path temp_stem_of(const std::filesystem::path& target);

class ReplacingFile {
 public:
  // Creates the temporary file, named `temp_stem` followed by a random
  // suffix, for a later rename over `target`. A failure names `temp_stem`.
  static std::expected<ReplacingFile, FileFailure> create(std::filesystem::path target,
                                                          const std::filesystem::path& temp_stem);

  // create(target, temp_stem_of(target)).
  static std::expected<ReplacingFile, FileFailure> create(std::filesystem::path target);

  ReplacingFile(ReplacingFile&& other) noexcept;
  ReplacingFile& operator=(ReplacingFile&& other) noexcept;
  ReplacingFile(const ReplacingFile&) = delete;
  ReplacingFile& operator=(const ReplacingFile&) = delete;

  // Removes the temporary file unless commit() succeeded.
  ~ReplacingFile();

  // Appends `bytes` through a buffer. The first failed write is kept and
  // reported by commit(); later appends do nothing.
  void append(std::string_view bytes);

  // The failure of the first write that went wrong so far, or no error.
  std::error_code write_error() const { return write_error_; }

  // Writes out what is buffered, leaving the file open and the target as it
  // was. Fails with the first write failure of this file (this one's or an
  // earlier append's).
  std::expected<void, FileFailure> flush();

  // Writes what is buffered, closes the file and renames it over the target.
  // On any failure (this one or an earlier write's) the temporary file is
  // removed and the target left as it was.
  std::expected<void, FileFailure> commit();

  const std::filesystem::path& target() const { return target_; }
  // The temporary file's own name, suffix included.
  const std::filesystem::path& temp() const { return temp_; }

 private:
  ReplacingFile(std::filesystem::path target, std::filesystem::path temp, int fd);
  void flush_buffer();
  void discard();

  std::filesystem::path target_;
  std::filesystem::path temp_;
  int fd_ = -1;
  std::string buffer_;
  std::error_code write_error_;
  bool done_ = false;  // the temporary file is renamed or removed
};

// Writes `bytes` as the whole new content of `target` through a temporary
// file named `temp_stem` followed by a random suffix.
std::expected<void, FileFailure> replace_file(const std::filesystem::path& target,
                                              const std::filesystem::path& temp_stem,
                                              std::string_view bytes);

// replace_file(target, temp_stem_of(target), bytes).
std::expected<void, FileFailure> replace_file(const std::filesystem::path& target,
                                              std::string_view bytes);

}  // namespace util

#endif  // PLOXEN_UTIL_REPLACING_FILE_H_
