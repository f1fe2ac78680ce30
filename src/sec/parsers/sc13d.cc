#include "sec/parsers/sc13d.h"

#include <algorithm>
#include <array>
#include <charconv>

#include "sec/parsers/html_text.h"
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

struct Entity {
  std::string_view written;
  char decoded;
};

constexpr Entity kEntities[] = {{"&nbsp;", ' '}, {"&#160;", ' '}, {"&amp;", '&'}};

// `html` with each tag replaced by one space (a stray ">" too), the
// non-breaking-space entities as spaces and "&amp;" as "&"; nothing else is
// decoded and white space is kept as written.
std::string strip_tags(std::string_view html) {
  std::string out;
  out.reserve(html.size());
  size_t pos = 0;
  while (pos < html.size()) {
    char c = html[pos];
    if (c == '<') {
      size_t close = html.find('>', pos + 1);
      if (close == std::string_view::npos) break;
      out.push_back(' ');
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
  name = text::trim(first_line(name));
  return std::string(name);
}

// The number directly before the first "%" within 120 characters after the
// block's "(13)"; 0 when there is none or it does not read.
double percent_of_class(std::string_view block) {
  size_t marker = block.find("(13)");
  if (marker == std::string_view::npos) return 0;
  std::string_view area = text::first_chars(block.substr(marker + 4), kRowChars);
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

ReportingPerson reporting_person(std::string name, std::string_view block) {
  ReportingPerson person;
  person.name = std::move(name);
  person.source_of_funds = text_after(block, "(4)");
  person.citizenship = text_after(block, "(6)");
  person.sole_voting_power = number_after(block, "(7)");
  person.shared_voting_power = number_after(block, "(8)");
  person.sole_dispositive_power = number_after(block, "(9)");
  person.shared_dispositive_power = number_after(block, "(10)");
  person.aggregate_amount = number_after(block, "(11)");
  person.percent_of_class = percent_of_class(block);
  person.type_of_reporting_person = text_after(block, "(14)");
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
    persons.push_back(reporting_person(std::move(name), block));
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

}  // namespace

uint64_t number_after(std::string_view block, std::string_view marker) {
  size_t at = block.find(marker);
  if (at == std::string_view::npos) return 0;
  std::string_view area = text::first_chars(block.substr(at + marker.size()), kRowChars);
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

std::string text_after(std::string_view block, std::string_view marker) {
  size_t at = block.find(marker);
  if (at == std::string_view::npos) return {};
  std::string_view line = first_line(block.substr(at + marker.size()));
  return std::string(
      text::first_chars(text::trim(skip_until(line, text::is_alphanumeric)), kRowChars));
}

Schedule13Doc parse_schedule13(std::string_view html) {
  std::string text = strip_tags(html);
  Schedule13Doc doc;
  if (auto purpose = item_section(text, "4")) {
    doc.purpose_text = text::truncate_chars(*purpose, kPurposeChars);
  }
  doc.max_percent = max_percent(text);
  doc.persons = reporting_persons(text);
  doc.amendment_number = amendment_number(text);
  return doc;
}

}  // namespace sec::parsers
