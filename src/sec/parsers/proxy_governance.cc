#include "sec/parsers/proxy_governance.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "sec/parsers/collapsed_text.h"
#include "sec/parsers/contents_entry.h"
#include "sec/parsers/label_amount.h"
#include "sec/parsers/summary_compensation.h"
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
constexpr std::string_view kEnDash = "\u2013";

constexpr size_t kRatioWindow = 220;
constexpr size_t kPayWindow = 400;
constexpr size_t kPayYearBefore = 200;
constexpr size_t kNumberWindow = 160;
constexpr size_t kDescriptionBytes = 110;
constexpr size_t kMaxProposals = 20;
constexpr size_t kFeeWindow = 160;
constexpr size_t kFeeYearBefore = 300;
constexpr size_t kFeeYearWindow = 360;
constexpr double kMinAuditFees = 50000;
// The sentences searched for the pay amounts lie within this many bytes on
// either side of the ratio.
constexpr size_t kPassageBytes = 600;
// A sentence is read at most this far on either side of a phrase in it.
constexpr size_t kMaxSentenceBytes = 600;

constexpr std::string_view kProposal = "proposal ";

// The only entities the cleaned text decodes.
constexpr HtmlEntity kCleanEntities[] = {{"&amp;", "&"}, {"&nbsp;", " "}, {"&#160;", " "}};

constexpr std::array<std::string_view, 4> kRatioPatterns = {" to 1", "-to-1", ": 1", ":1"};

constexpr std::array<std::string_view, 10> kNumberWords = {
    "one", "two", "three", "four", "five", "six", "seven", "eight", "nine", "ten",
};

constexpr std::array<std::string_view, 3> kCeoWords = {
    "ceo", "chief executive officer", "principal executive officer",
};
constexpr std::array<std::string_view, 1> kMedianWords = {"median"};

// Words that leave the CEO named after them out of the median ("all
// employees other than our CEO", "(excluding our CEO)"), and how many words
// may stand between.
constexpr std::array<std::string_view, 3> kLeavingOut = {"other than", "excluding", "except"};
constexpr size_t kMaxWordsLeftOutBetween = 2;

// A sentence that gives the roles' amounts in the order it names the roles.
constexpr std::string_view kRespectively = "respectively";

// Words that end no sentence though a period follows them ("Mr. Keohane").
constexpr std::array<std::string_view, 12> kAbbreviations = {
    "mr", "ms", "mrs", "dr", "jr", "sr", "no", "inc", "co", "corp", "ltd", "st",
};

// What a proposal's heading or the board's recommendation says when the
// proposal is a shareholder's.
constexpr std::array<std::string_view, 6> kShareholderProposal = {
    "shareholder proposal",         "stockholder proposal",
    "shareholder's proposal",       "stockholder's proposal",
    "shareholder\u2019s proposal", "stockholder\u2019s proposal",
};

constexpr std::array<std::string_view, 10> kAuditors = {
    "PricewaterhouseCoopers", "Ernst & Young", "Deloitte & Touche", "Deloitte", "KPMG",
    "Grant Thornton",         "BDO USA",       "RSM US",            "Marcum",   "Crowe",
};

