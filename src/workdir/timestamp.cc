/*
 * Parses and formats RFC 3339 instants and HTTP dates, reads the clock and file modification
 * times, and measures spans between instants. Both parsers consume text through a Cursor that
 * keeps the first error it meets. They check the calendar with std::chrono before converting the
 * civil date and time to seconds since the epoch. format_rfc3339 writes every instant with a
 * +00:00 offset.
 */
#include "workdir/timestamp.h"

#include <fmt/format.h>
#include <sys/stat.h>

#include <array>
#include <algorithm>
#include <chrono>
#include <limits>

namespace workdir {

namespace {

constexpr int64_t kSecondsPerDay = 86'400;
constexpr int64_t kNanosPerSecond = 1'000'000'000;

// The names are lowercase because name_index lowers its input before matching. January is index 0,
// which parse_http_date turns into month 1.
constexpr std::array<std::string_view, 12> kMonthNames = {
    "jan", "feb", "mar", "apr", "may", "jun", "jul", "aug", "sep", "oct", "nov", "dec"};
// Indexed by the weekday number of std::chrono::weekday: Sunday is 0.
constexpr std::array<std::string_view, 7> kDayNames = {"sun", "mon", "tue", "wed",
                                                       "thu", "fri", "sat"};

// Reads a text left to right, recording the first problem it meets.
class Cursor {
 public:
  explicit Cursor(std::string_view text) : text_(text) {}

  bool at_end() const { return pos_ >= text_.size(); }
  // peek returns NUL at the end, which matches no digit or separator the parsers look for, so
  // their loops stop there without a separate bounds check.
  char peek() const { return at_end() ? '\0' : text_[pos_]; }
  void advance() { ++pos_; }

  // Reads exactly `count` decimal digits into `value`.
  bool digits(int count, int& value, std::string_view what) {
    value = 0;
    for (int i = 0; i < count; ++i) {
      if (at_end()) return fail(fmt::format("premature end of input in the {}", what));
      char c = text_[pos_];
      if (c < '0' || c > '9') {
        // Positions in messages count from 1, so a letter as the third character of "20x4" reports
        // position 3.
        return fail(fmt::format("expected a digit of the {} at position {}", what, pos_ + 1));
      }
      value = value * 10 + (c - '0');
      ++pos_;
    }
    return true;
  }

  // Reads one to `max_count` decimal digits into `value`.
  bool digits_up_to(int max_count, int& value) {
    value = 0;
    int count = 0;
    while (count < max_count && peek() >= '0' && peek() <= '9') {
      value = value * 10 + (peek() - '0');
      ++pos_;
      ++count;
    }
    // Reads greedily: "6 Nov" and "06 Nov" both give 6. A third digit is left for the following
    // literal check to reject.
    return count > 0 || fail("expected a digit");
  }

  // The next `count` characters (fewer at the end of the text), consumed.
  std::string_view take(size_t count) {
    // The clamp keeps substr from throwing should the start lie past the end. A short tail yields
    // fewer characters, which the callers' comparisons then reject.
    std::string_view part = text_.substr(std::min(pos_, text_.size()), count);
    pos_ += part.size();
    return part;
  }

  // Consumes `c`, or records that it was expected.
  bool literal(char c) {
    if (at_end()) return fail(fmt::format("premature end of input: expected '{}'", c));
    if (text_[pos_] != c) {
      return fail(fmt::format("expected '{}' at position {}", c, pos_ + 1));
    }
    ++pos_;
    return true;
  }

  bool fail(std::string description) {
    if (error_.empty()) error_ = std::move(description);
    return false;
  }

  const std::string& error() const { return error_; }
  size_t position() const { return pos_; }

