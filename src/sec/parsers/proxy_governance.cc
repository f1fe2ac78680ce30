#include "sec/parsers/proxy_governance.h"

#include <algorithm>
#include <array>
#include <string>

#include "sec/parsers/collapsed_text.h"
#include "sec/parsers/text.h"
#include "sec/parsers/text_value.h"
#include "text/ascii_case.h"
#include "text/char_class.h"
#include "text/utf8.h"
#include "text/white_space.h"
#include "util/decimal.h"

namespace sec::parsers {

namespace {

constexpr std::string_view kEmDash = "\u2014";

constexpr size_t kRatioWindow = 220;
constexpr size_t kPayWindow = 400;
constexpr size_t kPayYearBefore = 200;
constexpr size_t kNumberWindow = 160;
constexpr size_t kDescriptionBytes = 110;
constexpr size_t kProposalWindow = 700;
constexpr size_t kMaxProposals = 20;
constexpr size_t kFeeWindow = 160;
constexpr size_t kFeeYearBefore = 300;
constexpr size_t kFeeYearWindow = 360;
constexpr double kMinAuditFees = 50000;

constexpr std::string_view kProposal = "proposal ";

// The only entities the cleaned text decodes.
constexpr HtmlEntity kCleanEntities[] = {{"&amp;", "&"}, {"&nbsp;", " "}, {"&#160;", " "}};

constexpr std::array<std::string_view, 4> kRatioPatterns = {" to 1", "-to-1", ": 1", ":1"};

constexpr std::array<std::string_view, 10> kNumberWords = {
    "one", "two", "three", "four", "five", "six", "seven", "eight", "nine", "ten",
};

constexpr std::array<std::string_view, 10> kAuditors = {
    "PricewaterhouseCoopers", "Ernst & Young", "Deloitte & Touche", "Deloitte", "KPMG",
    "Grant Thornton",         "BDO USA",       "RSM US",            "Marcum",   "Crowe",
};

// Position of the first of `needles` found in `s` (earlier needles first),
// or npos.
template <size_t N>
size_t find_first_of_phrases(std::string_view s, const std::array<std::string_view, N>& needles) {
  for (std::string_view needle : needles) {
    size_t at = s.find(needle);
    if (at != std::string_view::npos) return at;
  }
  return std::string_view::npos;
}

// `s` without its leading characters that are white space or one of the
// ASCII characters of `marks` or an em dash.
std::string_view skip_leading(std::string_view s, std::string_view marks) {
  size_t pos = 0;
  while (pos < s.size()) {
    if (s.substr(pos).starts_with(kEmDash)) {
      pos += kEmDash.size();
      continue;
    }
    if (marks.find(s[pos]) != std::string_view::npos) {
      ++pos;
      continue;
    }
    size_t length = 0;
    if (!text::is_white_space(text::decode_utf8(s, pos, &length))) break;
    pos += length;
  }
  return s.substr(pos);
}

// The position of `word` in `s` standing as a word of its own (no ASCII
// letter on either side), or npos.
size_t find_word(std::string_view s, std::string_view word) {
  for (size_t at = s.find(word); at != std::string_view::npos; at = s.find(word, at + 1)) {
    bool open = at == 0 || !text::is_ascii_letter(s[at - 1]);
    size_t end = at + word.size();
    bool close = end == s.size() || !text::is_ascii_letter(s[end]);
    if (open && close) return at;
  }
  return std::string_view::npos;
}

// The ratio figure read backwards from the end of `before` (digits, ',' and
// '.'), when it lies from 2 to 100000 and is not a year.
std::optional<double> ratio_before(std::string_view before) {
  size_t start = before.size();
  while (start > 0 && (text::is_ascii_digit(before[start - 1]) || before[start - 1] == ',' ||
                       before[start - 1] == '.')) {
    --start;
  }
  std::string figure;
  for (char c : before.substr(start)) {
    if (c != ',') figure.push_back(c);
  }
  std::optional<double> value = util::parse_decimal(figure);
  if (!value || *value < 2 || *value > 100000) return std::nullopt;
  if (*value >= 1900 && *value <= 2100) return std::nullopt;
  return value;
}

std::optional<double> find_ratio(std::string_view text, std::string_view lowered) {
  for (size_t at = lowered.find("ratio"); at != std::string_view::npos;
       at = lowered.find("ratio", at + 5)) {
    std::string_view lower_window = text::byte_window(lowered, at, kRatioWindow);
    for (std::string_view pattern : kRatioPatterns) {
      size_t offset = lower_window.find(pattern);
      if (offset == std::string_view::npos || offset == 0) continue;
      if (std::optional<double> ratio = ratio_before(text.substr(at, offset))) return ratio;
    }
  }
  return std::nullopt;
}

// The amount `window` bytes after the first of `phrases` found in `lowered`.
template <size_t N>
std::optional<double> amount_after_phrase(std::string_view text, std::string_view lowered,
                                          const std::array<std::string_view, N>& phrases,
                                          size_t length) {
  size_t at = find_first_of_phrases(lowered, phrases);
  if (at == std::string_view::npos) return std::nullopt;
  return dollar_amount_in(text, at, length);
}

// The proposal number that opens `number_window`: digits reading 1 to 20, or
// one of the words "one" to "ten".
std::optional<std::string> proposal_number(std::string_view number_window) {
  std::string_view s = skip_leading(number_window, "#)-.:");
  if (s.empty()) return std::nullopt;
  size_t run = 0;
  if (text::is_ascii_digit(s[0])) {
    int value = 0;
    for (; run < s.size() && text::is_ascii_digit(s[run]); ++run) {
      value = std::min(value * 10 + (s[run] - '0'), 100);  // any value above 20 will do
    }
    if (value < 1 || value > 20) return std::nullopt;
    return std::to_string(value);
  }
  while (run < s.size() && text::is_ascii_letter(s[run])) ++run;
  std::string word = text::ascii_lowercase(s.substr(0, run));
  for (size_t i = 0; i < kNumberWords.size(); ++i) {
    if (word == kNumberWords[i]) return std::to_string(i + 1);
  }
  return std::nullopt;
}

// The title that follows the number: up to the first '.', at most about 110
// bytes, trimmed.
std::string proposal_description(std::string_view number_window, std::string_view number) {
  size_t at = number_window.find(number);
  std::string_view s = number_window.substr(at == std::string_view::npos ? 0 : at + number.size());
  s = skip_leading(s, "#()-.:");
  size_t taken = 0;
  while (taken < s.size() && taken < kDescriptionBytes && s[taken] != '.') {
    size_t length = 0;
    text::decode_utf8(s, taken, &length);
    taken += length;
  }
  return std::string(text::trim(s.substr(0, taken)));
}

// Where the next proposal (a "proposal " with another number) starts within
// the recommendation window from `v`, or the window's end.
size_t next_proposal_start(std::string_view text, std::string_view lowered, size_t v,
                           std::string_view number) {
  size_t limit = std::min(lowered.size(), v + kProposalWindow);
  for (size_t at = lowered.find(kProposal, v + kProposal.size());
       at != std::string_view::npos && at < limit; at = lowered.find(kProposal, at + 1)) {
    std::optional<std::string> other =
        proposal_number(text::byte_window(text, at + kProposal.size(), kNumberWindow));
    if (other && *other != number) return at;
  }
  return limit;
}

// The board's recommendation in `scope`: an explicit vote against or for, else
// the sentence that follows "recommends that" (against when it says against
// before it says for).
std::string recommendation(std::string_view scope) {
  if (scope.contains("recommends a vote against") ||
      scope.contains("recommends you vote against")) {
    return "AGAINST";
  }
  if (scope.contains("recommends a vote for") || scope.contains("recommends you vote for")) {
    return "FOR";
  }
  size_t that = scope.find("recommends that");
  if (that == std::string_view::npos) return "";
  std::string_view sentence = scope.substr(that);
  sentence = sentence.substr(0, sentence.find('.'));
  size_t against = find_word(sentence, "against");
  size_t for_word = find_word(sentence, "for");
  return against < for_word ? "AGAINST" : "FOR";
}

std::string proposal_type(std::string_view scope) {
  if (scope.contains("shareholder proposal") || scope.contains("stockholder proposal")) {
    return "shareholder";
  }
  return "company";
}

}  // namespace

std::string clean_text(std::string_view html) { return collapsed_text(html, kCleanEntities); }

std::optional<double> dollar_amount_in(std::string_view text, size_t pos, size_t length) {
  std::string_view w = text::byte_window(text, pos, length);
  size_t dollar = w.find('$');
  if (dollar == std::string_view::npos) return std::nullopt;
  std::string_view rest = skip_leading(w.substr(dollar + 1), "");
  std::string figure;
  bool digit = false;
  for (char c : rest) {
    if (text::is_ascii_digit(c) || c == '.') {
      figure.push_back(c);
      digit = digit || text::is_ascii_digit(c);
    } else if (c != ',') {
      break;
    }
  }
  if (!digit) return std::nullopt;
  return util::parse_decimal(figure);
}

std::optional<std::string> find_year(std::string_view text, size_t start, size_t length) {
  std::string_view w = text::byte_window(text, start, length);
  if (w.size() < 4) return std::nullopt;
  std::optional<std::string_view> best;
  size_t pos = 0;
  while (pos < w.size()) {
    if (!text::is_ascii_digit(w[pos])) {
      ++pos;
      continue;
    }
    size_t run = pos;
    while (run < w.size() && text::is_ascii_digit(w[run])) ++run;
    std::string_view digits = w.substr(pos, run - pos);
    if (digits.size() == 4 && digits >= "2010" && digits <= "2099" && (!best || digits > *best)) {
      best = digits;
    }
    pos = run;
  }
  if (!best) return std::nullopt;
  return std::string(*best);
}

std::optional<PayRatio> parse_pay_ratio(std::string_view document) {
  FoldedText doc = folded(clean_text(document));
  std::string_view text = doc.text;
  std::string_view lowered = doc.lowered;
  if (!lowered.contains("pay ratio") && !lowered.contains("median employee")) return std::nullopt;

  PayRatio result;
  result.ratio = find_ratio(text, lowered);
  result.median_employee_comp =
      amount_after_phrase(text, lowered, std::array<std::string_view, 1>{"median employee"},
                          kPayWindow);
  result.ceo_total_comp = amount_after_phrase(
      text, lowered, std::array<std::string_view, 2>{"our ceo", "chief executive officer"},
      kPayWindow);
  if (!result.ratio && !result.median_employee_comp) return std::nullopt;

  size_t phrase = lowered.find("pay ratio");
  if (phrase != std::string_view::npos) {
    size_t start = phrase < kPayYearBefore ? 0 : phrase - kPayYearBefore;
    result.fiscal_year = find_year(text, start, kPayWindow).value_or("");
  }
  return result;
}

std::vector<Proposal> parse_proposals(std::string_view document) {
  FoldedText doc = folded(clean_text(document));
  std::string_view text = doc.text;
  std::string_view lowered = doc.lowered;

  std::vector<Proposal> proposals;
  for (size_t v = lowered.find(kProposal);
       v != std::string_view::npos && proposals.size() < kMaxProposals;
       v = lowered.find(kProposal, v + kProposal.size())) {
    std::string_view number_window = text::byte_window(text, v + kProposal.size(), kNumberWindow);
    std::optional<std::string> number = proposal_number(number_window);
    if (!number) continue;
    bool taken = std::any_of(proposals.begin(), proposals.end(),
                             [&](const Proposal& p) { return p.proposal_number == *number; });
    if (taken) continue;
    std::string description = proposal_description(number_window, *number);
    if (description.size() <= 3) continue;

    std::string_view scope = text::byte_window(lowered, v, kProposalWindow);
    size_t own_end = next_proposal_start(text, lowered, v, *number);
    Proposal p;
    p.proposal_number = std::move(*number);
    p.description = decode_text_value(description);
    p.board_recommendation = recommendation(scope.substr(0, own_end - v));
    p.proposal_type = proposal_type(scope);
    proposals.push_back(std::move(p));
  }
  return proposals;
}

std::optional<AuditFees> parse_audit_fees(std::string_view document) {
  FoldedText doc = folded(clean_text(document));
  std::string_view text = doc.text;
  std::string_view lowered = doc.lowered;

  size_t audit = lowered.find("audit fees");
  if (audit == std::string_view::npos) return std::nullopt;
  std::optional<double> audit_fees = dollar_amount_in(text, audit, kFeeWindow);
  if (!audit_fees || *audit_fees < kMinAuditFees) return std::nullopt;

  AuditFees fees;
  fees.audit_fees = audit_fees;
  fees.audit_related_fees = amount_after_phrase(
      text, lowered, std::array<std::string_view, 2>{"audit-related fees", "audit related fees"},
      kFeeWindow);
  fees.tax_fees =
      amount_after_phrase(text, lowered, std::array<std::string_view, 1>{"tax fees"}, kFeeWindow);
  fees.other_fees = amount_after_phrase(
      text, lowered, std::array<std::string_view, 2>{"all other fees", "other fees"}, kFeeWindow);
  for (std::string_view auditor : kAuditors) {
    if (text.contains(auditor)) {
      fees.auditor_name = std::string(auditor);
      break;
    }
  }
  size_t start = audit < kFeeYearBefore ? 0 : audit - kFeeYearBefore;
  fees.fiscal_year = find_year(text, start, kFeeYearWindow).value_or("");
  return fees;
}

}  // namespace sec::parsers
