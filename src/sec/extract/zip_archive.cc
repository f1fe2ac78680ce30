/*
 * Reads zip archives through libzip and turns their entries into content bytes, with every size
 * and memory failure returned as a ZipFailure rather than thrown. ZipArchive::open wraps the file
 * in an ArchiveFile, a source libzip reads through one buffer, and refuses empty files and
 * archives without entries. open_entry gives a ZipEntry whose read_all lets libzip inflate and
 * check the content. open_stored gives one whose read_bytes hands back the raw stored bytes as
 * EntryBytes, which entry_content later inflates and checks against the declared size and CRC-32.
 * Both read paths check the declared sizes against kMaxEntryBytes before making any room.
 */
#include "sec/extract/zip_archive.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <stdexcept>
#include <system_error>
#include <utility>

namespace sec::extract {

namespace {

// Reads libzip's code and message from `error`.
ZipFailure failure_of(zip_error_t* error) {
  return ZipFailure{zip_error_code_zip(error), zip_error_strerror(error)};
}

// libzip's failure of `code`, with its text.
ZipFailure failure_with_code(int code) {
  // The error is set up only to get libzip's message for `code`, then finalised.
  zip_error_t error;
  zip_error_init_with_code(&error, code);
  ZipFailure failure = failure_of(&error);
  zip_error_fini(&error);
  return failure;
}

// The size failures below carry ZIP_ER_INCONS, with their own text in place of libzip's.
ZipFailure past_the_limit(uint64_t size) {
  return {ZIP_ER_INCONS,
          fmt::format("entry of {} bytes is past the limit of {} bytes", size, kMaxEntryBytes)};
}

ZipFailure past_the_declared_size(uint64_t size) {
  return {ZIP_ER_INCONS, fmt::format("entry goes on past its declared size of {} bytes", size)};
}

ZipFailure short_of_the_declared_size(uint64_t size) {
  return {ZIP_ER_INCONS, fmt::format("entry ends short of its declared size of {} bytes", size)};
}

// Carries ZIP_ER_MEMORY, so a failed allocation is told apart from a damaged entry by its code.
ZipFailure out_of_memory(uint64_t size) {
  return {ZIP_ER_MEMORY, fmt::format("out of memory for an entry of {} bytes", size)};
}

// Gives `out` exactly `size` bytes of room, their values unset. Memory
// running out is a failure here, not an exception.
std::expected<void, ZipFailure> make_room(std::string& out, uint64_t size) {
  try {
    // With the string cleared, a reallocation inside resize_and_overwrite has no old bytes to
    // copy.
    out.clear();
    // The count given to the operation can be the new capacity, larger than `size`.
    out.resize_and_overwrite(size, [size](char*, size_t) { return size; });
  } catch (const std::bad_alloc&) {
    // Swapping with an empty string releases whatever capacity `out` already held.
    std::string().swap(out);
    return std::unexpected(out_of_memory(size));
  } catch (const std::length_error&) {
    return std::unexpected(out_of_memory(size));
  }
  return {};
}

std::expected<void, ZipFailure> check_crc(std::string_view content, uint32_t crc) {
  // crc32_z takes a size_t length, so the whole content is hashed in one call from the initial
  // value 0.
  uint32_t actual = static_cast<uint32_t>(
      crc32_z(0, reinterpret_cast<const Bytef*>(content.data()), content.size()));
  if (actual != crc) return std::unexpected(failure_with_code(ZIP_ER_CRC));
  return {};
}

// Inflates the raw deflate stream `deflated` into exactly `size` bytes: a
// stream that would go on past them or ends short of them is a failure. As
// libzip does, the stream may stop without its final block once all bytes
// are there.
std::expected<std::string, ZipFailure> inflate_exactly(std::string_view deflated,
                                                       uint64_t size) {
  std::string out;
  if (auto room = make_room(out, size); !room) return std::unexpected(room.error());
  z_stream stream{};
  // -MAX_WBITS selects a raw deflate stream with no zlib header or trailer, the form zip entries
  // store.
  if (int status = inflateInit2(&stream, -MAX_WBITS); status != Z_OK) {
    return std::unexpected(status == Z_MEM_ERROR ? out_of_memory(size)
                                                 : failure_with_code(ZIP_ER_ZLIB));
  }
  // Ends the stream on every return once inflateInit2 has succeeded.
  struct End {
    z_stream* stream;
    ~End() { inflateEnd(stream); }
  } end{&stream};
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(deflated.data()));
  stream.avail_in = static_cast<uInt>(deflated.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(size);
  int status = Z_OK;
  while (status == Z_OK) status = inflate(&stream, Z_NO_FLUSH);
  // The output is full but the stream has not ended, so a one-byte probe tells whether more
  // content follows.
  if (status == Z_BUF_ERROR && stream.avail_out == 0) {
    // All bytes are there; one more would be past the declared size.
    Bytef extra;
    stream.next_out = &extra;
    stream.avail_out = 1;
    // Inflate can return Z_OK for blocks that make no output, so it repeats until a byte arrives
    // or the stream stops.
    do {
      status = inflate(&stream, Z_NO_FLUSH);
    } while (status == Z_OK && stream.avail_out == 1);
    // A byte landed in `extra`: the stream holds more than `size` bytes.
    if (stream.avail_out == 0) return std::unexpected(past_the_declared_size(size));
    if (status == Z_BUF_ERROR) status = Z_STREAM_END;  // stopped without its final block
    // Marks the output full again for the check below, since `extra` took nothing.
    stream.avail_out = 0;
  }
  if (status == Z_MEM_ERROR) return std::unexpected(out_of_memory(size));
  // A Z_BUF_ERROR that gets here means the input ran out before the stream ended.
  if (status != Z_STREAM_END && status != Z_BUF_ERROR) {
    return std::unexpected(failure_with_code(ZIP_ER_COMPRESSED_DATA));
  }
  // For example, with `size` 10 and a stream that gives 7 bytes before its input runs out,
  // avail_out is 3 and the entry is short.
  if (stream.avail_out != 0) return std::unexpected(short_of_the_declared_size(size));
  return out;
}

// The archive file as libzip reads it: positioned reads through one 8 KiB
// buffer, so that reading the entries in archive order costs one system call
// per buffer and no seek.
class ArchiveFile {
 public:
  // Takes over `fd`, which the destructor closes.
  ArchiveFile(int fd, uint64_t size) : fd_(fd), size_(size) { zip_error_init(&error_); }
  ~ArchiveFile() {
    ::close(fd_);
    zip_error_fini(&error_);
  }