 private:
  std::string_view text_;
  size_t pos_ = 0;
  std::string error_;
};

// Values are narrowed to unsigned before any validation; an out-of-range month or day, such as 13
// or 0, only makes the result not ok().
std::chrono::year_month_day civil(int year, int month, int day) {
  return std::chrono::year_month_day{std::chrono::year{year},
                                     std::chrono::month{static_cast<unsigned>(month)},
                                     std::chrono::day{static_cast<unsigned>(day)}};
}

bool valid_date(int year, int month, int day) { return civil(year, month, day).ok(); }

std::chrono::sys_days civil_date(int year, int month, int day) {
  return std::chrono::sys_days{civil(year, month, day)};
}

// Seconds since the epoch of a valid civil date and time of day.
int64_t civil_seconds(int year, int month, int day, int64_t seconds_of_day) {
  int64_t days = civil_date(year, month, day).time_since_epoch().count();
  return days * kSecondsPerDay + seconds_of_day;
}

// Reads the optional fraction of a second: a point and at least one digit.
bool read_fraction(Cursor& in, uint32_t& nanos) {
  nanos = 0;
  if (in.peek() != '.') return true;
  in.advance();
  int count = 0;
  // Each digit is weighted by a falling power of ten starting at 100,000,000, so ".25" gives
  // 250,000,000 ns. Digits past the ninth are consumed but ignored, which truncates rather than
  // rounds.
  uint32_t scale = 100'000'000;
  while (in.peek() >= '0' && in.peek() <= '9') {
    if (count < 9) {
      nanos += static_cast<uint32_t>(in.peek() - '0') * scale;
      scale /= 10;
    }
    ++count;
    in.advance();
  }
  if (count == 0) {
    return in.fail(
        fmt::format("expected a digit after the decimal point at position {}", in.position() + 1));
  }
  return true;
}

// Reads "Z", "z" or "+HH:MM" / "-HH:MM"; `offset` is in seconds east of UTC.
bool read_offset(Cursor& in, int64_t& offset) {
  offset = 0;
  if (in.at_end()) return in.fail("premature end of input: expected an offset (Z or +HH:MM)");
  char sign = in.peek();
  if (sign == 'Z' || sign == 'z') {
    in.advance();
    return true;
  }
  if (sign != '+' && sign != '-') {
    return in.fail(
        fmt::format("expected an offset (Z or +HH:MM) at position {}", in.position() + 1));
  }
  in.advance();
  int hours = 0;
  int minutes = 0;
  if (!in.digits(2, hours, "offset hour") || !in.literal(':') ||
      !in.digits(2, minutes, "offset minute")) {
    return false;
  }
  if (hours > 23 || minutes > 59) return in.fail("offset out of range");
  // "-05:30" gives an offset of -19,800 seconds.
  offset = (hours * 3600 + minutes * 60) * (sign == '-' ? -1 : 1);
  return true;
}

std::string lower_ascii(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// Index of `name` (three letters, any case) in `names`, or -1.
template <size_t N>
int name_index(std::string_view name, const std::array<std::string_view, N>& names) {
  // Lowering first makes "MON", "Mon" and "mon" all match; an input shorter than three letters
  // never equals a name.
  std::string lowered = lower_ascii(name);
  for (size_t i = 0; i < N; ++i) {
    if (names[i] == lowered) return static_cast<int>(i);
  }
  return -1;
}

std::string_view trim(std::string_view text) {
  // Only ASCII white space is stripped; an all-space text yields an empty view, which then fails
  // the weekday check.
  const char* kSpace = " \t\r\n\f\v";
  size_t first = text.find_first_not_of(kSpace);
  if (first == std::string_view::npos) return {};
  size_t last = text.find_last_not_of(kSpace);
  return text.substr(first, last - first + 1);
}

}  // namespace

std::expected<UtcInstant, std::string> parse_rfc3339(std::string_view text) {
  Cursor in(text);
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  if (!in.digits(4, year, "year") || !in.literal('-') || !in.digits(2, month, "month") ||
      !in.literal('-') || !in.digits(2, day, "day")) {
    return std::unexpected(in.error());
  }
  if (in.at_end()) return std::unexpected("premature end of input: expected a time after the date");
  char separator = in.peek();
  if (separator != 'T' && separator != 't' && separator != ' ') {
    return std::unexpected(
        fmt::format("expected 'T' between date and time at position {}", in.position() + 1));
  }
  in.advance();
  uint32_t nanos = 0;
  int64_t offset = 0;
  if (!in.digits(2, hour, "hour") || !in.literal(':') || !in.digits(2, minute, "minute") ||
      !in.literal(':') || !in.digits(2, second, "second") || !read_fraction(in, nanos) ||
      !read_offset(in, offset)) {
    return std::unexpected(in.error());
  }
  if (!in.at_end()) {
    return std::unexpected(fmt::format("trailing input at position {}", in.position() + 1));
  }
  // The calendar check runs only after the whole text has parsed. A text with both bad syntax and
  // an impossible date such as 2023-02-30 therefore reports the syntax error.
  if (!valid_date(year, month, day)) return std::unexpected("date out of range");
  if (hour > 23 || minute > 59 || second > 60) return std::unexpected("time out of range");
  int64_t seconds_of_day = hour * 3600 + minute * 60 + second;
  // The offset is subtracted to reach UTC: 10:00 at +02:00 becomes 08:00 UTC.
  return UtcInstant{civil_seconds(year, month, day, seconds_of_day) - offset, nanos};
}

std::string format_rfc3339(UtcInstant instant) {
  // C++ division truncates toward zero, so before 1970 the remainder is negative and is moved into
  // the previous day: -1 second gives 1969-12-31T23:59:59.
  int64_t days = instant.seconds / kSecondsPerDay;
  int64_t rest = instant.seconds % kSecondsPerDay;
  if (rest < 0) {
    rest += kSecondsPerDay;
    --days;
  }
  std::chrono::year_month_day date{std::chrono::sys_days{std::chrono::days{days}}};
  std::string out = fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}", int{date.year()},
                                unsigned{date.month()}, unsigned{date.day()}, rest / 3600,
                                rest / 60 % 60, rest % 60);
  uint32_t nanos = instant.nanos;
  if (nanos != 0) {
    // The fraction gets 3, 6 or 9 digits, whichever is the shortest exact form: 250,000,000 ns
    // prints ".250" and 1,500 ns prints ".000001500".
    if (nanos % 1'000'000 == 0) {
      out += fmt::format(".{:03}", nanos / 1'000'000);
    } else if (nanos % 1'000 == 0) {
      out += fmt::format(".{:06}", nanos / 1'000);
    } else {
      out += fmt::format(".{:09}", nanos);
    }
  }
  out += "+00:00";
  return out;
}

std::optional<UtcInstant> parse_http_date(std::string_view text) {
  Cursor in(trim(text));
  // The weekday name is read first and later checked against the date itself, so "Sun, 07 Nov 1994
  // ..." fails because that date is a Monday.
  int weekday = name_index(in.take(3), kDayNames);
  int day = 0, year = 0, hour = 0, minute = 0, second = 0;
  if (weekday < 0 || !in.literal(',') || !in.literal(' ') || !in.digits_up_to(2, day)) {
    return std::nullopt;
  }
  // A failed space gives month 0, and an unknown name gives -1 + 1, also 0, so one test rejects
  // both.
  int month = in.literal(' ') ? name_index(in.take(3), kMonthNames) + 1 : 0;
  if (month == 0 || !in.literal(' ') || !in.digits(4, year, "year") || !in.literal(' ') ||
      !in.digits(2, hour, "hour") || !in.literal(':') || !in.digits(2, minute, "minute") ||
      !in.literal(':') || !in.digits(2, second, "second") || !in.literal(' ') ||
      in.take(3) != "GMT" || !in.at_end()) {
    return std::nullopt;
  }
  if (!valid_date(year, month, day) || hour > 23 || minute > 59 || second > 60) {
    return std::nullopt;
  }
  std::chrono::weekday actual{civil_date(year, month, day)};
  if (static_cast<int>(actual.c_encoding()) != weekday) return std::nullopt;
  return UtcInstant{civil_seconds(year, month, day, hour * 3600 + minute * 60 + second), 0};
}

UtcInstant now_utc() {
  auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
  auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(since_epoch).count();
  // Moving a negative remainder into the seconds keeps nanos within 0 to 999,999,999 even for a
  // clock reading before 1970.
  int64_t seconds = nanos / kNanosPerSecond;
  int64_t fraction = nanos % kNanosPerSecond;
  if (fraction < 0) {
    fraction += kNanosPerSecond;
    --seconds;
  }
  return UtcInstant{seconds, static_cast<uint32_t>(fraction)};
}

std::optional<UtcInstant> modification_time(const std::filesystem::path& path) {
  struct stat info;
  // stat follows symbolic links, so a link is dated by its target; any failure, such as a missing
  // file, gives none.
  if (::stat(path.c_str(), &info) != 0) return std::nullopt;
  return UtcInstant{static_cast<int64_t>(info.st_mtim.tv_sec),
                    static_cast<uint32_t>(info.st_mtim.tv_nsec)};
}

// Returns to minus from, truncated toward zero to whole milliseconds and clamped to the int64_t
// range; 1.9999 ms gives 1 and -1.5 ms gives -1.
int64_t milliseconds_between(UtcInstant from, UtcInstant to) {
  // Widened before subtracting: two file times far apart overflow 64 bits.
  __int128 nanos = (static_cast<__int128>(to.seconds) - from.seconds) * kNanosPerSecond +
                   (static_cast<int64_t>(to.nanos) - static_cast<int64_t>(from.nanos));
  __int128 millis = nanos / 1'000'000;
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
  constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
  return millis > kMax ? kMax : millis < kMin ? kMin : static_cast<int64_t>(millis);
}

}  // namespace workdir
