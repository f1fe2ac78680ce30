#include "sodir/record_reader.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>
#include <utility>

#include "text/utf8.h"

namespace sodir {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

std::string os_error_text(int error) {
  return std::error_code(error, std::generic_category()).message();
}

bool ends_field(char c) { return c == ',' || c == '\r' || c == '\n'; }

// The line breaks in `s`, which is followed by a byte other than LF: every LF,
// and every CR that no LF follows.
uint64_t line_breaks(std::string_view s) {
  uint64_t count = static_cast<uint64_t>(std::ranges::count(s, '\n'));
  for (size_t cr = s.find('\r'); cr != std::string_view::npos; cr = s.find('\r', cr + 1)) {
    if (cr + 1 == s.size() || s[cr + 1] != '\n') ++count;
  }
  return count;
}

}  // namespace

RecordReader::RecordReader(std::filesystem::path path, int fd, size_t buffer_size)
    : path_(std::move(path)), fd_(fd) {
  grow_buffer(std::max<size_t>(buffer_size, 1));
}

RecordReader::RecordReader(RecordReader&& other) noexcept
    : path_(std::move(other.path_)),
      fd_(std::exchange(other.fd_, -1)),
      buffer_(std::move(other.buffer_)),
      begin_(other.begin_),
      end_(other.end_),
      eof_(other.eof_),
      offset_(other.offset_),
      records_(other.records_),
      line_(other.line_),
      scratch_(std::move(other.scratch_)),
      headers_(std::move(other.headers_)) {}

RecordReader::~RecordReader() {
  if (fd_ >= 0) ::close(fd_);
}

SodirResult<RecordReader> RecordReader::open(const std::filesystem::path& path,
                                             size_t buffer_size) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    return std::unexpected(
        SodirError::Csv(fmt::format("open {}: {}", path.string(), os_error_text(errno))));
  }
  RecordReader reader(path, fd, buffer_size);
  while (reader.end_ < kByteOrderMark.size() && !reader.eof_) {
    if (!reader.fill()) {
      return std::unexpected(
          SodirError::Csv(fmt::format("headers {}: {}", path.string(), os_error_text(errno))));
    }
  }
  if (std::string_view(reader.buffer_.data(), reader.end_).starts_with(kByteOrderMark)) {
    reader.begin_ = kByteOrderMark.size();
  }
  std::vector<std::string_view> fields;
  SodirResult<bool> header = reader.read_record(fields, "headers");
  if (!header) return std::unexpected(std::move(header.error()));
  reader.headers_.assign(fields.begin(), fields.end());
  return reader;
}

SodirResult<bool> RecordReader::next(std::vector<std::string_view>& fields) {
  return read_record(fields, "row");
}

SodirResult<bool> RecordReader::read_record(std::vector<std::string_view>& fields,
                                            std::string_view step) {
  for (;;) {
    size_t start = 0;
    uint64_t line = 0;
    Step parsed = parse(fields, start, line);
    if (parsed == Step::kEnd) return false;
    if (parsed == Step::kRecord) {
      if (!text::is_valid_utf8(std::string_view(buffer_.data() + start, begin_ - start))) {
        for (std::string_view field : fields) {
          if (!text::is_valid_utf8(field)) {
            return std::unexpected(invalid(step, fields, start, line));
          }
        }
      }
      ++records_;
      return true;
    }
    if (!fill()) {
      return std::unexpected(
          SodirError::Csv(fmt::format("{} {}: {}", step, path_.string(), os_error_text(errno))));
    }
  }
}

