#include "sec/parsers/sc13d.h"

#include <algorithm>
#include <array>
#include <charconv>

#include <fmt/format.h>

#include "sec/parsers/html_source.h"
#include "sec/parsers/html_text.h"
#include "sec/parsers/text_value.h"
#include "text/ascii_case.h"
#include "text/char_class.h"
#include "text/utf8.h"
#include "text/white_space.h"
#include "util/decimal.h"

namespace sec::parsers {
namespace {

constexpr size_t kPurposeChars = 1000;
constexpr size_t kBlockBytes = 6000;
constexpr size_t kNameRegionBytes = 200;
constexpr size_t kRowChars = 120;
constexpr size_t kAmendmentReachChars = 20;
constexpr double kLeastPercent = 0.1;
constexpr double kMostPercent = 100;

constexpr std::array<std::string_view, 5> kHeadings = {
    "(1) NAMES OF REPORTING PERSON", "(1) NAME OF REPORTING PERSON",
    "1. NAMES OF REPORTING PERSONS", "1. NAME OF REPORTING PERSON", "NAMES OF REPORTING PERSONS"};

constexpr std::string_view kNameEnds[] = {"(2)", "(3)", "(4)"};

// A row of a cover page, found by its printed label. Schedule 13D numbers
// its rows "(1)" to "(14)", Schedule 13G "1" to "12"; the number is printed
// before the label.
struct CoverRow {
  std::string_view label;
  int number_13d;      // 0: not a row of a Schedule 13D
  int number_13g;      // 0: not a row of a Schedule 13G
  int other_number = 0;  // a second row printed with the same label, or 0
};

constexpr CoverRow kSourceOfFunds = {"SOURCE OF FUNDS", 4, 0};
constexpr CoverRow kCitizenship = {"CITIZENSHIP OR PLACE OF ORGANIZATION", 6, 4};
constexpr CoverRow kSoleVoting = {"SOLE VOTING POWER", 7, 5};
constexpr CoverRow kSharedVoting = {"SHARED VOTING POWER", 8, 6};
constexpr CoverRow kSoleDispositive = {"SOLE DISPOSITIVE POWER", 9, 7};
constexpr CoverRow kSharedDispositive = {"SHARED DISPOSITIVE POWER", 10, 8};
constexpr CoverRow kAggregate = {"AGGREGATE AMOUNT BENEFICIALLY OWNED BY EACH REPORTING PERSON",
                                 11, 9};
constexpr CoverRow kPercent = {"PERCENT OF CLASS REPRESENTED BY AMOUNT IN ROW", 13, 11};
constexpr CoverRow kType = {"TYPE OF REPORTING PERSON", 14, 12};
constexpr int kLastRowNumber = 14;

// Every printed label, where the value of the row before it ends: the rows
// read, and the rows between them that hold no value of a person's own.
constexpr CoverRow kRowLabels[] = {
    kSourceOfFunds,
    kCitizenship,
    kSoleVoting,
    kSharedVoting,
    kSoleDispositive,
    kSharedDispositive,
    kAggregate,
    kPercent,
    kType,
    {"CHECK THE APPROPRIATE BOX", 2, 2},
    {"SEC USE ONLY", 3, 3},
    {"CHECK BOX", 5, 10, 12},  // legal proceedings (13D), shares excluded (13G, 13D)
    {"NUMBER OF SHARES", 0, 0},
};

// Printed after some labels; part of the label, not of the value.
constexpr std::string_view kInstructionsNote = "(SEE INSTRUCTIONS)";

struct Entity {
  std::string_view written;
  char decoded;
};

constexpr Entity kEntities[] = {{"&nbsp;", ' '}, {"&#160;", ' '}, {"&amp;", '&'}};

// `html` with each tag replaced by one space (a stray ">" too), the
// non-breaking-space entities as spaces and "&amp;" as "&"; nothing else is
// decoded. In an HTML document a tag that opens or closes a block is a line
// feed instead, and a run of source white space outside pre elements is one
// space, so that the lines are those a browser shows; elsewhere white space
// is kept as written.
std::string strip_tags(std::string_view html) {
  std::string out;
  out.reserve(html.size());
  SourceSpace space = SourceSpace::of(html);
  size_t pos = 0;
  while (pos < html.size()) {
    char c = html[pos];
    if (c == '<') {
      size_t close = html.find('>', pos + 1);
      if (close == std::string_view::npos) break;
      std::string_view inside = html.substr(pos + 1, close - pos - 1);
      space.see_tag(inside);
      out.push_back(space.html() && is_line_end_tag(inside) ? '\n' : ' ');
      pos = close + 1;
    } else if (c == '>') {
      out.push_back(' ');
      ++pos;
    } else if (c == '&') {
      std::string_view rest = html.substr(pos);
      auto entity = std::ranges::find_if(
          kEntities, [&](const Entity& e) { return rest.starts_with(e.written); });
      out.push_back(entity == std::end(kEntities) ? '&' : entity->decoded);
      pos += entity == std::end(kEntities) ? 1 : entity->written.size();
    } else if (is_source_space(c) && space.folds()) {
      out.push_back(' ');
      pos = skip_source_space(html, pos);
    } else if (static_cast<unsigned char>(c) < 0x80) {
      out.push_back(c);
      ++pos;
    } else {
      pos = text::copy_char(html, pos, out);
    }
  }
  return out;
}

// `s` from its first character that passes `keep` on.
template <typename Predicate>
std::string_view skip_until(std::string_view s, Predicate keep) {
  size_t pos = 0;
  while (pos < s.size()) {
    size_t length;
    if (keep(text::decode_utf8(s, pos, &length))) break;
    pos += length;
  }
  return s.substr(pos);
}

// `s` up to its first line feed, a carriage return before it removed.
std::string_view first_line(std::string_view s) {
  s = s.substr(0, s.find('\n'));
  if (s.ends_with('\r')) s.remove_suffix(1);
  return s;
}

// The largest percentage written as digits and "." directly before a "%".
double max_percent(std::string_view text) {
  double largest = 0;
  for (size_t percent = text.find('%'); percent != std::string_view::npos;
       percent = text.find('%', percent + 1)) {
    size_t start = percent;
    while (start > 0 && (text::is_ascii_digit(text[start - 1]) || text[start - 1] == '.')) --start;
    std::optional<double> value = util::parse_decimal(text.substr(start, percent - start));
    if (value && *value >= kLeastPercent && *value <= kMostPercent && *value > largest) {
      largest = *value;
    }
  }
  return largest;
}

// Finds the cover-page headings in the upper-cased text, remembering each
// heading's next occurrence so that the text is scanned once per heading.
class HeadingFinder {
 public:
  explicit HeadingFinder(std::string_view upper) : upper_(upper) { next_.fill(0); }

