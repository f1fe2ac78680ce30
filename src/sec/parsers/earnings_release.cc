#include "sec/parsers/earnings_release.h"

#include <algorithm>
#include <array>
#include <cstdlib>

#include "sec/parsers/html_text.h"
#include "sec/parsers/text.h"
#include "sec/parsers/text_value.h"
#include "text/ascii_case.h"
#include "text/char_class.h"
#include "text/utf8.h"
#include "text/white_space.h"
#include "util/decimal.h"

namespace sec::parsers {
namespace {

constexpr size_t kAmountWindowBytes = 140;
constexpr size_t kScaleLookAheadChars = 12;
constexpr size_t kPerShareReachBytes = 60;
constexpr double kPerShareLimit = 1000;
constexpr size_t kPeriodChars = 18;

constexpr std::string_view kRevenueLabels[] = {"total revenue", "net revenue", "net sales",
                                               "revenue"};
constexpr std::string_view kNetLossLabel = "net loss";
constexpr std::string_view kNetIncomeLabels[] = {"net income", kNetLossLabel};
constexpr std::string_view kDilutedLabels[] = {"per diluted share", "diluted earnings per share"};
constexpr std::string_view kBasicLabels[] = {"per basic share", "basic earnings per share"};

constexpr std::string_view kFiscalPeriods[] = {
    "first quarter", "second quarter", "third quarter",        "fourth quarter",
    "full year",     "fiscal year",    "fiscal fourth quarter"};

struct LabelledAmount {
  double amount;
  std::string_view label;
};

// The dollar figure of the first "$" in the window of one label, or absent.
std::optional<double> amount_in_window(std::string_view text, size_t window_end, size_t dollar) {
  size_t pos = text::skip_white_space(text, dollar + 1);
  std::string number;
  for (; pos < text.size(); ++pos) {
    char c = text[pos];
    if (text::is_ascii_digit(c) || c == '.') {
      number.push_back(c);
    } else if (c != ',') {
      break;
    }
  }
  std::optional<double> amount = util::parse_decimal(number);
  if (!amount) return std::nullopt;
  if (pos >= window_end) return amount;
  std::string scale = text::ascii_lowercase(
      text::first_chars(text.substr(pos, window_end - pos), kScaleLookAheadChars));
  if (scale.contains("billion")) return *amount * 1e9;
  if (scale.contains("million")) return *amount * 1e6;
  return amount;
}

std::optional<LabelledAmount> find_labelled_amount(std::string_view text, std::string_view lower,
                                                   std::span<const std::string_view> labels) {
  for (std::string_view label : labels) {
    size_t start = lower.find(label);
    if (start == std::string_view::npos) continue;
    size_t end = text::floor_char_boundary(text, start + label.size() + kAmountWindowBytes);
    size_t dollar = text.substr(0, end).find('$', start);
    if (dollar == std::string_view::npos) continue;
    if (auto amount = amount_in_window(text, end, dollar)) return LabelledAmount{*amount, label};
  }
  return std::nullopt;
}

// Whether the "$" at `dollar` stands inside parentheses: the nearest
// non-white-space character before it (within the window) or after it is "(".
bool in_parentheses(std::string_view window, size_t dollar) {
  size_t after = text::skip_white_space(window, dollar + 1);
  if (after < window.size() && window[after] == '(') return true;
  size_t pos = dollar;
  while (pos > 0) {
    size_t start = text::floor_char_boundary(window, pos - 1);
    size_t length;
    if (!text::is_white_space(text::decode_utf8(window, start, &length)))
      return window[start] == '(';
    pos = start;
  }
  return false;
}

// The per-share figure after the "$" at `dollar`: digits with one decimal
// point, commas passed over, below 1000.
std::optional<double> per_share_figure(std::string_view text, size_t dollar) {
  size_t pos = text::skip_white_space(text, dollar + 1);
  while (pos < text.size() && text[pos] == '(') ++pos;
  std::string number;
  bool has_point = false;
  for (; pos < text.size(); ++pos) {
    char c = text[pos];
    if (c == '.' && has_point) break;
    if (text::is_ascii_digit(c) || c == '.') {
      has_point = has_point || c == '.';
      number.push_back(c);
    } else if (c != ',') {
      break;
    }
  }
  if (!has_point) return std::nullopt;
  std::optional<double> figure = util::parse_decimal(number);
  if (!figure || *figure >= kPerShareLimit) return std::nullopt;
  return figure;
}

// `piece` up to the end of its first run of exactly four ASCII digits (the
// year), or whole when it has none.
std::string_view through_year(std::string_view piece) {
  size_t pos = 0;
  while (pos < piece.size()) {
    size_t start = pos;
    while (pos < piece.size() && text::is_ascii_digit(piece[pos])) ++pos;
    if (pos - start == 4) return piece.substr(0, pos);
    if (pos == start) ++pos;
  }
  return piece;
}

// The month phrase that opens the period: the earliest month name in `area`
// whose first occurrence has a digit in the 18 characters from it, cut after
// the year when those characters hold one.
std::string period_end_date(std::string_view area) {
  std::array<bool, kMonthNames.size()> seen{};
  for (size_t pos = 0; pos < area.size(); ++pos) {
    char c = area[pos];
    if (c < 'A' || c > 'S') continue;
    for (size_t m = 0; m < kMonthNames.size(); ++m) {
      if (seen[m] || !area.substr(pos).starts_with(kMonthNames[m])) continue;
      seen[m] = true;
      std::string_view piece = text::first_chars(area.substr(pos), kPeriodChars);
      if (!std::ranges::any_of(piece, text::is_ascii_digit)) break;
      return decode_text_value(through_year(piece));
    }
  }
  return {};
}

std::string fiscal_period(std::string_view lower) {
  for (std::string_view phrase : kFiscalPeriods) {
    if (lower.contains(phrase)) return std::string(phrase);
  }
  return {};
}

}  // namespace

std::optional<double> labelled_amount(std::string_view text, std::string_view lower,
                                      std::span<const std::string_view> labels) {
  auto found = find_labelled_amount(text, lower, labels);
  if (!found) return std::nullopt;
  return found->amount;
}

std::optional<double> labelled_per_share(std::string_view text, std::string_view lower,
                                         std::span<const std::string_view> labels) {
  for (std::string_view label : labels) {
    size_t start = lower.find(label);
    if (start == std::string_view::npos) continue;
    size_t reach_back = std::min(start, kPerShareReachBytes);
    size_t begin = text::floor_char_boundary(text, start - reach_back);
    size_t end = text::floor_char_boundary(text, start + label.size() + kPerShareReachBytes);
    std::string_view window = text.substr(begin, end - begin);
    std::optional<double> best;
    size_t best_distance = 0;
    for (size_t dollar = window.find('$'); dollar != std::string_view::npos;
         dollar = window.find('$', dollar + 1)) {
      std::optional<double> figure = per_share_figure(text, begin + dollar);
      if (!figure) continue;
      size_t at = begin + dollar;
      size_t distance = at > start ? at - start : start - at;
      if (best && distance >= best_distance) continue;
      best = in_parentheses(window, dollar) && *figure != 0 ? -*figure : *figure;
      best_distance = distance;
    }
    if (best) return best;
  }
  return std::nullopt;
}

std::optional<EarningsRelease> parse_earnings_release(std::string_view html) {
  std::string text = html_to_text(html);
  std::string lower = text::ascii_lowercase(text);
  bool speaks_of_sales = lower.contains("revenue") || lower.contains("net sales");
  bool speaks_of_results =
      lower.contains("net income") || lower.contains("net loss") || lower.contains("per share");
  if (!speaks_of_sales || !speaks_of_results) return std::nullopt;

  EarningsRelease release;
  release.revenue = labelled_amount(text, lower, kRevenueLabels);
  if (auto net = find_labelled_amount(text, lower, kNetIncomeLabels)) {
    release.net_income = net->label == kNetLossLabel ? -net->amount : net->amount;
  }
  release.eps_diluted = labelled_per_share(text, lower, kDilutedLabels);
  release.eps_basic = labelled_per_share(text, lower, kBasicLabels);
  if (!release.revenue && !release.net_income && !release.eps_diluted) return std::nullopt;

  size_t ended = lower.find("ended");
  std::string_view area = std::string_view(text).substr(
      ended == std::string::npos ? 0 : std::min(ended + 5, text.size()));
  release.period_end_date = period_end_date(area);
  release.fiscal_period = fiscal_period(lower);
  return release;
}

}  // namespace sec::parsers