// Parses the record at begin_ into `fields`; on success moves begin_ and line_
// past it. kNeedMore when the buffered bytes end before the record does (or
// before a byte that decides where it ends), kEnd at the end of the file.
RecordReader::Step RecordReader::parse(std::vector<std::string_view>& fields, size_t& record_start,
                                       uint64_t& record_line) {
  const char* data = buffer_.data();
  size_t pos = begin_;
  uint64_t line = line_;
  while (pos < end_ && (data[pos] == '\n' || data[pos] == '\r')) {
    if (data[pos] == '\r') {
      if (pos + 1 == end_ && !eof_) return Step::kNeedMore;
      if (pos + 1 < end_ && data[pos + 1] == '\n') ++pos;
    }
    ++pos;
    ++line;
  }
  if (pos == end_) return eof_ ? Step::kEnd : Step::kNeedMore;
  record_start = pos;
  record_line = line;
  fields.clear();
  scratch_.clear();
  auto field_end = [&](size_t from) {
    while (from < end_ && !ends_field(data[from])) ++from;
    return from;
  };
  for (;;) {
    if (pos < end_ && data[pos] == '"') {
      // A quoted field: its segments between quotes (a doubled quote is one
      // quote), then any text up to the next delimiter.
      size_t content = pos + 1;
      size_t quote = content;
      bool plain = true;  // one segment and nothing after it: a view of the buffer
      size_t scratch_start = scratch_.size();
      for (pos = content;;) {
        const void* found = std::memchr(data + pos, '"', end_ - pos);
        if (found == nullptr) {
          if (!eof_) return Step::kNeedMore;
          quote = end_;
        } else {
          quote = static_cast<const char*>(found) - data;
        }
        std::string_view segment(data + pos, quote - pos);
        line += line_breaks(segment);
        if (quote == end_) {
          if (!plain) scratch_.append(segment);
          pos = end_;
          break;
        }
        if (quote + 1 == end_ && !eof_) return Step::kNeedMore;
        bool doubled = quote + 1 < end_ && data[quote + 1] == '"';
        // Only the first segment can end in a doubled quote while `plain`.
        if (doubled || (quote + 1 < end_ && !ends_field(data[quote + 1]))) plain = false;
        if (!plain) scratch_.append(segment);
        pos = quote + 1;
        if (!doubled) break;
        scratch_.push_back('"');
        ++pos;
      }
      if (plain) {
        fields.emplace_back(data + content, quote - content);
      } else {
        size_t after = field_end(pos);
        if (after == end_ && !eof_) return Step::kNeedMore;
        scratch_.append(data + pos, after - pos);
        pos = after;
        fields.emplace_back(scratch_.data() + scratch_start, scratch_.size() - scratch_start);
      }
    } else {
      size_t after = field_end(pos);
      if (after == end_ && !eof_) return Step::kNeedMore;
      fields.emplace_back(data + pos, after - pos);
      pos = after;
    }
    if (pos < end_ && data[pos] == ',') {
      ++pos;
      continue;
    }
    break;
  }
  if (pos < end_) {
    if (data[pos] == '\r') {
      if (pos + 1 == end_ && !eof_) return Step::kNeedMore;
      if (pos + 1 < end_ && data[pos + 1] == '\n') ++pos;
    }
    ++pos;
    ++line;
  }
  begin_ = pos;
  line_ = line;
  return Step::kRecord;
}

// Moves the unread bytes to the front of the buffer, doubling it when they fill
// it, and reads more of the file after them. False (errno set) when the read
// fails.
bool RecordReader::fill() {
  if (begin_ > 0) {
    std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
    offset_ += begin_;
    end_ -= begin_;
    begin_ = 0;
  }
  if (end_ == buffer_.size()) grow_buffer(buffer_.size() * 2);
  ssize_t n;
  do {
    n = ::read(fd_, buffer_.data() + end_, buffer_.size() - end_);
  } while (n < 0 && errno == EINTR);
  if (n < 0) return false;
  if (n == 0) eof_ = true;
  end_ += static_cast<size_t>(n);
  return true;
}

// Makes the buffer `size` bytes long, keeping its bytes; what it gains is not
// cleared (fill() reads into it), and the scratch room grows with it.
void RecordReader::grow_buffer(size_t size) {
  buffer_.resize_and_overwrite(size, [](char*, size_t n) { return n; });
  scratch_.reserve(size);
}

SodirError RecordReader::invalid(std::string_view step, std::span<const std::string_view> fields,
                                 size_t record_start, uint64_t record_line) const {
  size_t field = 0;
  while (text::is_valid_utf8(fields[field])) ++field;
  return SodirError::Csv(fmt::format(
      "{} {}: CSV parse error: record {} (line {}, field: {}, byte: {}): invalid utf-8: invalid "
      "UTF-8 in field {} near byte index {}",
      step, path_.string(), records_, record_line, field, offset_ + record_start, field,
      text::valid_utf8_prefix(fields[field])));
}

}  // namespace sodir