  struct Found {
    size_t pos;
    size_t length;
  };

  // The earliest heading occurrence at or after `from`; at equal positions
  // the heading listed first.
  std::optional<Found> earliest(size_t from) {
    std::optional<Found> best;
    for (size_t h = 0; h < kHeadings.size(); ++h) {
      if (!searched_[h] || (next_[h] != std::string_view::npos && next_[h] < from)) {
        next_[h] = upper_.find(kHeadings[h], from);
        searched_[h] = true;
      }
      if (next_[h] != std::string_view::npos && (!best || next_[h] < best->pos)) {
        best = Found{next_[h], kHeadings[h].size()};
      }
    }
    return best;
  }

 private:
  std::string_view upper_;
  std::array<size_t, kHeadings.size()> next_;
  std::array<bool, kHeadings.size()> searched_{};
};

std::string person_name(std::string_view block) {
  size_t end = std::string_view::npos;
  for (std::string_view marker : kNameEnds) {
    end = block.find(marker);
    if (end != std::string_view::npos) break;
  }
  if (end == std::string_view::npos) end = text::floor_char_boundary(block, kNameRegionBytes);
  std::string_view name = text::trim(block.substr(0, end));
  name = text::trim(skip_until(name, text::is_alphabetic));
  return decode_text_value(first_line(name));
}

// The number directly before the first "%" within the first 120 characters
// of `value`; 0 when there is none or it does not read.
double percent_in(std::string_view value) {
  std::string_view area = text::first_chars(value, kRowChars);
  std::string run;
  for (char c : area) {
    if (text::is_ascii_digit(c) || c == '.') {
      run.push_back(c);
    } else if (c == '%' && !run.empty()) {
      return util::parse_decimal(run).value_or(0);
    } else if (c != '%') {
      run.clear();
    }
  }
  return 0;
}

// The number in the first 120 characters of `value`: its digits, commas
// passed over, up to the first other character after a digit; 0 when there
// is none or it overflows.
uint64_t number_in(std::string_view value) {
  std::string_view area = text::first_chars(value, kRowChars);
  std::string digits;
  for (char c : area) {
    if (text::is_ascii_digit(c)) {
      digits.push_back(c);
    } else if (c != ',' && !digits.empty()) {
      break;
    }
  }
  uint64_t number = 0;
  auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
  return error == std::errc() ? number : 0;
}

// The text value `decoded` from its first letter or digit, at most 120
// characters, without a space left where it is cut.
std::string row_text(std::string_view decoded) {
  std::string_view from_word = skip_until(decoded, text::is_alphanumeric);
  return std::string(text::trim(text::first_chars(from_word, kRowChars)));
}

// The first line of `value` as a row's text (row_text).
std::string text_in(std::string_view value) {
  return row_text(decode_text_value(first_line(value)));
}

// The end of `phrase` matched at `pos` of the upper-cased `upper`, each
// space of the phrase matching a run of white space; npos when it does not
// match there.
size_t phrase_end(std::string_view upper, size_t pos, std::string_view phrase) {
  for (char c : phrase) {
    if (c == ' ') {
      size_t after = text::skip_white_space(upper, pos);
      if (after == pos) return std::string_view::npos;
      pos = after;
    } else if (pos < upper.size() && upper[pos] == c) {
      ++pos;
    } else {
      return std::string_view::npos;
    }
  }
  return pos;
}

// One printed label found in a block.
struct LabelHit {
  size_t begin;
  size_t end;
  const CoverRow* row;
};

// Every occurrence in the upper-cased block of every row label, by position.
std::vector<LabelHit> label_hits(std::string_view upper) {
  std::vector<LabelHit> hits;
  for (const CoverRow& row : kRowLabels) {
    std::string_view first_word = row.label.substr(0, row.label.find(' '));
    for (size_t at = upper.find(first_word); at != std::string_view::npos;
         at = upper.find(first_word, at + 1)) {
      size_t end = phrase_end(upper, at, row.label);
      if (end == std::string_view::npos) continue;
      hits.push_back({at, end, &row});
      at = end - 1;
    }
  }
  std::ranges::sort(hits, {}, &LabelHit::begin);
  return hits;
}

// Whether `line` holds nothing but white space, written or referenced.
bool is_blank_line(std::string_view line) {
  size_t pos = 0;
  while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t' || line[pos] == '\r')) ++pos;
  return pos == line.size() || decode_text_value(line.substr(pos)).empty();
}

// The value of a text row, which a cell may wrap over several lines: from
// its first line that holds anything (the label's own, or one below it) up to
// the next line that holds nothing, as a row's text (row_text). A value that
// no later label or row marker ends (the last row of a cover page, followed
// by the schedule's items) is its first line that holds anything.
std::string text_row(std::string_view value, bool ended_by_row) {
  size_t begin = std::string_view::npos;
  size_t end = value.size();
  for (size_t pos = 0; pos <= value.size();) {
    size_t feed = std::min(value.find('\n', pos), value.size());
    bool blank = is_blank_line(value.substr(pos, feed - pos));
    if (begin == std::string_view::npos && !blank) {
      begin = pos;
      if (!ended_by_row) {
        end = feed;
        break;
      }
    } else if (begin != std::string_view::npos && blank) {
      end = pos;
      break;
    }
    pos = feed + 1;
  }
  if (begin == std::string_view::npos) return {};
  return row_text(decode_text_value(value.substr(begin, end - begin)));
}

// The number that `token` reads as cover pages print row numbers ("7", "7."
// or "(7)"), or 0.
int row_number(std::string_view token) {
  if (token.starts_with('(') && token.ends_with(')')) {
    token = token.substr(1, token.size() - 2);
  } else if (token.ends_with('.')) {
    token.remove_suffix(1);
  }
  int number = 0;
  auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), number);
  bool whole = error == std::errc() && end == token.data() + token.size();
  return whole && token.size() <= 2 && text::is_ascii_digit(token.front()) ? number : 0;
}

