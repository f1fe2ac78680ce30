/*
 * Turns phase events into consecutive status periods. reported_periods keeps the dated events,
 * applying the position-six rule. events_to_periods sorts them by start, apply_current reconciles
 * the last one with the current status, and each period then ends where the next one begins.
 */
#include "sodir/derived/periods.h"

#include <algorithm>

namespace sodir::derived {
namespace {

constexpr size_t kReclassPosition = 6;

bool is_reclass(std::string_view status) { return status.starts_with("RE-CLASS"); }

// The reported periods of the dated events, in event order.
std::vector<StatusPeriod> reported_periods(std::span<const PhaseEvent> events,
                                           std::optional<std::string_view> current,
                                           bool reclass_rule) {
  std::vector<StatusPeriod> periods;
  for (size_t k = 1; k <= events.size(); ++k) {
    const PhaseEvent& event = events[k - 1];
    // Undated events are skipped but still count toward the position k.
    if (!event.date) continue;
    std::string_view status = event.phase;
    if (reclass_rule && k == kReclassPosition) {
      if (!current || !is_reclass(*current)) continue;
      status = *current;
    }
    periods.push_back({std::string(status), kReported, *event.date, std::nullopt});
  }
  return periods;
}

void apply_current(std::vector<StatusPeriod>& periods, std::string_view current) {
  if (is_reclass(current) &&
      std::ranges::any_of(periods, [&](const StatusPeriod& p) { return p.status == current; })) {
    return;
  }
  // back() needs a period; events_to_periods returns before calling here when there is none.
  StatusPeriod& last = periods.back();
  if (last.status == current) return;
  if (last.status == "COMPLETED") {
    last.status = current;
    last.basis = kInferredStart;
    return;
  }
  // With a last period DRILLING from day d and current PLUGGED, PLUGGED is appended from day d
  // too, so DRILLING ends where it starts.
  util::Date from = last.valid_from;
  periods.push_back({std::string(current), kInferredStart, from, std::nullopt});
}

}  // namespace

std::vector<StatusPeriod> events_to_periods(std::span<const PhaseEvent> events,
                                            std::optional<std::string_view> current,
                                            bool reclass_rule) {
  std::vector<StatusPeriod> periods = reported_periods(events, current, reclass_rule);
  if (periods.empty()) return periods;
  // The sort is stable, so events of one date keep their event order and the last of them stays
  // last.
  std::ranges::stable_sort(periods, {}, &StatusPeriod::valid_from);
  if (current) apply_current(periods, *current);
  for (size_t i = 0; i + 1 < periods.size(); ++i) periods[i].valid_to = periods[i + 1].valid_from;
  return periods;
}

}  // namespace sodir::derived
