#include "sec/parsers/officer_change.h"

#include <algorithm>
#include <map>
#include <ranges>
#include <set>
#include <span>
#include <utility>

#include "sec/parsers/html_source.h"
#include "sec/parsers/html_text.h"
#include "sec/parsers/text.h"
#include "sec/parsers/text_value.h"
#include "text/ascii_case.h"
#include "text/char_class.h"
#include "text/find.h"
#include "text/utf8.h"
#include "text/white_space.h"

namespace sec::parsers {
namespace {

constexpr size_t kMaxChanges = 25;
constexpr size_t kSummaryChars = 240;
constexpr size_t kMaxNameWords = 3;
// A name, its words and the white space between them, spans at most this
// many bytes; anything longer is no name.
constexpr size_t kMaxNameBytes = 512;
constexpr int kFirstYear = 1990;
constexpr int kLastYear = 2099;

constexpr std::string_view kCourtesyTitles[] = {"Mr.", "Ms.", "Mrs.", "Dr."};

// A word that announces a change of the given type, searched in lower case.
struct ChangeKeyword {
  std::string_view keyword;
  std::string_view type;
  // What follows the keyword in the other words that hold it ("ment" of
  // "department", "r" of "electric"); empty when there are none.
  std::string_view other_word_rest;
};

constexpr ChangeKeyword kChangeKeywords[] = {
    {"resign", "resignation", ""},     {"retire", "retirement", ""},
    {"retirement", "retirement", ""},  {"appoint", "appointment", ""},
    {"name", "appointment", ""},       {"elect", "election", "r"},
    {"compensat", "compensation", ""}, {"step down", "departure", ""},
    {"stepped down", "departure", ""}, {"terminat", "departure", ""},
    {"depart", "departure", "ment"},   {"transition", "departure", ""},
};

// Phrases of a sentence that states terms for what might happen (severance,
// say) rather than announcing an event.
constexpr std::string_view kConditionalPhrases[] = {"in the event of", "in the event that",
                                                    "in case of"};
// Phrases of such terms that start a word.
constexpr std::string_view kConditionalWords[] = {"a termination", "any termination"};
// Terms of what would happen, unless a change keyword follows it: "would
// resign", "would be appointed" report an event.
constexpr std::string_view kWould = "would";
constexpr std::string_view kBe = "be";

// More specific titles come before the titles they contain.
constexpr std::string_view kPositionTitles[] = {
    "Chief Executive Officer",  "Chief Financial Officer", "Chief Operating Officer",
    "Chief Technology Officer", "Chief Accounting Officer", "Chief Legal Officer",
    "Chief Marketing Officer",  "Executive Vice President", "Senior Vice President",
    "Executive Chairman",       "General Counsel",         "Vice President",
    "President",                "Treasurer",               "Controller",
    "Secretary",                "Chairman",                "Director",
};

// Capitalised words that open a sentence or a phrase ("Upon Anna Berg's
// appointment") and are never part of a name; lower case.
constexpr std::string_view kFunctionWords[] = {
    "after", "and",  "as", "at",    "before", "by",   "each",  "effective", "following",
    "for",   "from", "if", "in",    "of",     "on",   "prior", "since",     "the",
    "to",    "under", "upon", "when", "while",  "with",
};

bool is_ascii_capital(char c) { return c >= 'A' && c <= 'Z'; }
bool is_ascii_small(char c) { return c >= 'a' && c <= 'z'; }

// Whether the line feed at `newline` of the converted text ends a block. In
// an HTML document only block tags leave line feeds; in plain text lines are
// wrapped, and an empty line ends a paragraph.
bool is_block_end(std::string_view text, size_t newline, bool html) {
  if (html) return true;
  size_t pos = newline + 1;
  while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t' || text[pos] == '\r')) ++pos;
  return pos < text.size() && text[pos] == '\n';
}

// Whether the white space `gap` holds a block end.
bool holds_block_end(std::string_view gap, bool html) {
  for (size_t at = gap.find('\n'); at != std::string_view::npos; at = gap.find('\n', at + 1)) {
    if (is_block_end(gap, at, html)) return true;
  }
  return false;
}

// Whether the "." at `period` of `text` ends a sentence: it is followed by
// white space and closes neither a courtesy title nor an initial ("K."), and
// the next word, after any opening parenthesis or quote, does not start in
// lower case ("Inc. and", "Corp. (the").
bool period_ends_sentence(std::string_view text, size_t period) {
  size_t next = period + 1;
  size_t after = skip_spacing(text, next);
  if (after == next && next < text.size()) return false;
  std::string_view through = text.substr(0, next);
  for (std::string_view courtesy : kCourtesyTitles) {
    if (through.ends_with(courtesy)) return false;
  }
  if (period > 0 && is_ascii_capital(text[period - 1]) &&
      (period < 2 || !text::is_ascii_letter(text[period - 2]))) {
    return false;
  }
  size_t word = after;
  while (word < text.size() && (text[word] == '(' || text[word] == '"' || text[word] == '\'')) {
    ++word;
  }
  if (text.substr(word).starts_with("\xE2\x80\x9C")) word += 3;  // U+201C
  return word == text.size() || !is_ascii_small(text[word]);
}

// The start of every sentence of `text`, ascending, the first at 0.
std::vector<size_t> sentence_starts(std::string_view text, bool html) {
  std::vector<size_t> starts = {0};
  for (size_t at = text::find_either(text, '.', '\n'); at < text.size();
       at = text::find_either(text, '.', '\n', at + 1)) {
    bool end = text[at] == '\n' ? is_block_end(text, at, html) : period_ends_sentence(text, at);
    if (end && at + 1 < text.size()) starts.push_back(at + 1);
  }
  return starts;
}

// The end of the word of `text` that starts at `start`: the next white space.
size_t word_end(std::string_view text, size_t start) {
  size_t pos = start;
  while (pos < text.size()) {
    auto byte = static_cast<unsigned char>(text[pos]);
    if (byte < 0x80) {
      if (text::is_white_space(byte)) break;
      ++pos;
      continue;
    }
    size_t length = 0;
    if (text::is_white_space(text::decode_utf8(text, pos, &length))) break;
    pos += length;
  }
  return pos;
}

// The first occurrence of `keyword` in `lower` at or after `from` that is
// the change keyword and not part of another word; npos when there is none.
size_t find_keyword(std::string_view lower, const ChangeKeyword& keyword, size_t from = 0) {
  for (size_t at = lower.find(keyword.keyword, from); at != std::string_view::npos;
       at = lower.find(keyword.keyword, at + 1)) {
    std::string_view rest = lower.substr(at + keyword.keyword.size());
    if (keyword.other_word_rest.empty() || !rest.starts_with(keyword.other_word_rest)) return at;
  }
  return std::string_view::npos;
}

// The bytes that a keyword occurrence and what tells it from another word
// take at most.
constexpr size_t kKeywordReach = std::ranges::max(
    kChangeKeywords | std::views::transform([](const ChangeKeyword& keyword) {
      return keyword.keyword.size() + keyword.other_word_rest.size();
    }));

// Whether a change keyword starts in the word of `lower` at `start`.
bool keyword_starts_in_word(std::string_view lower, size_t start) {
  size_t end = word_end(lower, start);
  std::string_view reach = lower.substr(0, end + kKeywordReach);
  return std::ranges::any_of(kChangeKeywords, [&](const ChangeKeyword& keyword) {
    return find_keyword(reach, keyword, start) < end;
  });
}

// Whether the "would" at `at` of `lower` reports an event: a change keyword
// starts in the word right after it, or in the one after "be".
bool would_reports_event(std::string_view lower, size_t at) {
  size_t word = text::skip_white_space(lower, at + kWould.size());
  if (word == at + kWould.size()) return false;
  if (lower.substr(word).starts_with(kBe)) {
    size_t after_be = text::skip_white_space(lower, word + kBe.size());
    if (after_be > word + kBe.size()) word = after_be;
  }
  return word < lower.size() && keyword_starts_in_word(lower, word);
}

// Whether a sentence (lower-cased) states terms for what might happen rather
// than announcing an event.
bool states_terms(std::string_view lower_sentence) {
  for (std::string_view phrase : kConditionalPhrases) {
    if (lower_sentence.contains(phrase)) return true;
  }
  for (std::string_view phrase : kConditionalWords) {
    for (size_t at = lower_sentence.find(phrase); at != std::string_view::npos;
         at = lower_sentence.find(phrase, at + 1)) {
      if (at == 0 || !text::is_ascii_letter(lower_sentence[at - 1])) return true;
    }
  }
  for (size_t at = lower_sentence.find(kWould); at != std::string_view::npos;
       at = lower_sentence.find(kWould, at + 1)) {
    if (!would_reports_event(lower_sentence, at)) return true;
  }
  return false;
}

std::string_view change_type(std::string_view lower_sentence) {
  if (states_terms(lower_sentence)) return {};
  for (const ChangeKeyword& keyword : kChangeKeywords) {
    if (find_keyword(lower_sentence, keyword) != std::string_view::npos) return keyword.type;
  }
  return {};
}

std::string_view position_title(std::string_view sentence) {
  for (std::string_view title : kPositionTitles) {
    if (sentence.contains(title)) return title;
  }
  return {};
}

// The date after the first "effective" of the sentence, else the first date
// of the whole sentence, else empty.
std::string effective_date(std::string_view sentence, std::string_view lower_sentence) {
  size_t effective = lower_sentence.find("effective");
  if (effective != std::string_view::npos) {
    if (auto date = find_month_date(sentence.substr(effective + 9))) return *date;
  }
  return find_month_date(sentence).value_or(std::string());
}

// What a record takes from the sentence that names its person.
struct SentenceDetails {
  std::string position_title;
  std::string effective_date;
  std::string summary;
};

// The sentences of a converted document, read where a name stands. A
// sentence runs from the end of the one before (". " or a block end) to its
// own end. The last sentence read is kept, since the mentions come in text
// order and several may stand in one sentence.
class Sentences {
 public:
  Sentences(std::string_view text, std::string_view lower, bool html)
      : text_(text), lower_(lower), starts_(sentence_starts(text, html)) {}