// `value` without the number of the next row, `next`, printed at its end:
// otherwise an empty row would read the next row's number as its own.
std::string_view without_next_row_number(std::string_view value, const CoverRow& next) {
  size_t end = value.size();
  while (end > 0) {
    size_t previous = text::floor_char_boundary(value, end - 1);
    size_t length;
    if (!text::is_white_space(text::decode_utf8(value, previous, &length))) break;
    end = previous;
  }
  size_t start = end;
  while (start > 0) {
    size_t previous = text::floor_char_boundary(value, start - 1);
    size_t length;
    if (text::is_white_space(text::decode_utf8(value, previous, &length))) break;
    start = previous;
  }
  int number = row_number(value.substr(start, end - start));
  bool is_next = number != 0 && (number == next.number_13d || number == next.number_13g ||
                                 number == next.other_number);
  return is_next ? value.substr(0, start) : value;
}

// The first "(n)" in `block` at or after `from` that marks row n: a
// reference to a row, such as "AMOUNT IN ROW (11)", is none.
size_t find_marker(std::string_view block, std::string_view upper, int n, size_t from) {
  std::string marker = fmt::format("({})", n);
  for (size_t at = block.find(marker, from); at != std::string_view::npos;
       at = block.find(marker, at + 1)) {
    std::string_view before = text::trim(upper.substr(0, at));
    if (!(before.ends_with("ROW") &&
          (before.size() == 3 || !text::is_ascii_letter(before[before.size() - 4])))) {
      return at;
    }
  }
  return std::string_view::npos;
}

