/*
 * Writes a file's new content under a unique temporary name and renames it over the target.
 * ReplacingFile gathers appends in a buffer of at most kBufferBytes, keeps the first write error
 * and writes nothing after it. commit flushes, closes and renames; discard, reached from commit's
 * failures, the destructor and move assignment, closes the descriptor and removes the temporary
 * file unless done_ is set.
 */
#include "util/replacing_file.h"

#include <unistd.h>

#include <cerrno>
#include <utility>

#include "util/fresh_file.h"
#include "util/write_all.h"

namespace util {
namespace {

constexpr size_t kBufferBytes = 1 << 20;

std::error_code last_os_error() { return std::error_code(errno, std::generic_category()); }

}  // namespace

std::string describe(const FileFailure& failure) {
  return failure.step + " " + failure.path.string() + ": " + failure.code.message();
}

std::filesystem::path temp_stem_of(const std::filesystem::path& target) {
  std::filesystem::path stem = target;
  // += extends the last name rather than adding a path component: "/w/a.csv" gives "/w/a.csv.tmp".
  stem += ".tmp";
  return stem;
}

std::expected<ReplacingFile, FileFailure> ReplacingFile::create(
    std::filesystem::path target, const std::filesystem::path& temp_stem) {
  auto file = create_unique_file(temp_stem);
  if (!file) return std::unexpected(FileFailure{"create", temp_stem, file.error()});
  return ReplacingFile(std::move(target), std::move(file->path), file->fd);
}

std::expected<ReplacingFile, FileFailure> ReplacingFile::create(std::filesystem::path target) {
  std::filesystem::path stem = temp_stem_of(target);
  return create(std::move(target), stem);
}

ReplacingFile::ReplacingFile(std::filesystem::path target, std::filesystem::path temp, int fd)
    : target_(std::move(target)), temp_(std::move(temp)), fd_(fd) {
  buffer_.reserve(kBufferBytes);
}

// The source is left with no descriptor and done_ set, so its destructor neither closes nor
// removes the file now owned here.
ReplacingFile::ReplacingFile(ReplacingFile&& other) noexcept
    : target_(std::move(other.target_)),
      temp_(std::move(other.temp_)),
      fd_(std::exchange(other.fd_, -1)),
      buffer_(std::move(other.buffer_)),
      write_error_(other.write_error_),
      done_(std::exchange(other.done_, true)) {}

ReplacingFile& ReplacingFile::operator=(ReplacingFile&& other) noexcept {
  if (this != &other) {
    // This object's own temporary file is closed and removed first, unless already committed.
    discard();
    target_ = std::move(other.target_);
    temp_ = std::move(other.temp_);
    fd_ = std::exchange(other.fd_, -1);
    buffer_ = std::move(other.buffer_);
    write_error_ = other.write_error_;
    done_ = std::exchange(other.done_, true);
  }
  return *this;
}

ReplacingFile::~ReplacingFile() { discard(); }

void ReplacingFile::append(std::string_view bytes) {
  if (write_error_) return;
  // A batch that would overflow the buffer flushes it; with 900 KiB buffered, 200 KiB flushes
  // those and is buffered, while 2 MiB goes straight to the file.
  if (buffer_.size() + bytes.size() > kBufferBytes) {
    flush_buffer();
    if (bytes.size() >= kBufferBytes) {
      if (!write_error_ && !write_all(fd_, bytes)) write_error_ = last_os_error();
      return;
    }
  }
  buffer_.append(bytes);
}

void ReplacingFile::flush_buffer() {
  if (!write_error_ && !buffer_.empty() && !write_all(fd_, buffer_)) write_error_ = last_os_error();
  // The buffer is cleared even after a failed write; the kept error stands for the dropped bytes.
  buffer_.clear();
}

std::expected<void, FileFailure> ReplacingFile::flush() {
  flush_buffer();
  if (write_error_) return std::unexpected(FileFailure{"write", temp_, write_error_});
  return {};
}

std::expected<void, FileFailure> ReplacingFile::commit() {
  flush_buffer();
  if (write_error_) {
    discard();
    return std::unexpected(FileFailure{"write", temp_, write_error_});
  }
  // fd_ is reset before close so a later discard does not close the descriptor again.
  int fd = std::exchange(fd_, -1);
  if (::close(fd) != 0) {
    FileFailure failure{"close", temp_, last_os_error()};
    discard();
    return std::unexpected(std::move(failure));
  }
  std::error_code ec;
  // Renaming replaces an existing target in one step, so readers see the old or the new content,
  // never a part.
  std::filesystem::rename(temp_, target_, ec);
  if (ec) {
    discard();
    return std::unexpected(FileFailure{"rename", temp_, ec});
  }
  done_ = true;
  return {};
}

void ReplacingFile::discard() {
  if (fd_ >= 0) ::close(std::exchange(fd_, -1));
  if (done_) return;
  // done_ is set first, so repeated calls remove at most once.
  done_ = true;
  std::error_code ignored;
  std::filesystem::remove(temp_, ignored);
}

std::expected<void, FileFailure> replace_file(const std::filesystem::path& target,
                                              const std::filesystem::path& temp_stem,
                                              std::string_view bytes) {
  auto file = ReplacingFile::create(target, temp_stem);
  if (!file) return std::unexpected(std::move(file.error()));
  file->append(bytes);
  return file->commit();
}

std::expected<void, FileFailure> replace_file(const std::filesystem::path& target,
                                              std::string_view bytes) {
  return replace_file(target, temp_stem_of(target), bytes);
}

}  // namespace util