  // The change that the sentence holding `pos` announces: empty when it has
  // no change keyword or states terms for what might happen.
  std::string_view change_type_at(size_t pos) {
    size_t index = index_of(pos);
    if (index != typed_) {
      typed_ = index;
      type_ = change_type(range(lower_, index));
    }
    return type_;
  }

  const SentenceDetails& details_at(size_t pos) {
    size_t index = index_of(pos);
    if (index != detailed_) {
      detailed_ = index;
      std::string_view sentence = range(text_, index);
      details_ = {std::string(position_title(sentence)),
                  decode_text_value(effective_date(sentence, range(lower_, index))),
                  text::truncate_chars(decode_text_value(sentence), kSummaryChars)};
    }
    return details_;
  }

 private:
  size_t index_of(size_t pos) const {
    return std::ranges::upper_bound(starts_, pos) - starts_.begin() - 1;
  }

  std::string_view range(std::string_view s, size_t index) const {
    size_t end = index + 1 < starts_.size() ? starts_[index + 1] : s.size();
    return s.substr(starts_[index], end - starts_[index]);
  }

  std::string_view text_;
  std::string_view lower_;
  std::vector<size_t> starts_;
  size_t typed_ = std::string_view::npos;
  std::string_view type_;
  size_t detailed_ = std::string_view::npos;
  SentenceDetails details_;
};

// `name` without a trailing possessive and then without any trailing
// characters that are neither letters nor digits.
std::string_view trim_name(std::string_view name) {
  if (name.ends_with("'s")) {
    name.remove_suffix(2);
  } else if (name.ends_with("\xE2\x80\x99s")) {
    name.remove_suffix(4);
  }
  while (!name.empty()) {
    size_t start = text::floor_char_boundary(name, name.size() - 1);
    size_t length;
    if (text::is_alphanumeric(text::decode_utf8(name, start, &length))) break;
    name.remove_suffix(name.size() - start);
  }
  return name;
}

// Whether `word` is an initial or a run of them: "K.", "J.R.".
bool is_initials(std::string_view word) {
  if (word.empty() || word.size() % 2 != 0) return false;
  for (size_t i = 0; i < word.size(); i += 2) {
    if (!is_ascii_capital(word[i]) || word[i + 1] != '.') return false;
  }
  return true;
}

// The one to three capitalised words after the courtesy title that ends at
// `from`, trimmed; a word that ends its sentence ("Zhu." but not "A.") is
// the last. Empty when there is no usable name, or when its words reach
// further than kMaxNameBytes.
std::string person_name(std::string_view text, size_t from) {
  std::string_view area = text.substr(from, kMaxNameBytes);
  bool area_cut = area.size() < text.size() - from;
  std::string name;
  size_t pos = 0;
  for (size_t words = 0; words < kMaxNameWords; ++words) {
    size_t start = text::skip_white_space(area, pos);
    pos = word_end(area, start);
    if (pos == start || !is_ascii_capital(area[start])) break;
    if (pos == area.size() && area_cut) return {};
    std::string_view word = area.substr(start, pos - start);
    if (!name.empty()) name.push_back(' ');
    name.append(word);
    if (word.ends_with('.') && !is_initials(word)) break;
  }
  std::string_view trimmed = trim_name(name);
  return trimmed.size() < 2 ? std::string() : std::string(trimmed);
}

// Whether `lower_word` is a word of a position title (or its plural), a
// change keyword's word, or a function word.
bool is_role_or_function_word(std::string_view lower_word) {
  static const std::set<std::string, std::less<>> title_words = [] {
    std::set<std::string, std::less<>> words;
    for (std::string_view title : kPositionTitles) {
      for (std::string_view word : text::split_white_space(title)) {
        words.insert(text::ascii_lowercase(word));
      }
    }
    return words;
  }();
  std::string_view singular = lower_word;
  if (singular.size() > 1 && singular.ends_with('s')) singular.remove_suffix(1);
  if (title_words.contains(lower_word) || title_words.contains(singular)) return true;
  for (const ChangeKeyword& keyword : kChangeKeywords) {
    if (lower_word.contains(keyword.keyword)) return true;
  }
  return std::ranges::find(kFunctionWords, lower_word) != std::end(kFunctionWords);
}

// Whether `word` is a capitalised word of letters, hyphens and apostrophes
// (written as characters or as references) that ends in a letter.
bool is_capitalised_word(std::string_view word) {
  if (word.empty() || !is_ascii_capital(word[0])) return false;
  bool ends_in_letter = false;
  size_t pos = 0;
  while (pos < word.size()) {
    size_t length = 0;
    std::optional<char32_t> c = word[pos] == '&' ? char_reference_at(word, pos, &length)
                                                 : text::decode_utf8(word, pos, &length);
    if (!c) return false;
    ends_in_letter = text::is_alphabetic(*c);
    if (!ends_in_letter && *c != '-' && *c != '\'' && *c != U'\u2019') return false;
    pos += length;
  }
  return ends_in_letter;
}

// Whether `word` may stand before a surname in a written-out name: initials
// or a capitalised word, neither a title's, a change keyword's nor a function
// word.
bool is_given_name(std::string_view word) {
  if (word.size() > kMaxNameBytes) return false;
  if (is_initials(word)) return true;
  return is_capitalised_word(word) && !is_role_or_function_word(text::ascii_lowercase(word));
}

// A name that the document writes out: one to three given names or initials
// and then a surname.
struct WrittenName {
  size_t begin;       // where its first word starts in the text
  std::string words;  // its words joined by single spaces, the surname trimmed
};

// The written-out names of `text` whose surname is one of `surnames`, by
// surname, each list in text order. Names do not run over a block end.
using WrittenNames = std::map<std::string, std::vector<WrittenName>, std::less<>>;

WrittenNames written_names(std::string_view text, bool html,
                           const std::set<std::string, std::less<>>& surnames) {
  WrittenNames found;
  std::vector<std::string_view> given;  // at most kMaxNameWords, right before the next word
  size_t pos = 0;
  while (true) {
    size_t start = text::skip_white_space(text, pos);
    if (start == text.size()) break;
    if (holds_block_end(text.substr(pos, start - pos), html)) given.clear();
    pos = word_end(text, start);
    std::string_view word = text.substr(start, pos - start);
    if (!given.empty() && is_ascii_capital(word[0])) {
      std::string_view surname = trim_name(word);
      if (auto it = surnames.find(surname); it != surnames.end()) {
        std::string words;
        for (std::string_view g : given) words.append(g).push_back(' ');
        words.append(surname);
        found[*it].push_back({static_cast<size_t>(given.front().data() - text.data()), words});
      }
    }
    if (!is_given_name(word)) {
      given.clear();
    } else {
      if (given.size() == kMaxNameWords) given.erase(given.begin());
      given.push_back(word);
    }
  }
  return found;
}

// The words of `name` before its surname, each without a final period.
std::vector<std::string_view> given_names(std::string_view name) {
  std::vector<std::string_view> words = text::split_white_space(name);
  if (!words.empty()) words.pop_back();
  for (std::string_view& word : words) {
    if (word.ends_with('.')) word.remove_suffix(1);
  }
  return words;
}

// Whether the given name `part` may stand for `full`: the same, or the
// initial of the other.
bool given_name_matches(std::string_view part, std::string_view full) {
  if (part == full) return true;
  if (part.size() == 1) return full.starts_with(part);
  return full.size() == 1 && part.starts_with(full);
}

// Whether the given names `part` may shorten `full`: each stands, in order,
// for one of `full`'s.
bool shortens(std::span<const std::string_view> part, std::span<const std::string_view> full) {
  size_t next = 0;
  for (std::string_view name : part) {
    while (next < full.size() && !given_name_matches(name, full[next])) ++next;
    if (next == full.size()) return false;
    ++next;
  }
  return true;
}

// The name a record gives the person called `name` after a courtesy title:
// the fullest form of it that the document writes (most words, then most
// bytes, then the first written), when every written form with its surname
// that agrees with `name` also agrees with that fullest one; else `name`.
std::string fullest_name(const std::string& name, const WrittenNames& written) {
  std::string_view surname = name;
  surname.remove_prefix(std::min(surname.size(), surname.rfind(' ') + 1));
  auto it = written.find(surname);
  if (it == written.end()) return name;

  std::vector<std::string_view> own = given_names(name);
  std::set<std::string_view> seen;
  std::vector<std::string_view> forms;
  for (const WrittenName& form : it->second) {
    if (!seen.insert(form.words).second) continue;
    std::vector<std::string_view> given = given_names(form.words);
    if (shortens(own, given) || shortens(given, own)) forms.push_back(form.words);
  }
  std::string_view fullest = name;
  auto fuller = [](std::string_view a, std::string_view b) {
    size_t a_words = std::ranges::count(a, ' ');
    size_t b_words = std::ranges::count(b, ' ');
    return a_words != b_words ? a_words > b_words : a.size() > b.size();
  };
  for (std::string_view form : forms) {
    if (fuller(form, fullest)) fullest = form;
  }
  std::vector<std::string_view> full = given_names(fullest);
  for (std::string_view form : forms) {
    if (!shortens(given_names(form), full)) return name;
  }
  return std::string(fullest);
}

// A person named after a courtesy title, under the name its records get.
struct Person {
  std::string read_name;  // the words after the courtesy title
  std::string full_name;  // fullest_name of it, as it stands in the text
  std::string value;      // full_name as a text value
};

// Where a person is named: at a courtesy title, or where the person's
// fullest name is written out.
struct Mention {
  size_t pos;
  size_t person;
};

// The people named after courtesy titles, and where each title names them.
struct CourtesyMentions {
  std::vector<Person> people;
  std::vector<Mention> by_title[std::size(kCourtesyTitles)];
};

CourtesyMentions courtesy_mentions(std::string_view text) {
  CourtesyMentions found;
  std::map<std::string, size_t, std::less<>> index;
  for (size_t t = 0; t < std::size(kCourtesyTitles); ++t) {
    std::string_view courtesy = kCourtesyTitles[t];
    for (size_t at = text.find(courtesy); at != std::string_view::npos;
         at = text.find(courtesy, at + courtesy.size())) {
      std::string name = person_name(text, at + courtesy.size());
      if (name.empty()) continue;
      auto [it, added] = index.emplace(name, found.people.size());
      if (added) found.people.push_back({std::move(name), {}, {}});
      found.by_title[t].push_back({at, it->second});
    }
  }
  return found;
}

// Gives each person its fullest name, and adds to each courtesy title's
// mentions the places where the people it names are written out in full.
void add_written_mentions(std::string_view text, bool html, CourtesyMentions& mentions) {
  std::set<std::string, std::less<>> surnames;
  for (const Person& person : mentions.people) {
    std::string_view name = person.read_name;
    surnames.emplace(name.substr(std::min(name.size(), name.rfind(' ') + 1)));
  }
  WrittenNames written = written_names(text, html, surnames);
  for (Person& person : mentions.people) {
    person.full_name = fullest_name(person.read_name, written);
    person.value = decode_text_value(person.full_name);
  }
  for (std::vector<Mention>& list : mentions.by_title) {
    std::set<size_t> people;
    for (const Mention& mention : list) people.insert(mention.person);
    for (size_t p : people) {
      const std::string& full = mentions.people[p].full_name;
      std::string_view surname = full;
      surname.remove_prefix(std::min(surname.size(), surname.rfind(' ') + 1));
      auto it = written.find(surname);
      if (it == written.end()) continue;
      for (const WrittenName& form : it->second) {
        if (form.words == full) list.push_back({form.begin, p});
      }
    }
    std::ranges::stable_sort(list, {}, &Mention::pos);
  }
}

// Whether `lower` (ASCII-lower-cased) mentions item 5.02: "item", a run of
// white space of any kind, written or referenced, and "5.02".
bool mentions_item_502(std::string_view lower) {
  constexpr std::string_view kItem = "item";
  for (size_t at = lower.find(kItem); at != std::string_view::npos;
       at = lower.find(kItem, at + 1)) {
    size_t code = skip_spacing(lower, at + kItem.size());
    if (code > at + kItem.size() && lower.substr(code).starts_with("5.02")) return true;
  }
  return false;
}

// The length of the run of ASCII digits at `pos` of `text`.
size_t digit_run(std::string_view text, size_t pos) {
  size_t end = pos;
  while (end < text.size() && text::is_ascii_digit(text[end])) ++end;
  return end - pos;
}

int number_at(std::string_view text, size_t pos, size_t digits) {
  int value = 0;
  for (char c : text.substr(pos, digits)) value = value * 10 + (c - '0');
  return value;
}

// Whether a year of four digits, from 1990 to 2099, stands at `pos`.
bool is_year_at(std::string_view text, size_t pos) {
  if (digit_run(text, pos) != 4) return false;
  int year = number_at(text, pos, 4);
  return year >= kFirstYear && year <= kLastYear;
}

// Whether a number of one or two digits from `low` to `high` stands at `pos`.
bool is_small_number_at(std::string_view text, size_t pos, int low, int high) {
  size_t digits = digit_run(text, pos);
  if (digits < 1 || digits > 2) return false;
  int value = number_at(text, pos, digits);
  return value >= low && value <= high;
}

// The end of the date "Month D, YYYY" or "Month YYYY" whose month name of
// `month_size` bytes starts at `at`; npos when none starts there.
size_t month_date_end(std::string_view text, size_t at, size_t month_size) {
  constexpr size_t kNone = std::string_view::npos;
  if (at > 0 && text::is_ascii_letter(text[at - 1])) return kNone;
  size_t pos = skip_spacing(text, at + month_size);
  if (pos == at + month_size) return kNone;
  if (is_year_at(text, pos)) return pos + 4;
  if (!is_small_number_at(text, pos, 1, 31)) return kNone;
  pos += digit_run(text, pos);
  if (pos == text.size() || text[pos] != ',') return kNone;
  pos = skip_spacing(text, pos + 1);
  return is_year_at(text, pos) ? pos + 4 : kNone;
}

// The end of the date "M/D/YYYY" that starts at `at`; npos when none does.
size_t numeric_date_end(std::string_view text, size_t at) {
  constexpr size_t kNone = std::string_view::npos;
  if (at > 0 && (text::is_ascii_digit(text[at - 1]) || text[at - 1] == '/')) return kNone;
  if (!is_small_number_at(text, at, 1, 12)) return kNone;
  size_t pos = at + digit_run(text, at);
  if (pos == text.size() || text[pos] != '/' || !is_small_number_at(text, pos + 1, 1, 31)) {
    return kNone;
  }
  pos += 1 + digit_run(text, pos + 1);
  if (pos == text.size() || text[pos] != '/' || !is_year_at(text, pos + 1)) return kNone;
  pos += 5;
  return pos < text.size() && text[pos] == '/' ? kNone : pos;
}

}  // namespace

std::optional<std::string> find_month_date(std::string_view text) {
  for (std::string_view month : kMonthNames) {
    for (size_t at = text.find(month); at != std::string_view::npos;
         at = text.find(month, at + 1)) {
      size_t end = month_date_end(text, at, month.size());
      if (end != std::string_view::npos) return text::make_valid_utf8(text.substr(at, end - at));
    }
  }
  for (size_t slash = text.find('/'); slash != std::string_view::npos;
       slash = text.find('/', slash + 1)) {
    size_t at = slash;
    while (at > 0 && slash - at < 2 && text::is_ascii_digit(text[at - 1])) --at;
    size_t end = numeric_date_end(text, at);
    if (end != std::string_view::npos) return std::string(text.substr(at, end - at));
  }
  return std::nullopt;
}

std::vector<OfficerChange> parse_officer_changes(std::string_view html) {
  std::vector<OfficerChange> changes;
  std::string text = html_to_text(html);
  std::string lower = text::ascii_lowercase(text);
  if (!mentions_item_502(lower)) return changes;

  bool html_document = is_html_document(html);
  CourtesyMentions mentions = courtesy_mentions(text);
  add_written_mentions(text, html_document, mentions);
  Sentences sentences(text, lower, html_document);
  std::set<std::pair<std::string_view, std::string_view>> seen;
  for (const std::vector<Mention>& list : mentions.by_title) {
    for (const Mention& mention : list) {
      std::string_view type = sentences.change_type_at(mention.pos);
      if (type.empty()) continue;
      const Person& person = mentions.people[mention.person];
      if (!seen.emplace(person.value, type).second) continue;
      const SentenceDetails& details = sentences.details_at(mention.pos);
      changes.push_back({person.value, std::string(type), details.position_title,
                         details.effective_date, details.summary});
      if (changes.size() == kMaxChanges) return changes;
    }
  }
  return changes;
}

}  // namespace sec::parsers