  // The function libzip calls, with `self` being the ArchiveFile given to
  // zip_source_function_create.
  static zip_int64_t callback(void* self, void* data, zip_uint64_t length,
                              zip_source_cmd_t command) {
    return static_cast<ArchiveFile*>(self)->serve(data, length, command);
  }

 private:
  static constexpr size_t kBufferBytes = 8192;

  zip_int64_t serve(void* data, zip_uint64_t length, zip_source_cmd_t command) {
    switch (command) {
      // Opening only rewinds; the buffered window still matches the file, so it is kept.
      case ZIP_SOURCE_OPEN:
        position_ = 0;
        return 0;
      case ZIP_SOURCE_READ:
        return read(static_cast<char*>(data), length);
      case ZIP_SOURCE_CLOSE:
        return 0;
      case ZIP_SOURCE_SEEK: {
        // Computes the new position from the offset and whence in `data`, setting error_ when it
        // cannot.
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
        // The file is described as one stored, unencrypted blob of size_ bytes; libzip reads the
        // archive structure from those bytes itself.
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
        // Copies error_, set by a failed seek, a failed read or an unknown command, into libzip's
        // buffer.
        return zip_error_to_data(&error_, data, length);
      case ZIP_SOURCE_FREE:
        // FREE is the source's last command, and deleting the object here closes the descriptor.
        delete this;
        return 0;
      case ZIP_SOURCE_SUPPORTS:
        // The bitmap lists exactly the nine commands handled above.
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
    // Clamps the request to the bytes left in the file; with size_ 100, position_ 90 and length 50
    // it gives 10, and a position at or past the end gives 0, the end of the data.
    length = std::min(length, size_ - std::min(position_, size_));
    uint64_t done = 0;
    while (done < length) {
      // A refill happens only when the position leaves the buffered window, so sequential reads
      // share one pread per 8 KiB.
      if (position_ < buffer_start_ || position_ >= buffer_start_ + buffer_length_) {
        if (!fill(position_)) return -1;
        // pread gave nothing although bytes should remain, as with a file now shorter than size_;
        // the bytes copied so far are returned.
        if (buffer_length_ == 0) break;
      }
      // For example, with the window at 8192 holding 8192 bytes and position_ 10000, the offset is
      // 1808 and up to 6384 bytes come from this window.
      uint64_t offset = position_ - buffer_start_;
      uint64_t count = std::min(length - done, buffer_length_ - offset);
      std::memcpy(out + done, buffer_ + offset, count);
      done += count;
      position_ += count;
    }
    return static_cast<zip_int64_t>(done);
  }

  // EINTR retries the read; any other error is recorded as ZIP_ER_READ with its errno.
  bool fill(uint64_t at) {
    ssize_t n;
    do {
      n = ::pread(fd_, buffer_, kBufferBytes, static_cast<off_t>(at));
    } while (n < 0 && errno == EINTR);
    if (n < 0) {
      zip_error_set(&error_, ZIP_ER_READ, errno);
      return false;
    }
    // The window is replaced even by a short read, so near the end of the file buffer_length_ can
    // be below kBufferBytes.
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

// Closes the libzip file handle the entry holds.
void ZipEntry::Close::operator()(zip_file* file) const { zip_fclose(file); }

ZipEntry::~ZipEntry() = default;

std::expected<void, ZipFailure> ZipEntry::within_limit() const {
  // Both the content size and the stored size must be within kMaxEntryBytes; the first one past it
  // is reported.
  for (uint64_t size : {declared_.size, declared_.stored_size}) {
    if (size > kMaxEntryBytes) return std::unexpected(past_the_limit(size));
  }
  return {};
}

// The larger of the two declared sizes, the most a read of this entry makes room for; 0 when
// either is past the limit, since read_all and read_bytes then refuse the entry.
uint64_t ZipEntry::held_size() const {
  if (!within_limit()) return 0;
  return std::max(declared_.size, declared_.stored_size);
}

// zip_fread may return fewer bytes than asked, so it loops until `size` bytes or the end of the
// data; `out` keeps its full `size` length, any tail past the returned count left unset.
std::expected<uint64_t, ZipFailure> ZipEntry::read_up_to(std::string& out, uint64_t size) {
  if (auto room = make_room(out, size); !room) return std::unexpected(room.error());
  uint64_t filled = 0;
  while (filled < size) {
    zip_int64_t n = zip_fread(file_.get(), out.data() + filled, size - filled);
    if (n < 0) return std::unexpected(failure_of(zip_file_get_error(file_.get())));
    if (n == 0) break;
    filled += static_cast<uint64_t>(n);
  }
  return filled;
}

std::expected<void, ZipFailure> ZipEntry::read_all(std::string& out) {
  // libzip inflates here, and the result must come to exactly declared_.size bytes.
  if (auto within = within_limit(); !within) return within;
  auto filled = read_up_to(out, declared_.size);
  if (!filled) return std::unexpected(filled.error());
  if (*filled < declared_.size) return std::unexpected(short_of_the_declared_size(declared_.size));
  // The end of the entry, where libzip checks what it inflated.
  char extra;
  zip_int64_t n = zip_fread(file_.get(), &extra, 1);
  if (n < 0) return std::unexpected(failure_of(zip_file_get_error(file_.get())));
  // A byte beyond the declared size means the entry holds more than its header says.
  if (n > 0) return std::unexpected(past_the_declared_size(declared_.size));
  return {};
}

std::expected<EntryBytes, ZipFailure> ZipEntry::read_bytes() {
  // The declared size and CRC go along, since entry_content needs them for the stored forms.
  EntryBytes entry{EntryBytes::Form::kContent, declared_.size, declared_.crc, {}};
  // Without as_stored, libzip has inflated and checked the bytes, so they are returned as content.
  if (!as_stored_) {
    if (auto read = read_all(entry.bytes); !read) return std::unexpected(read.error());
    return entry;
  }
  if (auto within = within_limit(); !within) return std::unexpected(within.error());
  // Only store and deflate get here, since open() clears as_stored for any other method.
  entry.form = declared_.method == ZIP_CM_DEFLATE ? EntryBytes::Form::kDeflated
                                                   : EntryBytes::Form::kStored;
  // Should the entry end early, entry_content judges the bytes there are.
  auto filled = read_up_to(entry.bytes, declared_.stored_size);
  if (!filled) return std::unexpected(filled.error());
  // Trims the unset tail, so entry_content sees how many bytes were really read.
  entry.bytes.resize(*filled);
  return entry;
}

// kContent is returned as it is; kStored must match the declared size exactly and kDeflated is
// inflated to it, and both then have their CRC-32 checked.
std::expected<std::string, ZipFailure> entry_content(EntryBytes entry) {
  // As with libzip, an entry that stores no bytes at all has no CRC-32 to check.
  bool nothing_stored = entry.bytes.empty();
  std::expected<std::string, ZipFailure> content;
  switch (entry.form) {
    case EntryBytes::Form::kContent:
      return std::move(entry.bytes);
    case EntryBytes::Form::kStored:
      // For example, a declared size of 100 with 90 stored bytes is short, and with 110 it goes on
      // past its size.
      if (entry.bytes.size() != entry.size) {
        return std::unexpected(entry.bytes.size() < entry.size
                                   ? short_of_the_declared_size(entry.size)
                                   : past_the_declared_size(entry.size));
      }
      content = std::move(entry.bytes);
      break;
    case EntryBytes::Form::kDeflated:
      content = inflate_exactly(entry.bytes, entry.size);
      break;
  }
  if (!content || nothing_stored) return content;
  if (auto checked = check_crc(*content, entry.crc); !checked) {
    return std::unexpected(checked.error());
  }
  return content;
}

// zip_discard closes the archive without writing anything back; it was opened read-only.
void ZipArchive::Close::operator()(zip* archive) const { zip_discard(archive); }

ZipArchive::~ZipArchive() = default;

SecResult<ZipArchive> ZipArchive::open(const std::filesystem::path& path) {
  // O_CLOEXEC keeps the descriptor out of any child process started later.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat status;
  if (fd < 0 || ::fstat(fd, &status) != 0) {
    // errno is read before close() can change it.
    std::string reason = std::generic_category().message(errno);
    if (fd >= 0) ::close(fd);
    return std::unexpected(SecError::Io(fmt::format("open {}: {}", path.string(), reason)));
  }
  if (status.st_size == 0) {
    // libzip takes an empty file for an archive without entries.
    ::close(fd);
    return std::unexpected(
        SecError::Zip(failure_with_code(ZIP_ER_NOZIP).text + ": the file is empty"));
  }
  zip_error_t error;
  zip_error_init(&error);
  // Once the source exists it owns the ArchiveFile, which it frees through ZIP_SOURCE_FREE.
  auto* file = new ArchiveFile(fd, static_cast<uint64_t>(status.st_size));
  zip_source_t* source = zip_source_function_create(ArchiveFile::callback, file, &error);
  if (source == nullptr) {
    // No source was made, so the file is deleted here, which also closes `fd`.
    delete file;
  } else if (zip_t* archive = zip_open_from_source(source, ZIP_RDONLY, &error)) {
    zip_error_fini(&error);
    // The archive now owns the source; an archive dropped on return, as on the no-entries failure,
    // is closed by zip_discard.
    ZipArchive opened(archive);
    if (opened.entry_count() == 0) {
      return std::unexpected(SecError::Zip("archive lists no entries"));
    }
    return opened;
  } else {
    zip_source_free(source);  // frees the file
  }
  // Both failure paths report the text libzip left in `error`.
  std::string reason = zip_error_strerror(&error);
  zip_error_fini(&error);
  return std::unexpected(SecError::Zip(std::move(reason)));
}

uint64_t ZipArchive::entry_count() const {
  // A negative count, libzip's failure, is taken as no entries.
  zip_int64_t count = zip_get_num_entries(archive_.get(), 0);
  return count < 0 ? 0 : static_cast<uint64_t>(count);
}

std::optional<std::string_view> ZipArchive::entry_name(uint64_t index) const {
  // ZIP_FL_ENC_RAW gives the name bytes as stored, without conversion; the text belongs to libzip.
  const char* name = zip_get_name(archive_.get(), index, ZIP_FL_ENC_RAW);
  if (name == nullptr) return std::nullopt;
  return std::string_view(name);
}

std::optional<uint64_t> ZipArchive::find(const std::string& name) const {
  // With flags 0 the match is exact and case-sensitive on the full path.
  zip_int64_t index = zip_name_locate(archive_.get(), name.c_str(), 0);
  if (index < 0) return std::nullopt;
  return static_cast<uint64_t>(index);
}

std::expected<ZipEntry, ZipFailure> ZipArchive::open(uint64_t index, bool as_stored) const {
  zip_stat_t stat;
  zip_stat_init(&stat);
  if (zip_stat_index(archive_.get(), index, 0, &stat) != 0) {
    return std::unexpected(failure_of(zip_get_error(archive_.get())));
  }
  constexpr zip_uint64_t kNeeded = ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_CRC |
                                   ZIP_STAT_COMP_METHOD | ZIP_STAT_ENCRYPTION_METHOD;
  // Raw reading is kept only when libzip knows all five fields, the entry is unencrypted and it is
  // stored or deflated; otherwise libzip inflates, and read_bytes then gives kContent.
  as_stored = as_stored && (stat.valid & kNeeded) == kNeeded &&
              stat.encryption_method == ZIP_EM_NONE &&
              (stat.comp_method == ZIP_CM_STORE || stat.comp_method == ZIP_CM_DEFLATE);
  // ZIP_FL_COMPRESSED makes zip_fread return the stored bytes as they are, neither inflated nor
  // checked.
  zip_file_t* file = zip_fopen_index(archive_.get(), index, as_stored ? ZIP_FL_COMPRESSED : 0);
  if (file == nullptr) return std::unexpected(failure_of(zip_get_error(archive_.get())));
  ZipEntry::Declared declared{stat.size, stat.comp_size, stat.crc, stat.comp_method};
  return ZipEntry(file, declared, as_stored);
}

std::expected<ZipEntry, ZipFailure> ZipArchive::open_entry(uint64_t index) const {
  return open(index, false);
}

// Raw bytes for entry_content where the entry allows it, libzip's own reading otherwise.
std::expected<ZipEntry, ZipFailure> ZipArchive::open_stored(uint64_t index) const {
  return open(index, true);
}

}  // namespace sec::extract
