#include "sec/parsers/earnings_release.h"

#include <algorithm>
#include <array>
#include <cstdlib>

#include "sec/parsers/html_text.h"
#include "sec/parsers/label_amount.h"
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
constexpr size_t kBasicReachBytes = 12;
constexpr size_t kDilutedReachBytes = 40;

constexpr std::string_view kBasicPhrase = "per share";
constexpr std::string_view kDilutedPhrases[] = {"per share on a diluted basis", "diluted",
                                                "per diluted share"};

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
  size_t at;  // where the label stands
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

// The bytes of `text` that a figure read from a label at `at` may take: up
// to the end of the label's table row, if it stands in one.
std::string_view reach_of(std::string_view text, std::span<const ByteRange> rows, size_t at) {
  std::optional<ByteRange> row = row_holding(rows, at);
  return row ? text.substr(0, row->end) : text;
}

// The amount of the first occurrence of the first label, in list order, whose
// window holds one: a headline that names the label without a figure, and an
// occurrence whose first "$" is no stated figure (a par value, a market
// quotation, a threshold, a range), are passed over for the label's next
// occurrence. A change "from $X ... to $Y" gives $Y, $X being an earlier
// period's. A label in a table row reads its row alone.
std::optional<LabelledAmount> find_labelled_amount(AmountContext& amounts,
                                                   std::span<const std::string_view> labels) {
  std::string_view text = amounts.text();
  std::string_view lower = amounts.lowered();
  for (std::string_view label : labels) {
    for (size_t start = lower.find(label); start != std::string_view::npos;
         start = lower.find(label, start + 1)) {
      size_t end = text::floor_char_boundary(text, start + label.size() + kAmountWindowBytes);
      if (text.substr(0, end).find('$', start) == std::string_view::npos) continue;
      std::string_view reach = reach_of(text, amounts.rows(), start);
      end = std::min(end, reach.size());
      size_t dollar = reach.substr(0, end).find('$', start);
      if (dollar == std::string_view::npos) continue;
      if (std::optional<ByteRange> later = amounts.changed_to(dollar)) {
        if (auto amount = amount_in_window(reach, later->end, later->begin)) {
          return LabelledAmount{*amount, label, start};
        }
      }
      if (amounts.is_other_amount(dollar)) continue;
      if (auto amount = amount_in_window(reach, end, dollar)) {
        return LabelledAmount{*amount, label, start};
      }
    }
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
// point, commas passed over, below 1000. Sets *end, when given, to the
// position after the figure.
std::optional<double> per_share_figure(std::string_view text, size_t dollar,
                                       size_t* end = nullptr) {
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
  if (end != nullptr) *end = pos;
  return figure;
}

// Whether `phrase` starts in `lower` within `reach` bytes after `from` and
// before `limit`. Only those bytes are searched: a sentence may hold a figure
// at every few bytes.
bool phrase_follows(std::string_view lower, size_t from, std::string_view phrase, size_t reach,
                    size_t limit) {
  size_t at = lower.substr(0, from + reach + phrase.size()).find(phrase, from);
  return at != std::string_view::npos && at < limit;
}

// Whether the figure from the "$" at `dollar` to `end` is written as a loss:
// "$(0.12)" or "($0.12)".
bool written_negative(std::string_view text, size_t dollar, size_t end) {
  size_t after = text::skip_white_space(text, dollar + 1);
  if (after < text.size() && text[after] == '(') return true;
  size_t close = text::skip_white_space(text, end);
  return close < text.size() && text[close] == ')' &&
         in_parentheses(text.substr(0, dollar + 1), dollar);
}

struct SentenceEps {
  std::optional<double> basic;
  std::optional<double> diluted;
};

// The per-share figures that the sentence giving net income states (its
// label at `at`; a label in a table row reads its row alone): the first "$"
// figure followed within 12 bytes by "per share" is the basic one, the first
// followed within 40 bytes by "per share on a diluted basis", "diluted" or
// "per diluted share", with no other "$" between, the diluted one.
SentenceEps sentence_eps(std::string_view text, std::string_view lower, size_t at,
                         std::span<const ByteRange> rows) {
  ByteRange bounds = row_holding(rows, at).value_or(ByteRange{0, text.size()});
  text = text.substr(0, bounds.end);
  lower = lower.substr(0, bounds.end);
  auto [begin, end] = sentence_at(text, at, bounds);
  SentenceEps eps;
  for (size_t dollar = text.find('$', begin); dollar < end; dollar = text.find('$', dollar + 1)) {
    size_t figure_end = 0;
    std::optional<double> figure = per_share_figure(text, dollar, &figure_end);
    if (!figure) continue;
    if (written_negative(text, dollar, figure_end) && *figure != 0) figure = -*figure;
    size_t next_dollar = std::min(text.find('$', dollar + 1), end);
    bool diluted = std::ranges::any_of(kDilutedPhrases, [&](std::string_view phrase) {
      return phrase_follows(lower, figure_end, phrase, kDilutedReachBytes, next_dollar);
    });
    if (diluted) {
      if (!eps.diluted) eps.diluted = figure;
    } else if (!eps.basic &&
               phrase_follows(lower, figure_end, kBasicPhrase, kBasicReachBytes, next_dollar)) {
      eps.basic = figure;
    }
  }
  return eps;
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

// The per-share figure of labelled_per_share.
std::optional<double> per_share_of(AmountContext& amounts,
                                   std::span<const std::string_view> labels) {
  std::string_view text = amounts.text();
  std::string_view lower = amounts.lowered();
  for (std::string_view label : labels) {
    size_t start = lower.find(label);
    if (start == std::string_view::npos) continue;
    size_t reach_back = std::min(start, kPerShareReachBytes);
    ByteRange around{text::floor_char_boundary(text, start - reach_back),
                     text::floor_char_boundary(text, start + label.size() + kPerShareReachBytes)};
    if (!text.substr(around.begin, around.end - around.begin).contains('$')) continue;
    std::string_view reach = reach_of(text, amounts.rows(), start);
    auto [begin, end] = within_row_of(amounts.rows(), start, around);
    std::string_view window = reach.substr(begin, end - begin);
    std::optional<double> best;
    size_t best_distance = 0;
    for (size_t dollar = window.find('$'); dollar != std::string_view::npos;
         dollar = window.find('$', dollar + 1)) {
      std::optional<double> figure = per_share_figure(reach, begin + dollar);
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

}  // namespace

std::optional<double> labelled_amount(std::string_view text, std::string_view lower,
                                      std::span<const std::string_view> labels,
                                      std::span<const ByteRange> rows) {
  AmountContext amounts(text, lower, rows);
  auto found = find_labelled_amount(amounts, labels);
  if (!found) return std::nullopt;
  return found->amount;
}

std::optional<double> labelled_per_share(std::string_view text, std::string_view lower,
                                         std::span<const std::string_view> labels,
                                         std::span<const ByteRange> rows) {
  AmountContext amounts(text, lower, rows);
  return per_share_of(amounts, labels);
}

std::optional<EarningsRelease> parse_earnings_release(std::string_view html) {
  std::string text = html_to_text(html);
  std::string lower = text::ascii_lowercase(text);
  bool speaks_of_sales = lower.contains("revenue") || lower.contains("net sales");
  bool speaks_of_results =
      lower.contains("net income") || lower.contains("net loss") || lower.contains("per share");
  if (!speaks_of_sales || !speaks_of_results) return std::nullopt;

  AmountContext amounts(html, text, lower);
  EarningsRelease release;
  if (auto revenue = find_labelled_amount(amounts, kRevenueLabels)) {
    release.revenue = revenue->amount;
  }
  SentenceEps stated;
  if (auto net = find_labelled_amount(amounts, kNetIncomeLabels)) {
    release.net_income = net->label == kNetLossLabel ? -net->amount : net->amount;
    stated = sentence_eps(text, lower, net->at, amounts.rows());
  }
  release.eps_diluted = per_share_of(amounts, kDilutedLabels);
  if (!release.eps_diluted) release.eps_diluted = stated.diluted;
  release.eps_basic = per_share_of(amounts, kBasicLabels);
  if (!release.eps_basic) release.eps_basic = stated.basic;
  if (!release.revenue && !release.net_income && !release.eps_diluted) return std::nullopt;

  size_t ended = lower.find("ended");
  std::string_view area = std::string_view(text).substr(
      ended == std::string::npos ? 0 : std::min(ended + 5, text.size()));
  release.period_end_date = period_end_date(area);
  release.fiscal_period = fiscal_period(lower);
  return release;
}

}  // namespace sec::parsers