// The cover page of one person: its rows found by their printed labels, or,
// where a label is missing, by the parenthesised row markers of a Schedule
// 13D. A value never runs past the next row's label or marker.
class CoverPage {
 public:
  CoverPage(std::string_view block, std::string_view upper)
      : block_(block), upper_(upper), hits_(label_hits(upper)) {}

  // The text that `row` holds, or none when neither its label nor its marker
  // is on the page.
  std::optional<std::string_view> value(const CoverRow& row) const {
    auto hit =
        std::ranges::find_if(hits_, [&](const LabelHit& h) { return h.row->label == row.label; });
    if (hit == hits_.end()) return marked_value(row.number_13d);
    size_t begin = hit->end;
    size_t note = text::skip_white_space(upper_, begin);
    if (size_t end = phrase_end(upper_, note, kInstructionsNote); end != std::string_view::npos) {
      begin = end;
    }
    return up_to_next_label(begin, block_.size());
  }

  // The value of a text row: as value() gives it, ending at the first row
  // marker too.
  std::optional<std::string_view> text_value(const CoverRow& row) const {
    std::optional<std::string_view> found = value(row);
    if (!found) return found;
    size_t begin = found->data() - block_.data();
    size_t end = begin + found->size();
    for (int n = 1; n <= kLastRowNumber; ++n) {
      end = std::min(end, find_marker(block_, upper_, n, begin));
    }
    return block_.substr(begin, end - begin);
  }

 private:
  // The block from `begin` up to `end` or the next label, whichever comes
  // first; the next row's number printed before that label is left out.
  std::string_view up_to_next_label(size_t begin, size_t end) const {
    auto next = std::ranges::find_if(hits_, [&](const LabelHit& h) { return h.begin >= begin; });
    if (next == hits_.end() || next->begin >= end) return block_.substr(begin, end - begin);
    return without_next_row_number(block_.substr(begin, next->begin - begin), *next->row);
  }

  // The text after the marker "(n)", up to the marker of a later row or the
  // next label.
  std::optional<std::string_view> marked_value(int n) const {
    size_t at = find_marker(block_, upper_, n, 0);
    if (at == std::string_view::npos) return std::nullopt;
    size_t begin = at + fmt::formatted_size("({})", n);
    size_t end = block_.size();
    for (int later = n + 1; later <= kLastRowNumber; ++later) {
      end = std::min(end, find_marker(block_, upper_, later, begin));
    }
    return up_to_next_label(begin, end);
  }

  std::string_view block_;
  std::string_view upper_;
  std::vector<LabelHit> hits_;
};

ReportingPerson reporting_person(std::string name, std::string_view block,
                                 std::string_view upper) {
  CoverPage page(block, upper);
  auto text = [&](const CoverRow& row) {
    auto value = page.text_value(row);
    if (!value) return std::string();
    bool ended_by_row = value->data() + value->size() < block.data() + block.size();
    return text_row(*value, ended_by_row);
  };
  auto number = [&](const CoverRow& row) {
    auto value = page.value(row);
    return value ? number_in(*value) : 0;
  };
  ReportingPerson person;
  person.name = std::move(name);
  person.source_of_funds = text(kSourceOfFunds);
  person.citizenship = text(kCitizenship);
  person.sole_voting_power = number(kSoleVoting);
  person.shared_voting_power = number(kSharedVoting);
  person.sole_dispositive_power = number(kSoleDispositive);
  person.shared_dispositive_power = number(kSharedDispositive);
  person.aggregate_amount = number(kAggregate);
  auto percent = page.value(kPercent);
  person.percent_of_class = percent ? percent_in(*percent) : 0;
  person.type_of_reporting_person = text(kType);
  return person;
}

