#include "sec/extract/zip_archive.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>

namespace sec::extract {

namespace {

// The room first given to an entry's bytes; it doubles as they come.
constexpr size_t kFirstReadBytes = 16 << 10;

ZipFailure failure_of(zip_error_t* error) {
  return ZipFailure{zip_error_code_zip(error), zip_error_strerror(error)};
}

// The archive file as libzip reads it: positioned reads through one 8 KiB
// buffer, so that reading the entries in archive order costs one system call
// per buffer and no seek.
class ArchiveFile {
 public:
  ArchiveFile(int fd, uint64_t size) : fd_(fd), size_(size) { zip_error_init(&error_); }
  ~ArchiveFile() {
    ::close(fd_);
    zip_error_fini(&error_);
  }

  static zip_int64_t callback(void* self, void* data, zip_uint64_t length,
                              zip_source_cmd_t command) {
    return static_cast<ArchiveFile*>(self)->serve(data, length, command);
  }

 private:
  static constexpr size_t kBufferBytes = 8192;

  zip_int64_t serve(void* data, zip_uint64_t length, zip_source_cmd_t command) {
    switch (command) {
      case ZIP_SOURCE_OPEN:
        position_ = 0;
        return 0;
      case ZIP_SOURCE_READ:
        return read(static_cast<char*>(data), length);
      case ZIP_SOURCE_CLOSE:
        return 0;
      case ZIP_SOURCE_SEEK: {
        zip_int64_t target =
            zip_source_seek_compute_offset(position_, size_, data, length, &error_);
        if (target < 0) return -1;
        position_ = static_cast<uint64_t>(target);
        return 0;
      }
      case ZIP_SOURCE_TELL:
        return static_cast<zip_int64_t>(position_);
      case ZIP_SOURCE_STAT: {
        auto* stat = static_cast<zip_stat_t*>(data);
        zip_stat_init(stat);
        stat->size = size_;
        stat->comp_size = size_;
        stat->comp_method = ZIP_CM_STORE;
        stat->encryption_method = ZIP_EM_NONE;
        stat->valid =
            ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_COMP_METHOD | ZIP_STAT_ENCRYPTION_METHOD;
        return sizeof(zip_stat_t);
      }
      case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&error_, data, length);
      case ZIP_SOURCE_FREE:
        delete this;
        return 0;
      case ZIP_SOURCE_SUPPORTS:
        return zip_source_make_command_bitmap(
            ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_SEEK, ZIP_SOURCE_TELL,
            ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, ZIP_SOURCE_SUPPORTS, -1);
      default:
        zip_error_set(&error_, ZIP_ER_OPNOTSUPP, 0);
        return -1;
    }
  }

  // Copies up to `length` bytes from the current position.
  zip_int64_t read(char* out, uint64_t length) {
    length = std::min(length, size_ - std::min(position_, size_));
    uint64_t done = 0;
    while (done < length) {
      if (position_ < buffer_start_ || position_ >= buffer_start_ + buffer_length_) {
        if (!fill(position_)) return -1;
        if (buffer_length_ == 0) break;
      }
      uint64_t offset = position_ - buffer_start_;
      uint64_t count = std::min(length - done, buffer_length_ - offset);
      std::memcpy(out + done, buffer_ + offset, count);
      done += count;
      position_ += count;
    }
    return static_cast<zip_int64_t>(done);
  }

  bool fill(uint64_t at) {
    ssize_t n;
    do {
      n = ::pread(fd_, buffer_, kBufferBytes, static_cast<off_t>(at));
    } while (n < 0 && errno == EINTR);
    if (n < 0) {
      zip_error_set(&error_, ZIP_ER_READ, errno);
      return false;
    }
    buffer_start_ = at;
    buffer_length_ = static_cast<uint64_t>(n);
    return true;
  }

  int fd_;
  uint64_t size_;
  uint64_t position_ = 0;
  char buffer_[kBufferBytes];
  uint64_t buffer_start_ = 0;
  uint64_t buffer_length_ = 0;
  zip_error_t error_;
};

}  // namespace

bool ZipFailure::not_found() const { return code == ZIP_ER_NOENT; }

void ZipEntry::Close::operator()(zip_file* file) const { zip_fclose(file); }

ZipEntry::~ZipEntry() = default;

std::expected<void, ZipFailure> ZipEntry::read_all(std::string& out) {
  size_t filled = 0;
  size_t room = std::max<size_t>(out.capacity(), kFirstReadBytes);
  bool failed = false;
  for (bool done = false; !done && !failed; room *= 2) {
    // The bytes past `filled` are left as they are, not cleared, before the read fills them.
    out.resize_and_overwrite(room, [&](char* data, size_t) {
      while (filled < room) {
        zip_int64_t n = zip_fread(file_.get(), data + filled, room - filled);
        if (n <= 0) {
          failed = n < 0;
          done = true;
          break;
        }
        filled += static_cast<size_t>(n);
      }
      return filled;
    });
  }
  if (failed) return std::unexpected(failure_of(zip_file_get_error(file_.get())));
  return {};
}

void ZipArchive::Close::operator()(zip* archive) const { zip_discard(archive); }

ZipArchive::~ZipArchive() = default;

SecResult<ZipArchive> ZipArchive::open(const std::filesystem::path& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat status;
  if (fd < 0 || ::fstat(fd, &status) != 0) {
    std::string reason = std::generic_category().message(errno);
    if (fd >= 0) ::close(fd);
    return std::unexpected(SecError::Io(fmt::format("open {}: {}", path.string(), reason)));
  }
  zip_error_t error;
  zip_error_init(&error);
  auto* file = new ArchiveFile(fd, static_cast<uint64_t>(status.st_size));
  zip_source_t* source = zip_source_function_create(ArchiveFile::callback, file, &error);
  if (source == nullptr) {
    delete file;
  } else if (zip_t* archive = zip_open_from_source(source, ZIP_RDONLY, &error)) {
    zip_error_fini(&error);
    return ZipArchive(archive);
  } else {
    zip_source_free(source);  // frees the file
  }
  std::string reason = zip_error_strerror(&error);
  zip_error_fini(&error);
  return std::unexpected(SecError::Zip(std::move(reason)));
}

uint64_t ZipArchive::entry_count() const {
  zip_int64_t count = zip_get_num_entries(archive_.get(), 0);
  return count < 0 ? 0 : static_cast<uint64_t>(count);
}

std::optional<std::string_view> ZipArchive::entry_name(uint64_t index) const {
  const char* name = zip_get_name(archive_.get(), index, ZIP_FL_ENC_RAW);
  if (name == nullptr) return std::nullopt;
  return std::string_view(name);
}

std::optional<uint64_t> ZipArchive::find(const std::string& name) const {
  zip_int64_t index = zip_name_locate(archive_.get(), name.c_str(), 0);
  if (index < 0) return std::nullopt;
  return static_cast<uint64_t>(index);
}

std::expected<ZipEntry, ZipFailure> ZipArchive::open_entry(uint64_t index) const {
  zip_file_t* file = zip_fopen_index(archive_.get(), index, 0);
  if (file == nullptr) return std::unexpected(failure_of(zip_get_error(archive_.get())));
  return ZipEntry(file);
}

}  // namespace sec::extract