// `s` without its leading characters that are white space or one of the
// ASCII characters of `marks` or an em or en dash.
std::string_view skip_leading(std::string_view s, std::string_view marks) {
  size_t pos = 0;
  while (pos < s.size()) {
    if (s.substr(pos).starts_with(kEmDash) || s.substr(pos).starts_with(kEnDash)) {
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

// The position of `word` in `s` at or after `from`, standing as a word of
// its own (no ASCII letter on either side), or npos.
size_t find_word(std::string_view s, std::string_view word, size_t from = 0) {
  for (size_t at = s.find(word, from); at != std::string_view::npos; at = s.find(word, at + 1)) {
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

// The first occurrence of `phrase` (lower-case) at or after `from` that is
// no entry of a table of contents: neither in a contents table nor followed
// on its line by nothing but leaders and a page reference. npos without one.
size_t find_in_body(const ProxyText& doc, std::string_view phrase, size_t from = 0) {
  for (size_t at = find_outside_contents(doc.lowered, phrase, from, doc.contents);
       at != std::string_view::npos;
       at = find_outside_contents(doc.lowered, phrase, at + 1, doc.contents)) {
    if (!is_contents_line(doc.lines, at + phrase.size())) return at;
  }
  return std::string_view::npos;
}

// Whether the '.', '!' or '?' at `pos` of `text` ends a sentence: white space
// or the text's end follows, and no initial or title stands before it.
bool ends_sentence(std::string_view text, size_t pos) {
  char c = text[pos];
  if (c != '.' && c != '!' && c != '?') return false;
  if (pos + 1 < text.size() && text[pos + 1] != ' ') return false;
  if (c != '.') return true;
  size_t word = pos;
  while (word > 0 && text::is_ascii_letter(text[word - 1])) --word;
  std::string before = text::ascii_lowercase(text.substr(word, pos - word));
  if (before.size() == 1) return false;  // an initial ("Frank A. Wilson")
  return std::ranges::find(kAbbreviations, before) == kAbbreviations.end();
}

// The bytes [begin, end) of a text.
struct Span {
  size_t begin = 0;
  size_t end = 0;
};

// What a phrase at `pos` of the cleaned text may read (reach_in_rows).
RowReach reach_of(const ProxyText& doc, size_t pos) {
  return reach_in_rows(doc.rows, pos, doc.text.size());
}

// The size that a piece of a document takes in the cleaned text, the space
// that joins it to the next piece included.
size_t cleaned_piece_size(std::string_view piece) {
  size_t size = clean_text(piece).size();
  return size == 0 ? 0 : size + 1;
}

// The fee that the label at `at` (`length` bytes) gives. In prose, the first
// dollar amount within 160 bytes. In a table row, the first later cell that
// holds an amount gives it, and a row without one gives none: "$" and its
// figure as dollar_amount_in reads them (the "$" may stand in a cell of its
// own), a figure without "$" only when it is above zero (a bare 0, like a
// dash, is no fee). The rest of the label's own cell counts only with a "$".
std::optional<double> fee_at(const ProxyText& doc, size_t at, size_t length) {
  RowReach reach = reach_of(doc, at);
  if (!reach.in_row) return dollar_amount_in(doc.text, at, kFeeWindow);
  std::string_view text(doc.text);
  size_t end = std::min(reach.span.end, at + kFeeWindow);
  bool later = false;  // past the label's own cell
  for (size_t cell = at + length; cell < end; later = true) {
    size_t cell_end = std::min(end, doc.lines.find('\n', cell));
    std::string_view piece = text::trim(text.substr(cell, cell_end - cell));
    if (piece.contains('$')) return dollar_amount_in(text, cell, end - cell);
    if (later) {
      std::string decoded = decode_text_value(piece);
      if (std::optional<double> figure = cell_amount(strip_footnote_marker(decoded))) {
        return *figure > 0 ? figure : std::nullopt;
      }
    }
    cell = cell_end + 1;
  }
  return std::nullopt;
}

// The fee that the first body occurrence at or after `from` of the first of
// `labels` that occurs gives.
template <size_t N>
std::optional<double> fee_after_label(const ProxyText& doc,
                                      const std::array<std::string_view, N>& labels, size_t from) {
  for (std::string_view label : labels) {
    size_t at = find_in_body(doc, label, from);
    if (at != std::string_view::npos) return fee_at(doc, at, label.size());
  }
  return std::nullopt;
}

// The sentence of `text` that holds `pos`, looking back no further than
// `floor` and ahead no further than `ceiling`, and no further than
// kMaxSentenceBytes either way.
Span sentence_around(std::string_view text, size_t pos, size_t floor, size_t ceiling) {
  floor = std::max(floor, pos < kMaxSentenceBytes ? 0 : pos - kMaxSentenceBytes);
  ceiling = std::min({ceiling, text.size(), pos + kMaxSentenceBytes});
  Span sentence{pos, pos};
  while (sentence.begin > floor && !ends_sentence(text, sentence.begin - 1)) --sentence.begin;
  while (sentence.end < ceiling && !ends_sentence(text, sentence.end)) ++sentence.end;
  return sentence;
}

struct FoundRatio {
  double value = 0;
  size_t at = 0;  // the "ratio" that leads to it
};

// The first ratio "N to 1" (or "N-to-1", "N: 1", "N:1") within 220 bytes
// after a "ratio" of the body.
std::optional<FoundRatio> find_ratio(const ProxyText& doc) {
  for (size_t at = find_in_body(doc, "ratio"); at != std::string_view::npos;
       at = find_in_body(doc, "ratio", at + 5)) {
    std::string_view lower_window = text::byte_window(doc.lowered, at, kRatioWindow);
    for (std::string_view pattern : kRatioPatterns) {
      size_t offset = lower_window.find(pattern);
      if (offset == std::string_view::npos || offset == 0) continue;
      std::optional<double> ratio = ratio_before(std::string_view(doc.text).substr(at, offset));
      if (ratio) return FoundRatio{*ratio, at};
    }
  }
  return std::nullopt;
}

// The roles whose pay a pay-ratio passage states.
enum class Role { kCeo, kMedian };

// Whether the CEO word at `at` of `lowered` names the one left out of the
// median: "other than", "excluding" or "except" stands before it with at
// most two words between.
bool is_left_out(std::string_view lowered, size_t at) {
  size_t end = at;
  for (size_t between = 0; between <= kMaxWordsLeftOutBetween; ++between) {
    while (end > 0 && lowered[end - 1] == ' ') --end;
    std::string_view before = lowered.substr(0, end);
    for (std::string_view words : kLeavingOut) {
      if (before.ends_with(words) && (end == words.size() ||
                                      !text::is_ascii_letter(before[end - words.size() - 1]))) {
        return true;
      }
    }
    while (end > 0 && lowered[end - 1] != ' ') --end;  // the word between
  }
  return false;
}

// Whether a role other than `role` is named in the bytes [begin, end) of the
// lowered text, `end` being a "$": the median, or a CEO who is not left out
// of it.
bool names_other_role(const ProxyText& doc, Role role, size_t begin, size_t end) {
  // The byte at `end` is no letter (a "$"), so the words found before it are
  // whole words of the text.
  std::string_view lowered = std::string_view(doc.lowered).substr(0, end);
  bool ceo = role == Role::kMedian;
  auto named = [&](std::string_view word) {
    for (size_t at = find_word(lowered, word, begin); at != std::string_view::npos;
         at = find_word(lowered, word, at + 1)) {
      if (!(ceo && is_left_out(lowered, at))) return true;
    }
    return false;
  };
  return ceo ? std::ranges::any_of(kCeoWords, named) : std::ranges::any_of(kMedianWords, named);
}

// An amount that a sentence gives for a role (the CEO, the median
// employee), with that sentence.
struct RoleAmount {
  double amount = 0;
  Span sentence;
};

// The amount that the word of `role` at `at` (`length` bytes) gives: the
// first dollar amount between the word and the end of its sentence, within
// 400 bytes, unless the other role is named between them (an amount belongs
// to the role named last before it). The sentence lies within `bounds` and
// ends at a table row's edge, so a word in a row reads the rest of its row
// only, and a word in prose no table's cell.
std::optional<RoleAmount> amount_after_word(const ProxyText& doc, Role role, size_t at,
                                            size_t length, Span bounds) {
  ByteRange reach = reach_of(doc, at).span;
  Span sentence = sentence_around(doc.text, at, std::max(bounds.begin, reach.begin),
                                  std::min(bounds.end, reach.end));
  size_t window = std::min(sentence.end - at, kPayWindow);
  std::optional<double> amount = dollar_amount_in(doc.text, at, window);
  if (!amount) return std::nullopt;
  size_t dollar = at + text::byte_window(doc.text, at, window).find('$');
  if (names_other_role(doc, role, at + length, dollar)) return std::nullopt;
  return RoleAmount{*amount, sentence};
}

// Whether `sentence` gives its amounts "respectively", in the order of the
// roles it names: such an amount is no role's.
bool says_respectively(const ProxyText& doc, Span sentence) {
  std::string_view lowered = std::string_view(doc.lowered).substr(0, sentence.end);
  return find_word(lowered, kRespectively, sentence.begin) != std::string_view::npos;
}

// Whether the CEO word at `at` names the CEO as the one whose pay its
// sentence states: the sentence speaks of "total compensation" or of
// "compensation" that "was", and the word stands in prose, neither in a
// table row nor in parentheses, nor left out of the median ("all employees
// other than our CEO").
bool states_ceo_pay(const ProxyText& doc, size_t at, Span sentence) {
  if (reach_of(doc, at).in_row || is_left_out(doc.lowered, at)) return false;
  std::string_view s =
      std::string_view(doc.lowered).substr(sentence.begin, sentence.end - sentence.begin);
  size_t word = at - sentence.begin;
  size_t open = s.rfind('(', word);
  size_t close = s.rfind(')', word);
  if (open != std::string_view::npos && (close == std::string_view::npos || close < open)) {
    return false;
  }
  if (s.contains("total compensation")) return true;
  size_t pay = s.find("compensation");
  return pay != std::string_view::npos && find_word(s, "was", pay) != std::string_view::npos;
}

// Admits every occurrence of a median word.
bool any_median(const ProxyText&, size_t, Span) { return true; }

// The amount that a sentence of `passage` gives for `role`: of the
// occurrences of `words` (lower-case, standing as words of their own) that
// `states_pay` admits, the one met first in the passage that gives one.
template <size_t N, typename Admits>
std::optional<RoleAmount> role_amount_in(const ProxyText& doc, Span passage, Role role,
                                         const std::array<std::string_view, N>& words,
                                         Admits states_pay) {
  std::string_view lowered =
      std::string_view(doc.lowered).substr(passage.begin, passage.end - passage.begin);
  std::optional<RoleAmount> found;
  size_t found_at = std::string_view::npos;
  for (std::string_view word : words) {
    for (size_t at = find_word(lowered, word); at < found_at;
         at = find_word(lowered, word, at + 1)) {
      std::optional<RoleAmount> amount =
          amount_after_word(doc, role, passage.begin + at, word.size(), passage);
      if (amount && states_pay(doc, passage.begin + at, amount->sentence)) {
        found = amount;
        found_at = at;
      }
    }
  }
  return found;
}

// The amount for `role` at the first body occurrence of the first of
// `phrases` that occurs, when `states_pay` admits it.
template <size_t N, typename Admits>
std::optional<RoleAmount> role_amount_at_first(const ProxyText& doc, Role role,
                                               const std::array<std::string_view, N>& phrases,
                                               Admits states_pay) {
  for (std::string_view phrase : phrases) {
    size_t at = find_in_body(doc, phrase);
    if (at == std::string_view::npos) continue;
    std::optional<RoleAmount> amount =
        amount_after_word(doc, role, at, phrase.size(), {0, doc.text.size()});
    if (!amount || !states_pay(doc, at, amount->sentence)) return std::nullopt;
    return amount;
  }
  return std::nullopt;
}

// The largest year that any of `sentences` names.
std::optional<std::string> year_of(std::string_view text, std::span<const Span> sentences) {
  std::optional<std::string> best;
  for (const Span& sentence : sentences) {
    std::optional<std::string> year =
        find_year(text, sentence.begin, sentence.end - sentence.begin);
    if (year && (!best || *year > *best)) best = year;
  }
  return best;
}

// The year near the first "pay ratio" of the body: 200 bytes before it to
// 200 after.
std::string year_near_pay_ratio(const ProxyText& doc) {
  size_t phrase = find_in_body(doc, "pay ratio");
  if (phrase == std::string_view::npos) return "";
  size_t start = phrase < kPayYearBefore ? 0 : phrase - kPayYearBefore;
  return find_year(doc.text, start, kPayWindow).value_or("");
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

// A proposal's title as cut from the text after its number.
struct ProposalTitle {
  std::string description;
  bool whole_line = false;  // the title is all that its line holds
};

// The title in `raw` (text after the number, up to the end of its line or of
// the number window): references decoded, leading marks skipped, then up to
// the first '.' and at most about 110 bytes, trimmed. It is the whole line
// when nothing but a closing '.' follows it and `line_ends` (the line ends
// within the window).
ProposalTitle title_from(std::string_view raw, bool line_ends) {
  std::string decoded = decode_text_value(raw);
  std::string_view s = skip_leading(decoded, "#()-.:");
  size_t taken = 0;
  while (taken < s.size() && taken < kDescriptionBytes && s[taken] != '.') {
    size_t length = 0;
    text::decode_utf8(s, taken, &length);
    taken += length;
  }
  std::string_view rest = s.substr(taken);
  if (rest.starts_with('.')) rest.remove_prefix(1);
  return {std::string(text::trim(s.substr(0, taken))), line_ends && text::trim(rest).empty()};
}

// Whether a title is a heading's rather than an item of a list ("...; and")
// or a reference to another page.
bool reads_as_heading(std::string_view description) {
  if (description.ends_with(';') || description.ends_with(',')) return false;
  return !text::ascii_lowercase(description).contains("see page");
}

// A place in the body where "proposal " stands before a number.
struct ProposalMention {
  size_t at = 0;
  std::string number;
  std::string description;
  bool heading = false;  // "Proposal N" and its title are all that their line holds
};

// The line of `lines` that holds a position, read no further than a cut.
struct LineCut {
  size_t end = 0;     // where the line ends, or the cut when it runs on past it
  bool ends = false;  // the line ends by the cut (or with the text)
};

LineCut cut_line(std::string_view lines, size_t pos, size_t cut) {
  size_t limit = std::min(cut + 1, lines.size());
  const void* feed = pos < limit ? std::memchr(lines.data() + pos, '\n', limit - pos) : nullptr;
  size_t end = feed == nullptr ? limit : static_cast<const char*>(feed) - lines.data();
  return {std::min(end, cut), end <= cut};
}

// The mention of a proposal at `v` (the start of "proposal "): its number
// and title, and whether it is the proposal's heading. The title is read from
// the number's line, or, when the number stands alone on a heading's line,
// from the next line. None when no number follows, the title is 3 bytes or
// shorter, or the line is an entry of a table of contents.
std::optional<ProposalMention> proposal_mention(const ProxyText& doc, size_t v) {
  size_t after = v + kProposal.size();
  std::string_view window = text::byte_window(doc.text, after, kNumberWindow);
  std::optional<std::string> number = proposal_number(window);
  if (!number) return std::nullopt;
  LineCut line = cut_line(doc.lines, after, after + window.size());
  size_t end = line.end;

  std::string_view text(doc.text);
  size_t in_line = text.substr(after, end - after).find(*number);
  size_t begin = in_line == std::string_view::npos ? after : after + in_line + number->size();
  ProposalTitle title = title_from(text.substr(begin, end - begin), line.ends);
  bool own_line = v == 0 || doc.lines[v - 1] == '\n';
  // The line that holds the title is a contents entry when a page reference
  // ends it; a number alone on its line ("PROPOSAL 1") is none.
  size_t title_line = v;
  size_t title_end = end;
  if (title.description.empty() && own_line && line.ends && end < doc.lines.size()) {
    // "PROPOSAL 1" above "ELECTION OF DIRECTORS".
    title_line = end + 1;
    LineCut next = cut_line(doc.lines, title_line, title_line + kNumberWindow);
    title_end = next.end;
    title = title_from(text.substr(title_line, title_end - title_line), next.ends);
  }
  if (ends_as_contents_line(doc.lines, title_line, title_end)) return std::nullopt;
  if (title.description.size() <= 3) return std::nullopt;
  ProposalMention mention{v, std::move(*number), std::move(title.description)};
  mention.heading = own_line && title.whole_line && reads_as_heading(mention.description);
  return mention;
}

// The proposals to take: for each number its first heading, or, for a
// number that has none, its first mention; in document order, at most 20.
std::vector<ProposalMention> chosen_mentions(const ProxyText& doc) {
  std::vector<ProposalMention> headings;
  std::vector<ProposalMention> mentions;
  auto has = [](const std::vector<ProposalMention>& list, std::string_view number) {
    return std::ranges::any_of(list, [&](const ProposalMention& m) { return m.number == number; });
  };
  // Tables of contents are passed over here and contents lines by the title.
  for (size_t v = find_outside_contents(doc.lowered, kProposal, 0, doc.contents);
       v != std::string_view::npos;
       v = find_outside_contents(doc.lowered, kProposal, v + kProposal.size(), doc.contents)) {
    std::optional<ProposalMention> mention = proposal_mention(doc, v);
    if (!mention) continue;
    if (mention->heading && !has(headings, mention->number)) headings.push_back(*mention);
    if (!has(mentions, mention->number)) mentions.push_back(std::move(*mention));
  }
  std::vector<ProposalMention> chosen;
  for (ProposalMention& mention : mentions) {
    auto heading = std::ranges::find(headings, mention.number, &ProposalMention::number);
    chosen.push_back(heading != headings.end() ? std::move(*heading) : std::move(mention));
  }
  std::ranges::sort(chosen, {}, &ProposalMention::at);
  if (chosen.size() > kMaxProposals) chosen.resize(kMaxProposals);
  return chosen;
}

struct Recommendation {
  std::string vote;  // "FOR" or "AGAINST"
  Span sentence;
};

// The board's recommendation in [begin, end): the first sentence in which
// "recommend" is followed by a vote ("recommends a vote", "recommends that
// you vote"), and in it the first "for" or "against" after that vote. The
// sentence kept runs from "recommend" to its end.
std::optional<Recommendation> recommendation_in(const ProxyText& doc, size_t begin, size_t end) {
  std::string_view lowered(doc.lowered);
  for (size_t at = lowered.find("recommend", begin); at != std::string_view::npos && at < end;
       at = lowered.find("recommend", at + 1)) {
    Span sentence = sentence_around(doc.text, at, at, end);
    std::string_view rest = lowered.substr(at, sentence.end - at);
    size_t vote = rest.find("vot");
    if (vote == std::string_view::npos) continue;
    rest.remove_prefix(vote);
    size_t for_word = find_word(rest, "for");
    size_t against = find_word(rest, "against");
    if (for_word == against) continue;  // neither
    return Recommendation{against < for_word ? "AGAINST" : "FOR", sentence};
  }
  return std::nullopt;
}

// Whether `text` says that a proposal is a shareholder's.
bool names_shareholder_proposal(std::string_view text) {
  std::string lowered = text::ascii_lowercase(decode_text_value(text));
  return std::ranges::any_of(kShareholderProposal,
                             [&](std::string_view phrase) { return lowered.contains(phrase); });
}

// The number of times `name` stands in `text`.
size_t count_of(std::string_view text, std::string_view name) {
  size_t count = 0;
  for (size_t at = text.find(name); at != std::string_view::npos; at = text.find(name, at + 1)) {
    ++count;
  }
  return count;
}

// The listed firm that `text` names most often, the first in list order on a
// tie; empty when it names none. A firm named once in a director's career
// does not outweigh the auditor the statement keeps naming. A name that
// begins a longer listed name ("Deloitte" in "Deloitte & Touche") counts
// only where it stands alone.
std::string auditor_named(std::string_view text) {
  std::array<size_t, kAuditors.size()> counts{};
  for (size_t i = 0; i < kAuditors.size(); ++i) {
    counts[i] = count_of(text, kAuditors[i]);
    for (size_t longer = 0; longer < i; ++longer) {
      if (kAuditors[longer].starts_with(kAuditors[i])) counts[i] -= counts[longer];
    }
  }
  size_t best = 0;
  for (size_t i = 1; i < kAuditors.size(); ++i) {
    if (counts[i] > counts[best]) best = i;
  }
  return counts[best] > 0 ? std::string(kAuditors[best]) : std::string();
}

}  // namespace

std::string clean_text(std::string_view html) { return collapsed_text(html, kCleanEntities); }

ProxyText proxy_text(std::string_view document) {
  return proxy_text(document, contents_tables(document));
}

ProxyText proxy_text(std::string_view document, std::span<const ByteRange> tables) {
  ProxyText doc;
  doc.lines = collapsed_lines(document, kCleanEntities);
  doc.text = doc.lines;
  std::ranges::replace(doc.text, '\n', ' ');
  doc.lowered = text::ascii_lowercase(doc.text);
  doc.contents = converted_ranges(document, tables, cleaned_piece_size);
  doc.rows = converted_ranges(document, html_table_rows(document), cleaned_piece_size);
  return doc;
}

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
  return parse_pay_ratio(proxy_text(document));
}

std::optional<PayRatio> parse_pay_ratio(const ProxyText& doc) {
  if (!doc.lowered.contains("pay ratio") && !doc.lowered.contains("median employee")) {
    return std::nullopt;
  }

  PayRatio result;
  std::optional<FoundRatio> ratio = find_ratio(doc);
  std::optional<RoleAmount> ceo;
  std::optional<RoleAmount> median;
  if (ratio) {
    result.ratio = ratio->value;
    // The amounts and the year come from the sentences around the ratio.
    Span passage{ratio->at < kPassageBytes ? 0 : ratio->at - kPassageBytes,
                 std::min(doc.text.size(), ratio->at + kPassageBytes)};
    ceo = role_amount_in(doc, passage, Role::kCeo, kCeoWords, states_ceo_pay);
    median = role_amount_in(doc, passage, Role::kMedian, kMedianWords, any_median);
    std::vector<Span> sentences = {
        sentence_around(doc.text, ratio->at, passage.begin, passage.end)};
    if (ceo) sentences.push_back(ceo->sentence);
    if (median) sentences.push_back(median->sentence);
    result.fiscal_year = year_of(doc.text, sentences).value_or("");
  }
  if (!median) {
    median = role_amount_at_first(doc, Role::kMedian,
                                  std::array<std::string_view, 1>{"median employee"}, any_median);
  }
  if (!ceo) {
    ceo = role_amount_at_first(
        doc, Role::kCeo, std::array<std::string_view, 2>{"our ceo", "chief executive officer"},
        states_ceo_pay);
  }
  if (median && says_respectively(doc, median->sentence)) median.reset();
  if (ceo && says_respectively(doc, ceo->sentence)) ceo.reset();
  if (median) result.median_employee_comp = median->amount;
  if (ceo) result.ceo_total_comp = ceo->amount;
  if (!result.ratio && !result.median_employee_comp) return std::nullopt;
  if (result.fiscal_year.empty()) result.fiscal_year = year_near_pay_ratio(doc);
  return result;
}

std::vector<Proposal> parse_proposals(std::string_view document) {
  return parse_proposals(proxy_text(document));
}

std::vector<Proposal> parse_proposals(const ProxyText& doc) {
  std::vector<ProposalMention> chosen = chosen_mentions(doc);
  std::vector<Proposal> proposals;
  for (size_t i = 0; i < chosen.size(); ++i) {
    // A proposal's text runs to the next proposal taken.
    size_t end = i + 1 < chosen.size() ? chosen[i + 1].at : doc.text.size();
    std::optional<Recommendation> advice = recommendation_in(doc, chosen[i].at, end);
    bool shareholder =
        names_shareholder_proposal(chosen[i].description) ||
        (advice && names_shareholder_proposal(std::string_view(doc.text).substr(
                       advice->sentence.begin, advice->sentence.end - advice->sentence.begin)));
    Proposal p;
    p.proposal_number = std::move(chosen[i].number);
    p.description = std::move(chosen[i].description);
    p.board_recommendation = advice ? advice->vote : "";
    p.proposal_type = shareholder ? "shareholder" : "company";
    proposals.push_back(std::move(p));
  }
  return proposals;
}

std::optional<AuditFees> parse_audit_fees(std::string_view document) {
  return parse_audit_fees(proxy_text(document));
}

std::optional<AuditFees> parse_audit_fees(const ProxyText& doc) {
  std::string_view text(doc.text);

  constexpr std::string_view kAuditFees = "audit fees";
  size_t audit = find_in_body(doc, kAuditFees);
  if (audit == std::string_view::npos) return std::nullopt;
  std::optional<double> audit_fees = fee_at(doc, audit, kAuditFees.size());
  if (!audit_fees || *audit_fees < kMinAuditFees) return std::nullopt;

  // The other fees of the same table follow the audit fees; a document that
  // names them only before gives those.
  auto fee = [&]<size_t N>(const std::array<std::string_view, N>& labels) {
    std::optional<double> amount = fee_after_label(doc, labels, audit);
    return amount ? amount : fee_after_label(doc, labels, 0);
  };
  AuditFees fees;
  fees.audit_fees = audit_fees;
  fees.audit_related_fees =
      fee(std::array<std::string_view, 2>{"audit-related fees", "audit related fees"});
  fees.tax_fees = fee(std::array<std::string_view, 1>{"tax fees"});
  fees.other_fees = fee(std::array<std::string_view, 2>{"all other fees", "other fees"});
  fees.auditor_name = auditor_named(text);
  // The year the table heads its amounts with: in the text from the start of
  // the sentence that holds "audit fees" to the amount; else near the phrase.
  size_t floor = audit < kFeeYearBefore ? 0 : audit - kFeeYearBefore;
  size_t dollar = text.find('$', audit);
  Span heading = sentence_around(text, audit, floor, audit);
  std::optional<std::string> year = find_year(text, heading.begin, dollar - heading.begin);
  if (!year) year = find_year(text, floor, kFeeYearWindow);
  fees.fiscal_year = year.value_or("");
  return fees;
}

}  // namespace sec::parsers