std::vector<ReportingPerson> reporting_persons(std::string_view text) {
  std::vector<ReportingPerson> persons;
  std::string upper = text::ascii_uppercase(text);
  HeadingFinder headings(upper);
  size_t pos = 0;
  while (pos < text.size()) {
    auto heading = headings.earliest(pos);
    if (!heading) break;
    size_t begin = heading->pos + heading->length;
    // "(1) NAMES OF REPORTING PERSONS" matches the singular heading first;
    // its closing "S" belongs to the heading, not to the name.
    if (begin < upper.size() && upper[begin] == 'S') ++begin;
    auto next = headings.earliest(begin);
    size_t end = next ? next->pos : text::floor_char_boundary(text, begin + kBlockBytes);
    std::string_view block = text.substr(begin, end - begin);
    pos = end;
    std::string name = person_name(block);
    if (name.size() <= 2) continue;
    std::string_view upper_block = std::string_view(upper).substr(begin, end - begin);
    persons.push_back(reporting_person(std::move(name), block, upper_block));
  }
  return persons;
}

bool is_line_break(char32_t c) {
  return c == '\n' || c == '\r' || c == '\v' || c == '\f' || c == 0x85 || c == 0x2028 ||
         c == 0x2029;
}

// The number right after the first "amendment no": reachable over ".", ":",
// "#" and spaces on the same line, its first digit within 20 characters.
std::optional<uint32_t> amendment_number(std::string_view text) {
  std::string lower = text::ascii_lowercase(text);
  constexpr std::string_view kPhrase = "amendment no";
  size_t at = lower.find(kPhrase);
  if (at == std::string::npos) return std::nullopt;
  size_t pos = at + kPhrase.size();
  for (size_t chars = 0;; ++chars) {
    if (pos == text.size() || chars == kAmendmentReachChars) return std::nullopt;
    if (text::is_ascii_digit(text[pos])) break;
    size_t length;
    char32_t c = text::decode_utf8(text, pos, &length);
    bool filler =
        c == '.' || c == ':' || c == '#' || (text::is_white_space(c) && !is_line_break(c));
    if (!filler) return std::nullopt;
    pos += length;
  }
  size_t end = pos;
  while (end < text.size() && text::is_ascii_digit(text[end])) ++end;
  uint32_t number = 0;
  auto [stop, error] = std::from_chars(text.data() + pos, text.data() + end, number);
  if (error != std::errc()) return std::nullopt;
  return number;
}

// Whether the document is a Schedule 13G: by its form type ("SC 13G/A"), or,
// when that is unknown, by its first "SCHEDULE 13D" or "SCHEDULE 13G".
bool is_schedule_13g(std::string_view text, std::string_view form_type) {
  if (!form_type.empty()) return text::ascii_uppercase(form_type).contains("13G");
  constexpr std::string_view kSchedule = "SCHEDULE";
  for (size_t at = text.find(kSchedule); at != std::string_view::npos;
       at = text.find(kSchedule, at + 1)) {
    size_t number = text::skip_white_space(text, at + kSchedule.size());
    if (number == at + kSchedule.size()) continue;
    std::string_view rest = text.substr(number);
    if (rest.starts_with("13G")) return true;
    if (rest.starts_with("13D")) return false;
  }
  return false;
}

}  // namespace

uint64_t number_after(std::string_view block, std::string_view marker) {
  size_t at = block.find(marker);
  return at == std::string_view::npos ? 0 : number_in(block.substr(at + marker.size()));
}

std::string text_after(std::string_view block, std::string_view marker) {
  size_t at = block.find(marker);
  return at == std::string_view::npos ? std::string() : text_in(block.substr(at + marker.size()));
}

Schedule13Doc parse_schedule13(std::string_view html, std::string_view form_type) {
  std::string text = strip_tags(html);
  bool schedule_13g = is_schedule_13g(text, form_type);
  Schedule13Doc doc;
  if (!schedule_13g) {
    if (auto purpose = item_section(text, "4")) {
      doc.purpose_text = text::truncate_chars(decode_text_value(*purpose), kPurposeChars);
    }
  }
  doc.max_percent = max_percent(text);
  doc.persons = reporting_persons(text);
  if (schedule_13g) {
    for (ReportingPerson& person : doc.persons) person.source_of_funds.clear();
  }
  doc.amendment_number = amendment_number(text);
  return doc;
}

}  // namespace sec::parsers
