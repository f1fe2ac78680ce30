#include "sec/parsers/related_party.h"

#include <cmath>
#include <utility>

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

constexpr size_t kHeadingWindowBytes = 4000;
constexpr size_t kScaleLookAheadChars = 14;
constexpr double kLeastAmount = 1000;
constexpr size_t kDescriptionChars = 240;
constexpr size_t kMaxTransactions = 30;

constexpr std::string_view kHeadings[] = {
    "transactions with related persons", "related person transactions",
    "related party transactions", "certain relationships and related"};

constexpr std::string_view kIncorporationPhrases[] = {"incorporated by reference",
                                                      "incorporated herein by reference"};

constexpr std::pair<std::string_view, double> kScales[] = {
    {"billion", 1e9}, {"million", 1e6}, {"thousand", 1e3}};

constexpr std::pair<std::string_view, std::string_view> kRelationships[] = {
    {"immediate family", "family member"},
    {"family member", "family member"},
    {"executive officer", "officer"},
    {"director", "director"},
    {"officer", "officer"},
    {"5% stockholder", "5% holder"},
    {"beneficial owner", "beneficial owner"},
    {"affiliate", "affiliate"},
    {"greater than 5%", "5% holder"},
};

// Item 13 of the document (not its contents entry), else the window after
// the first heading of the heading list that its text contains; absent when
// neither exists.
std::optional<std::string> disclosure(HtmlText& document) {
  if (auto section = item_section(document, "13")) return section;
  std::string_view text = document.text();
  std::string lower = text::ascii_lowercase(text);
  for (std::string_view heading : kHeadings) {
    size_t at = lower.find(heading);
    if (at == std::string::npos) continue;
    size_t begin = at + heading.size();
    size_t end = text::floor_char_boundary(text, begin + kHeadingWindowBytes);
    return std::string(text.substr(begin, end - begin));
  }
  return std::nullopt;
}

// The scaled amount after the first "$" of `sentence`, or absent.
std::optional<double> sentence_amount(std::string_view sentence) {
  size_t dollar = sentence.find('$');
  if (dollar == std::string_view::npos) return std::nullopt;
  std::string_view rest = text::trim(sentence.substr(dollar + 1));
  std::string number;
  size_t length = 0;
  for (; length < rest.size(); ++length) {
    char c = rest[length];
    if (text::is_ascii_digit(c) || c == '.') {
      number.push_back(c);
    } else if (c != ',') {
      break;
    }
  }
  std::optional<double> amount = util::parse_decimal(number);
  if (!amount) return std::nullopt;
  std::string after =
      text::ascii_lowercase(text::first_chars(rest.substr(length), kScaleLookAheadChars));
  for (const auto& [word, factor] : kScales) {
    if (!after.contains(word)) continue;
    // A digit run too long for any real figure overflows once scaled: no amount.
    if (!std::isfinite(*amount * factor)) return std::nullopt;
    return *amount * factor;
  }
  return amount;
}

std::string_view relationship(std::string_view lower_sentence) {
  for (const auto& [needle, category] : kRelationships) {
    if (lower_sentence.contains(needle)) return category;
  }
  return {};
}

// The first run of exactly four ASCII digits from 1990 to 2099, or empty.
std::string_view first_year(std::string_view sentence) {
  size_t pos = 0;
  while (pos < sentence.size()) {
    size_t start = pos;
    while (pos < sentence.size() && text::is_ascii_digit(sentence[pos])) ++pos;
    if (pos - start == 4) {
      std::string_view run = sentence.substr(start, 4);
      if (run >= "1990" && run <= "2099") return run;
    }
    if (pos == start) ++pos;
  }
  return {};
}

// The position of the first sentence end of `text`: ". ", or in a text from
// HTML also a period that ends a block (a line feed, which only block tags
// leave there). npos when there is none.
size_t sentence_end(std::string_view text, bool html) {
  for (size_t at = text.find('.'); at != std::string_view::npos; at = text.find('.', at + 1)) {
    if (at + 1 < text.size() && (text[at + 1] == ' ' || (html && text[at + 1] == '\n'))) {
      return at;
    }
  }
  return std::string_view::npos;
}

}  // namespace

std::vector<RelatedPartyTxn> parse_related_party(std::string_view html) {
  std::vector<RelatedPartyTxn> transactions;
  HtmlText document(html);
  std::optional<std::string> section = disclosure(document);
  if (!section) return transactions;
  std::string lower = text::ascii_lowercase(*section);
  for (std::string_view phrase : kIncorporationPhrases) {
    if (lower.contains(phrase)) return transactions;
  }

  bool html_document = is_html_document(html);
  std::string_view rest = *section;
  while (true) {
    size_t cut = sentence_end(rest, html_document);
    std::string_view sentence = rest.substr(0, cut);
    if (std::optional<double> amount = sentence_amount(sentence);
        amount && *amount >= kLeastAmount) {
      transactions.push_back(
          {"", std::string(relationship(text::ascii_lowercase(sentence))),
           std::string(first_year(sentence)), amount,
           text::truncate_chars(decode_text_value(sentence), kDescriptionChars)});
      if (transactions.size() == kMaxTransactions) break;
    }
    if (cut == std::string_view::npos) break;
    rest.remove_prefix(cut + 2);
  }
  return transactions;
}

}  // namespace sec::parsers
