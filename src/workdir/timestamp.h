#ifndef PLOXEN_WORKDIR_TIMESTAMP_H_
#define PLOXEN_WORKDIR_TIMESTAMP_H_

#include <compare>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace workdir {

// A UTC instant: whole seconds since 1970-01-01T00:00:00Z plus nanoseconds.
// Ordered by seconds, then nanoseconds.
struct UtcInstant {
  int64_t seconds = 0;
  uint32_t nanos = 0;  // 0 to 999,999,999

  auto operator<=>(const UtcInstant&) const = default;
};

// Parses an RFC 3339 date-time with an offset ("2024-05-01T12:00:00.5+02:00",
// "...Z") into the UTC instant it names. Fractions beyond nine digits are
// truncated; a leap second (:60) counts as the first second of the next
// minute. The error is a short description of what is wrong.
std::expected<UtcInstant, std::string> parse_rfc3339(std::string_view text);

// Writes `instant` as "YYYY-MM-DDTHH:MM:SS+00:00", with a fraction of 3, 6 or
// 9 digits (the fewest that show it exactly) only when the nanoseconds are not
// zero.
std::string format_rfc3339(UtcInstant instant);

// Parses an HTTP date of the form "Sun, 06 Nov 1994 08:49:37 GMT" (after
// trimming white space). Day and month names are taken without regard to
// case; the day name must match the date. Anything else gives none.
std::optional<UtcInstant> parse_http_date(std::string_view text);

// The current time.
UtcInstant now_utc();

// The modification time of the file at `path` (links followed), or none when
// its metadata cannot be read.
std::optional<UtcInstant> modification_time(const std::filesystem::path& path);

// Whole milliseconds from `from` to `to`, truncated toward zero (negative when
// `to` lies before `from`), held to the range of int64_t.
int64_t milliseconds_between(UtcInstant from, UtcInstant to);

}  // namespace workdir

#endif  // PLOXEN_WORKDIR_TIMESTAMP_H_
