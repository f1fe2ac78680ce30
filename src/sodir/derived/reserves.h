#ifndef PLOXEN_SODIR_DERIVED_RESERVES_H_
#define PLOXEN_SODIR_DERIVED_RESERVES_H_

// Validity windows of reserves estimates: every row of a reserves table is
// valid from the date of its own estimate (existsFrom) to the date of the
// estimate of the same entity that supersedes it (existsTo, "" for the latest).

#include <compare>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "sodir/derived/mod.h"
#include "sodir/error.h"
#include "sodir/table.h"
#include "util/date.h"

namespace sodir::derived {

// A reserves table: its dataset, the column naming the entity, the column of
// the estimate's date and the column numbering revisions, if it has one.
struct ReservesConfig {
  std::string_view table;
  std::string_view id_column;
  std::string_view date_column;
  std::optional<std::string_view> version_column;
};

inline constexpr ReservesConfig kFieldReserves = {"field_reserves", "fldNpdidField",
                                                  "fldDateOffResEstDisplay", "fldVersion"};
inline constexpr ReservesConfig kDiscoveryReserves = {"discovery_reserves", "dscNpdidDiscovery",
                                                      "dscDateOffResEstDisplay", std::nullopt};
inline constexpr ReservesConfig kFieldReservesCompany = {"field_reserves_company", "fldNpdidField",
                                                         "cmpDateOffResEstDisplay", std::nullopt};

// The order of one estimate among those of its entity: by date, then by
// version number (none first), then by the version text's bytes. The text
// borrows from the row the key was read from.
struct ReservesKey {
  util::Date date;
  std::optional<int64_t> version;
  std::string_view version_text;

  friend auto operator<=>(const ReservesKey&, const ReservesKey&) = default;
  friend bool operator==(const ReservesKey&, const ReservesKey&) = default;
};

// The key of `row`: none without a date in the date column (at
// `date_position`, none when the table lacks it; no 1960 floor). The version
// text is the trimmed cell at `version_position` ("" when there is no version
// column); the version, that text read as a number truncated toward zero
// (not-a-number 0, beyond the range the nearest limit), none for no number.
std::optional<ReservesKey> parse_reserves_row(std::optional<size_t> date_position,
                                              std::optional<size_t> version_position,
                                              std::span<const std::string> row);

// The "%Y-%m-%d" texts of `dates`, "" for an absent one.
std::vector<std::string> format_dates(std::vector<std::optional<util::Date>> dates);

// The table <config.table>.csv with existsFrom (its estimate's date) and
// existsTo (the date of the next greater key of its entity, trimmed id; none
// for the greatest) on every row with a key, "" on the others. Counter
// "{table}_superseded_same_day": rows whose window ends the day it starts.
SodirResult<SodirTable> build_reserves_validity(const std::filesystem::path& csv_dir,
                                                const ReservesConfig& config,
                                                DerivedCounters& counters);

// _derived_field_reserves, _derived_discovery_reserves and
// _derived_field_reserves_company.
SodirResult<SodirTable> build_field_reserves(const std::filesystem::path& csv_dir,
                                             DerivedCounters& counters);
SodirResult<SodirTable> build_discovery_reserves(const std::filesystem::path& csv_dir,
                                                 DerivedCounters& counters);
SodirResult<SodirTable> build_field_reserves_company(const std::filesystem::path& csv_dir,
                                                     DerivedCounters& counters);

}  // namespace sodir::derived

#endif  // PLOXEN_SODIR_DERIVED_RESERVES_H_
