// Fuzzes the officer-change, earnings-release and related-party parsers on
// the same bytes: returned texts are valid UTF-8 and the documented limits hold;
// officer changes are unique by name and type, and their dates, like those
// find_month_date returns, are whole dates.
#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>
#include <utility>

#include "sec/parsers/earnings_release.h"
#include "sec/parsers/officer_change.h"
#include "sec/parsers/related_party.h"
#include "text/utf8.h"
#include "text/white_space.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

constexpr std::string_view kChangeTypes[] = {"resignation", "retirement",   "appointment",
                                             "election",    "compensation", "departure"};

// Whether `date` is a whole date and nothing more: the date found in it is
// all of it.
bool is_whole_date(const std::string& date) {
  return text::is_valid_utf8(date) && sec::parsers::find_month_date(date) == date;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  namespace p = sec::parsers;
  std::string_view input(reinterpret_cast<const char*>(data), size);
  auto changes = p::parse_officer_changes(input);
  check(changes.size() <= 25);
  std::set<std::pair<std::string, std::string>> seen;
  for (const auto& c : changes) {
    check(c.person_name.size() >= 2 && text::is_valid_utf8(c.person_name));
    check(text::trim(c.person_name) == c.person_name);
    check(seen.emplace(c.person_name, c.change_type).second);
    check(std::ranges::find(kChangeTypes, c.change_type) != std::end(kChangeTypes));
    check(text::is_valid_utf8(c.effective_date) && text::is_valid_utf8(c.reason_summary));
    check(c.effective_date.empty() || is_whole_date(c.effective_date));
    check(text::char_count(c.reason_summary) <= 241);
  }
  if (auto date = p::find_month_date(input)) check(is_whole_date(*date));
  if (auto release = p::parse_earnings_release(input)) {
    check(release->revenue || release->net_income || release->eps_diluted);
    check(text::is_valid_utf8(release->period_end_date));
    check(!release->guidance_revenue_low && !release->guidance_eps_high);
  }
  auto txns = p::parse_related_party(input);
  check(txns.size() <= 30);
  for (const auto& t : txns) {
    check(t.amount_usd && *t.amount_usd >= 1000);
    check(t.counterparty_name.empty() && text::is_valid_utf8(t.description));
    check(t.year.empty() || t.year.size() == 4);
  }
  return 0;
}
