#ifndef PLOXEN_SODIR_DERIVED_PERIODS_H_
#define PLOXEN_SODIR_DERIVED_PERIODS_H_

// Status periods of a wellbore or facility from the dates at which it entered
// its life-cycle phases and its current status.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "util/date.h"

namespace sodir::derived {

// The basis of a period that starts at a dated event.
inline constexpr std::string_view kReported = "reported";
// The basis of a period whose status is the current status, its start inferred.
inline constexpr std::string_view kInferredStart = "inferred-start";

// One phase the entity may have entered, and when (none when the cell was
// empty, unreadable or before the 1960 floor).
struct PhaseEvent {
  std::optional<util::Date> date;
  std::string_view phase;
};

// One period: the status from valid_from up to valid_to (none for the last).
struct StatusPeriod {
  std::string status;
  std::string_view basis;  // kReported or kInferredStart
  util::Date valid_from;
  std::optional<util::Date> valid_to;

  friend bool operator==(const StatusPeriod&, const StatusPeriod&) = default;
};

// The periods of one entity in order of their start. Every dated event opens
// a "reported" period named by its phase, sorted by date (stable: events of
// one date keep their list order). With `reclass_rule` the sixth event counts
// only when `current` begins with "RE-CLASS", and its period is then named by
// `current`. Then `current`, when given: nothing changes when it is a
// "RE-CLASS" status that some period already has, or the status of the last
// period; else a last "COMPLETED" period takes it as status ("inferred-start"),
// or it is appended ("inferred-start") starting with the last period. Each
// period ends where the next starts. No dated event gives no period.
std::vector<StatusPeriod> events_to_periods(std::span<const PhaseEvent> events,
                                            std::optional<std::string_view> current,
                                            bool reclass_rule);

}  // namespace sodir::derived

#endif  // PLOXEN_SODIR_DERIVED_PERIODS_H_
