/*
 * Checks events_to_periods against a table of cases. The function turns phase events and an
 * optional current status into status periods, and each case is rendered as text lines for
 * comparison.
 */
#include "sodir/derived/periods.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace sodir::derived {
namespace {

// Periods as "STATUS from to basis" lines, "-" for an open end.
std::vector<std::string> Describe(const std::vector<StatusPeriod>& periods) {
  std::vector<std::string> lines;
  for (const StatusPeriod& p : periods) {
    lines.push_back(p.status + " " + p.valid_from.to_string() + " " +
                    (p.valid_to ? p.valid_to->to_string() : "-") + " " + std::string(p.basis));
  }
  return lines;
}

// An empty string stands for an event with no date.
std::optional<util::Date> Day(const char* iso) {
  return *iso ? util::Date::parse_iso(iso) : std::nullopt;
}

// The cases show these rules. Undated events are dropped, events are sorted stably by date, and
// each period ends where the next one begins. A last COMPLETED event is replaced by the current
// status with basis inferred-start. Any other last status that differs from the current one closes
// on its own start date, and the current status follows as inferred-start. With no current status
// the last period stays open. Status text is compared with its letter case.
TEST(EventsToPeriodsTest, Cases) {
  struct Case {
    const char* name;
    // Each event is a date, where "" means none, and a phase.
    std::vector<std::pair<const char*, const char*>> events;  // date ("" none), phase
    std::optional<std::string_view> current;
    // With the rule on, the event at index 5 survives only when the current status begins with
    // RE-CLASS, and it then carries the current status as its name; otherwise it is dropped. With
    // the rule off it is an ordinary event.
    bool reclass_rule;
    std::vector<std::string> periods;
  } cases[] = {
      {"current status alone", {{"", "DRILLING"}}, "PRODUCING", false, {}},
      {"no events", {}, "PRODUCING", true, {}},
      {"current equals the last",
       {{"2001-05-01", "DRILLING"}},
       "DRILLING",
       false,
       {"DRILLING 2001-05-01 - reported"}},
      {"no current status",
       {{"2001-05-01", "DRILLING"}, {"2001-06-10", "COMPLETED"}},
       std::nullopt,
       false,
       {"DRILLING 2001-05-01 2001-06-10 reported", "COMPLETED 2001-06-10 - reported"}},
      {"completed takes the current status",
       {{"2001-05-01", "DRILLING"}, {"2001-06-10", "COMPLETED"}},
       "PRODUCING",
       false,
       {"DRILLING 2001-05-01 2001-06-10 reported", "PRODUCING 2001-06-10 - inferred-start"}},
      {"inferred period appended",
       {{"2001-05-01", "DRILLING"}, {"2002-01-01", "PLUGGED"}},
       "SUSPENDED",
       false,
       {"DRILLING 2001-05-01 2002-01-01 reported", "PLUGGED 2002-01-01 2002-01-01 reported",
        "SUSPENDED 2002-01-01 - inferred-start"}},
      {"sorted by date, events of one date in list order",
       {{"2003-01-01", "PLUGGED"},
        {"2001-05-01", "DRILLING"},
        {"2001-05-01", "COMPLETED"},
        {"2001-05-01", "DRILLING"}},
       "PLUGGED",
       false,
       {"DRILLING 2001-05-01 2001-05-01 reported", "COMPLETED 2001-05-01 2001-05-01 reported",
        "DRILLING 2001-05-01 2003-01-01 reported", "PLUGGED 2003-01-01 - reported"}},
      {"re-classification named by the current status, not last",
       {{"1990-01-01", "DRILLING"},
        {"", "COMPLETED"},
        {"", "C"},
        {"", "D"},
        {"", "E"},
        {"1995-04-01", "RE-CLASS"},
        {"1999-01-01", "PLUGGED"}},
       "RE-CLASS TO TEST",
       true,
       {"DRILLING 1990-01-01 1995-04-01 reported",
        "RE-CLASS TO TEST 1995-04-01 1999-01-01 reported", "PLUGGED 1999-01-01 - reported"}},
      {"re-classification ignored for another current status",
       {{"1990-01-01", "DRILLING"},
        {"", "B"},
        {"", "C"},
        {"", "D"},
        {"", "E"},
        {"1995-04-01", "RE-CLASS"}},
       "PRODUCING",
       true,
       {"DRILLING 1990-01-01 1990-01-01 reported", "PRODUCING 1990-01-01 - inferred-start"}},
      {"re-classification ignored without a current status",
       {{"1990-01-01", "DRILLING"},
        {"", "B"},
        {"", "C"},
        {"", "D"},
        {"", "E"},
        {"1995-04-01", "RE-CLASS"}},
       std::nullopt,
       true,
       {"DRILLING 1990-01-01 - reported"}},
      {"a seven-byte current status is no re-classification",
       {{"1990-01-01", "DRILLING"},
        {"", "B"},
        {"", "C"},
        {"", "D"},
        {"", "E"},
        {"1995-04-01", "RE-CLASS"}},
       "RE-CLAS",
       true,
       {"DRILLING 1990-01-01 1990-01-01 reported", "RE-CLAS 1990-01-01 - inferred-start"}},
      {"re-classification status without its dated event",
       {{"1990-01-01", "DRILLING"}, {"1990-03-01", "COMPLETED"}},
       "RE-CLASS TO DEV",
       true,
       {"DRILLING 1990-01-01 1990-03-01 reported", "RE-CLASS TO DEV 1990-03-01 - inferred-start"}},
      {"without the rule a sixth event is ordinary",
       {{"", "A"}, {"", "B"}, {"", "C"}, {"", "D"}, {"", "E"}, {"1995-04-01", "RE-CLASS"}},
       "RE-CLASS TO DEV",
       false,
       {"RE-CLASS 1995-04-01 1995-04-01 reported", "RE-CLASS TO DEV 1995-04-01 - inferred-start"}},
      {"letter case matters",
       {{"2001-05-01", "DRILLING"}, {"2001-06-10", "COMPLETED"}},
       "completed",
       false,
       {"DRILLING 2001-05-01 2001-06-10 reported", "completed 2001-06-10 - inferred-start"}},
      {"only a completion takes the current status",
       {{"2001-06-10", "COMPLETED"}},
       "PRODUCING",
       false,
       {"PRODUCING 2001-06-10 - inferred-start"}},
      {"a lower-case completed does not",
       {{"2001-06-10", "Completed"}},
       "PRODUCING",
       false,
       {"Completed 2001-06-10 2001-06-10 reported", "PRODUCING 2001-06-10 - inferred-start"}},
  };
  // Each result goes through Describe, so a failure prints whole periods next to the case name.
  for (const Case& c : cases) {
    std::vector<PhaseEvent> events;
    for (const auto& [date, phase] : c.events) events.push_back({Day(date), phase});
    EXPECT_EQ(Describe(events_to_periods(events, c.current, c.reclass_rule)), c.periods) << c.name;
  }
}

}  // namespace
}  // namespace sodir::derived
