/*
 * Finds where a label's dollar amount may be read in converted document text, and which "$"
 * amounts near it are not the stated figure. Table rows are found in the HTML by scanning its
 * tags. They are carried over to the converted text by matching counts of bytes that are no white
 * space, so the two texts need only agree outside white space. reach_in_rows and the row helpers
 * bound a reading to a label's row, or to the prose between rows. OtherAmounts tests a "$" for par
 * values, thresholds, range ends and market quotations, and AmountContext builds the rows, the
 * OtherAmounts and the change marks each on its first call and keeps them for later calls.
 */
#include "sec/parsers/label_amount.h"

#include <algorithm>
#include <iterator>

#include "sec/parsers/html_source.h"
#include "sec/parsers/html_text.h"
#include "text/char_class.h"
#include "text/find.h"
#include "text/utf8.h"
#include "text/white_space.h"

namespace sec::parsers {
namespace {

// after_par_value accepts the phrase only when it starts at most 29 bytes (9 plus 20) before the
// "$".
constexpr std::string_view kParValue = "par value";
constexpr size_t kParValueReachBytes = 20;

// Searched in the lowered text, so they are written in lower case.
constexpr std::string_view kQuotationPhrases[] = {
    "last reported sale price", "last reported sales price", "closing price",
    "closing sale price",       "closing sales price"};
// Each must end right before the "$", with only white space between them; word_ends_at requires
// that no letter stands before the first word.
constexpr std::string_view kThresholds[] = {"less than",    "more than", "up to",
                                            "in excess of", "exceeds",   "at least"};
// Tried in this order after a figure (figure_end) and before one (figure_start).
constexpr std::string_view kScaleWords[] = {"billion", "million"};
// A hyphen, an en dash or an em dash may join the two ends of a range.
constexpr std::string_view kDashes[] = {"-", "\u2013", "\u2014"};

// The bytes of the characters of `s` that are no white space. ASCII bytes
// are counted in a loop the compiler can vectorise; only the characters
// beyond ASCII are decoded.
size_t solid_bytes(std::string_view s) {
  size_t count = 0;
  // The OR of all bytes stays below 0x80 only when every byte is ASCII.
  unsigned char any = 0;
  for (char c : s) {
    auto byte = static_cast<unsigned char>(c);
    // Bytes of multi-byte characters are counted here too; the second loop takes such a character
    // back off when it decodes to white space.
    count += text::is_ascii_white_space(c) ? 0 : 1;
    any |= byte;
  }
  // With all bytes ASCII the first count is exact and nothing is decoded. For example, "a b\t"
  // counts 2.
  if (any < 0x80) return count;
  for (size_t pos = 0; pos < s.size();) {
    if (static_cast<unsigned char>(s[pos]) < 0x80) {
      ++pos;
      continue;
    }
    size_t length = 0;
    // The whole encoded length is subtracted, since the first loop counted each of its bytes.
    if (text::is_white_space(text::decode_utf8(s, pos, &length))) count -= length;
    pos += length;
  }
  return count;
}

// Moves `pos` over the characters of `s` until `solid` (the bytes of the
// characters that are no white space, passed so far) reaches `target`, or to
// the end of `s`.
void pass_solid_bytes(std::string_view s, size_t& pos, size_t& solid, size_t target) {
  // A chunk of at most `target - solid` bytes cannot pass the target.
  constexpr size_t kChunkBytes = 256;
  // A chunk of 256 bytes holds at most 256 solid bytes, so it is taken whole while 256 more cannot
  // pass `target`. Its end is floored to a character boundary so no character is split between
  // chunks.
  while (pos < s.size() && solid + kChunkBytes <= target) {
    size_t end = text::floor_char_boundary(s, pos + kChunkBytes);
    // When the floored end falls back on `pos` there is no progress, and the character loop below
    // takes over.
    if (end == pos) break;
    solid += solid_bytes(s.substr(pos, end - pos));
    pos = end;
  }
  // Stops right after the non-white-space character that brings `solid` to `target`: white space
  // before that character is passed, and white space after it is not.
  while (pos < s.size() && solid < target) {
    size_t length = 0;
    if (!text::is_white_space(text::decode_utf8(s, pos, &length))) solid += length;
    pos += length;
  }
}

// The position after the white space that ends `s` before byte `pos`.
size_t skip_white_space_back(std::string_view s, size_t pos) {
  while (pos > 0) {
    // Steps back over one whole character, because `pos - 1` may lie inside a multi-byte
    // character.
    size_t start = text::floor_char_boundary(s, pos - 1);
    size_t length = 0;
    if (!text::is_white_space(text::decode_utf8(s, start, &length))) break;
    pos = start;
  }
  return pos;
}

// Whether the word `word` ends at byte `end` of `lowered`, with no letter
// right before it.
bool word_ends_at(std::string_view lowered, size_t end, std::string_view word) {
  // Only the byte before the word is checked; callers place `end` right before white space or a
  // "$".
  if (end < word.size() || lowered.substr(end - word.size(), word.size()) != word) return false;
  size_t start = end - word.size();
  return start == 0 || !text::is_ascii_letter(lowered[start - 1]);
}

// The length of the word `word` when it starts at byte `pos` of `lowered`
// with no letter right after it, else 0.
size_t word_at(std::string_view lowered, size_t pos, std::string_view word) {
  if (!lowered.substr(pos).starts_with(word)) return 0;
  size_t end = pos + word.size();
  // A letter right after the word makes it a longer word, so "tomorrow" is no "to".
  return end == lowered.size() || !text::is_ascii_letter(lowered[end]) ? word.size() : 0;
}

bool is_figure_byte(char c) { return text::is_ascii_digit(c) || c == ',' || c == '.'; }

// The end of the figure after the "$" at `dollar` and of the scale word
// after it, or none when no digit follows the "$".
std::optional<size_t> figure_end(std::string_view text, std::string_view lowered, size_t dollar) {
  // White space may stand between "$" and the figure, as in "$ 3.10".
  size_t start = text::skip_white_space(text, dollar + 1);
  size_t pos = start;
  while (pos < text.size() && is_figure_byte(text[pos])) ++pos;
  // A run of only commas and periods, as in "$.", is no figure.
  if (!std::any_of(text.begin() + start, text.begin() + pos, text::is_ascii_digit)) {
    return std::nullopt;
  }
  size_t word = text::skip_white_space(text, pos);
  for (std::string_view scale : kScaleWords) {
    // A scale word after white space is part of the figure, so "$3.10 billion to" ends after
    // "billion".
    if (size_t length = word_at(lowered, word, scale)) return word + length;
  }
  return pos;
}

// The start of the "$" figure (and its scale word) that ends at `end`, or
// none when the text before `end` is no such figure.
std::optional<size_t> figure_start(std::string_view text, std::string_view lowered, size_t end) {
  for (std::string_view scale : kScaleWords) {
    // A trailing scale word, and the white space before it, are stepped over, so that the figure
    // itself ends at `end`.
    if (word_ends_at(lowered, end, scale)) {
      end = skip_white_space_back(text, end - scale.size());
      break;
    }
  }
  size_t pos = end;
  while (pos > 0 && is_figure_byte(text[pos - 1])) --pos;
  if (!std::any_of(text.begin() + pos, text.begin() + end, text::is_ascii_digit)) {
    return std::nullopt;
  }
  pos = skip_white_space_back(text, pos);
  // White space may lie between the "$" and the figure, as figure_end allows.
  if (pos == 0 || text[pos - 1] != '$') return std::nullopt;
  return pos - 1;
}

// Whether the word `word` stands right before the "$" at `dollar`, white
// space between them.
bool word_before(std::string_view text, std::string_view lowered, size_t dollar,
                 std::string_view word) {
  return word_ends_at(lowered, skip_white_space_back(text, dollar), word);
}

}  // namespace

std::vector<ByteRange> html_table_rows(std::string_view html) {
  constexpr size_t kNone = std::string_view::npos;
  std::vector<ByteRange> rows;
  size_t open = kNone;  // where the open row starts
  size_t pos = 0;
  while (pos < html.size()) {
    // Tags are read as html_to_text reads them, and an unclosed "<" ends the scan just as it ends
    // the conversion.
    size_t lt = html.find('<', pos);
    if (lt == std::string_view::npos) break;
    size_t gt = html.find('>', lt + 1);
    if (gt == std::string_view::npos) break;
    std::string_view inside = html.substr(lt + 1, gt - lt - 1);
    bool closing = inside.starts_with('/');
    if (closing) inside.remove_prefix(1);
    bool row = names_tag(inside, "tr");
    // Any tr or table tag, start or end, closes the open row at its "<", and only a tr start tag
    // opens a new row. So "<table><tr>a</tr></table>" gives one row, from the "<" of "<tr>" to the
    // "<" of "</tr>".
    if (row || names_tag(inside, "table")) {
      if (open != kNone) rows.push_back({open, lt});
      open = row && !closing ? lt : kNone;
    }
    pos = gt + 1;
  }
  // A row still open at the end of the document runs to its end.
  if (open != kNone) rows.push_back({open, html.size()});
  return rows;
}

std::vector<ByteRange> ranges_in_text(std::string_view html, std::span<const ByteRange> html_ranges,
                                      std::string_view text) {
  std::vector<ByteRange> ranges;
  ranges.reserve(html_ranges.size());
  size_t html_done = 0;
  size_t solid = 0;  // of the conversion of html up to html_done
  size_t text_pos = 0;
  size_t text_solid = 0;  // of text up to text_pos
  // Converts only the html between `html_done` and `to`, so each piece is converted once over all
  // the ranges. The clamp keeps the pieces in order and inside `html`, even for a range that
  // begins before the last one ended.
  auto advance = [&](size_t to) {
    to = std::clamp(to, html_done, html.size());
    if (to > html_done) {
      // The pieces are converted without the document's SourceSpace, so their white space may read
      // differently; only bytes that are no white space are counted, and these match the
      // document's conversion when the cuts lie on tag starts.
      solid += solid_bytes(html_to_text(html.substr(html_done, to - html_done)));
    }
    html_done = to;
    // Example: html "ab <tr>cd", text "ab cd", a range beginning at 3. The piece "ab " holds 2
    // solid bytes, so the text range begins at 2, before the space.
    pass_solid_bytes(text, text_pos, text_solid, solid);
    return text_pos;
  };
  for (const ByteRange& range : html_ranges) {
    size_t begin = advance(range.begin);
    ranges.push_back({begin, advance(range.end)});
  }
  return ranges;
}

std::vector<ByteRange> table_rows_in_text(std::string_view html, std::string_view text) {
  return ranges_in_text(html, html_table_rows(html), text);
}

RowReach reach_in_rows(std::span<const ByteRange> rows, size_t pos, size_t size) {
  // The first row that starts after `pos`; only the row before it can hold `pos`.
  auto after = std::ranges::upper_bound(rows, pos, {}, &ByteRange::begin);
  // When no row comes after `pos`, the prose runs to the end of the text; when none comes before,
  // it runs from the start.
  RowReach reach{{0, after == rows.end() ? size : after->begin}, false};
  if (after != rows.begin()) {
    const ByteRange& row = *std::prev(after);
    // With rows {10,20} and {30,40}: pos 15 gives {10,20} in a row, pos 25 gives {20,30}, and pos
    // 5 gives {0,10}.
    if (pos < row.end) return {{row.begin, std::min(row.end, size)}, true};
    reach.span.begin = row.end;
  }
  return reach;
}

std::optional<ByteRange> row_holding(std::span<const ByteRange> rows, size_t pos) {
  // npos as the size leaves the row's end uncut; any ascending, disjoint ranges serve as rows
  // here, as in_quotation uses them.
  RowReach reach = reach_in_rows(rows, pos, std::string_view::npos);
  if (!reach.in_row) return std::nullopt;
  return reach.span;
}

ByteRange within_row_of(std::span<const ByteRange> rows, size_t at, ByteRange window) {
  std::optional<ByteRange> row = row_holding(rows, at);
  if (!row) return window;
  // Both ends are clamped into the row, with the end kept at or after the begin, so the result
  // never reaches past the row and is empty when the window lies wholly outside it.
  window.begin = std::clamp(window.begin, row->begin, row->end);
  window.end = std::clamp(window.end, window.begin, row->end);
  return window;
}

bool ends_sentence(std::string_view text, size_t pos) {
  if (pos >= text.size() || text[pos] != '.') return false;
  size_t length = 0;
  // The character after the period is decoded, so a white-space character beyond ASCII also ends a
  // sentence.
  return pos + 1 == text.size() || text::is_white_space(text::decode_utf8(text, pos + 1, &length));
}

ByteRange sentence_at(std::string_view text, size_t at, ByteRange bounds) {
  size_t begin = at;
  while (begin > bounds.begin && !ends_sentence(text, begin - 1)) --begin;
  size_t end = at;
  while (end < bounds.end && !ends_sentence(text, end)) ++end;
  return {begin, end};
}

bool OtherAmounts::is_other_amount(size_t dollar) {
  // The const tests run first; in_quotation, which finds all quotation sentences on its first
  // call, runs only when all of them fail.
  return after_par_value(dollar) || after_threshold(dollar) || opens_range(dollar) ||
         closes_range(dollar) || in_quotation(dollar);
}

bool OtherAmounts::after_par_value(size_t dollar) const {
  size_t reach = kParValue.size() + kParValueReachBytes;
  // Example: in "par value $0.001" the "$" is at 10, so `from` is 0 and the phrase found before
  // byte 10 marks the amount.
  size_t from = dollar > reach ? dollar - reach : 0;
  // Only the text before the "$" is searched, so a "par value" after the amount does not count.
  return lowered_.substr(0, dollar).find(kParValue, from) != std::string_view::npos;
}

bool OtherAmounts::after_threshold(size_t dollar) const {
  // "up to $5" is a threshold; in "up to 5% or $5" the word before the "$" is "or", so it is not.
  size_t end = skip_white_space_back(text_, dollar);
  return std::ranges::any_of(kThresholds, [&](std::string_view threshold) {
    return word_ends_at(lowered_, end, threshold);
  });
}

bool OtherAmounts::opens_range(size_t dollar) const {
  std::optional<size_t> end = figure_end(text_, lowered_, dollar);
  if (!end) return false;
  size_t pos = text::skip_white_space(text_, *end);
  // "to" is tried first, then each dash; "and" counts only when "between" stands right before this
  // "$".
  size_t length = word_at(lowered_, pos, "to");
  for (std::string_view dash : kDashes) {
    if (length == 0 && text_.substr(pos).starts_with(dash)) length = dash.size();
  }
  if (length == 0 && word_before(text_, lowered_, dollar, "between")) {
    length = word_at(lowered_, pos, "and");
  }
  if (length == 0) return false;
  pos = text::skip_white_space(text_, pos + length);
  // The second end must open with "$" too, so "$3.10 to 3.15" is no range. In "between $3.10 and
  // $3.15", from the first "$", the figure ends after "3.10", then "and" follows, then the "$".
  return pos < text_.size() && text_[pos] == '$';
}

bool OtherAmounts::closes_range(size_t dollar) const {
  size_t end = skip_white_space_back(text_, dollar);
  // Mirrors opens_range from the later "$". Example: in "$3.10 to $3.15", from the "$" at 9, "to"
  // ends at 8, and figure_start from 5 finds the "$" at 0.
  size_t length = word_ends_at(lowered_, end, "to") ? 2 : 0;
  for (std::string_view dash : kDashes) {
    if (length == 0 && text_.substr(0, end).ends_with(dash)) length = dash.size();
  }
  bool and_word = length == 0 && word_ends_at(lowered_, end, "and");
  if (and_word) length = 3;
  if (length == 0) return false;
  std::optional<size_t> first =
      figure_start(text_, lowered_, skip_white_space_back(text_, end - length));
  // With "and", the first figure must follow "between", so "$5 and $6" in a list is no range.
  return first && (!and_word || word_before(text_, lowered_, *first, "between"));
}

bool OtherAmounts::in_quotation(size_t dollar) {
  if (!quotations_) {
    std::vector<size_t> found;
    for (std::string_view phrase : kQuotationPhrases) {
      // The hits of all phrases are gathered, then sorted so that the sentences are built in text
      // order.
      for (size_t at = text::find_text(lowered_, phrase); at != std::string_view::npos;
           at = text::find_text(lowered_, phrase, at + 1)) {
        found.push_back(at);
      }
    }
    std::ranges::sort(found);
    quotations_.emplace();
    for (size_t at : found) {
      // A hit inside the sentence just kept would give that sentence again, so it is skipped.
      if (!quotations_->empty() && at < quotations_->back().end) continue;
      // A sentence ends at the edges of a table row.
      ByteRange bounds = reach_in_rows(rows_, at, text_.size()).span;
      quotations_->push_back(sentence_at(text_, at, bounds));
    }
  }
  // row_holding here looks up, among the ascending sentences, the one that holds the "$".
  std::optional<ByteRange> sentence = row_holding(*quotations_, dollar);
  return sentence.has_value();
}

std::span<const ByteRange> AmountContext::rows() {
  if (!rows_known_) {
    // found_rows_ owns the found rows and rows_ views them; when rows are given to the
    // constructor, rows_known_ is already set and nothing is found.
    found_rows_ = table_rows_in_text(html_, text_);
    rows_ = found_rows_;
    rows_known_ = true;
  }
  return rows_;
}

bool AmountContext::is_other_amount(size_t dollar) {
  // Building the OtherAmounts calls rows() first, finding the rows if needed; it keeps a view of
  // them.
  if (!others_) others_.emplace(text_, lowered_, rows());
  return others_->is_other_amount(dollar);
}

std::optional<ByteRange> AmountContext::changed_to(size_t dollar) {
  // Checked before the marks are built, so a text with no "from" before its "$" amounts never
  // builds them.
  if (!word_before(text_, lowered_, dollar, "from")) return std::nullopt;
  if (!change_marks_) {
    ChangeMarks& marks = change_marks_.emplace();
    // One pass each finds every "$" after "to" and every sentence end, in ascending order, and the
    // results serve every later call.
    for (size_t at = text_.find('$'); at != std::string_view::npos; at = text_.find('$', at + 1)) {
      if (word_before(text_, lowered_, at, "to")) marks.dollars_after_to.push_back(at);
    }
    for (size_t at = text_.find('.'); at != std::string_view::npos; at = text_.find('.', at + 1)) {
      if (ends_sentence(text_, at)) marks.sentence_ends.push_back(at);
    }
  }
  // The change may run to the end of the "$"'s row or, in prose, to the start of the next row, and
  // no further than its sentence end.
  size_t end = reach_in_rows(rows(), dollar, text_.size()).span.end;
  const ChangeMarks& marks = *change_marks_;
  auto sentence_end = std::ranges::lower_bound(marks.sentence_ends, dollar);
  if (sentence_end != marks.sentence_ends.end()) end = std::min(end, *sentence_end);
  auto later = std::ranges::upper_bound(marks.dollars_after_to, dollar);
  // Example: in "from $5 to $7. Next", for the "$" at 5, the sentence end is at 13 and the "to $"
  // is at 11, giving {11,13}, the bytes of "$7".
  if (later == marks.dollars_after_to.end() || *later >= end) return std::nullopt;
  return ByteRange{*later, end};
}

}  // namespace sec::parsers
