#include "sec/parsers/contents_entry.h"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>

#include "sec/parsers/html_source.h"
#include "sec/parsers/text_value.h"
#include "text/char_class.h"
#include "text/find.h"
#include "text/utf8.h"
#include "text/white_space.h"

namespace sec::parsers {
namespace {

constexpr size_t kLineReachBytes = 80;
constexpr size_t kMaxPagePrefix = 3;
constexpr size_t kMaxPageDigits = 3;

bool is_ascii(std::string_view s) {
  return std::ranges::all_of(s, [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// What may stand between a contents entry and its page number: white space,
// leader dots and dashes.
bool is_leader(char32_t c) {
  return text::is_white_space(c) || is_zero_width(c) || c == '.' || c == 0x2026 || c == 0xB7 ||
         c == '-' || (c >= 0x2010 && c <= 0x2015) || c == 0x2212;
}

// The end of the word of letters, digits and hyphens that starts at `pos`,
// without the hyphens it ends in.
size_t word_end(std::string_view text, size_t pos) {
  size_t end = pos;
  while (end < text.size() && (text::is_ascii_alnum(text[end]) || text[end] == '-')) ++end;
  while (text[end - 1] == '-') --end;
  return end;
}

// What a table's rows have shown so far: how many hold text, how many end in
// a page reference, and whether those pages ever go back (amounts do, pages
// of a table of contents do not).
class OpenTable {
 public:
  explicit OpenTable(size_t begin) : begin_(begin) {}

  size_t begin() const { return begin_; }

  // A run of text between two tags.
  void read_text(std::string_view run) {
    while (!run.empty() && text::is_ascii_white_space(run.front())) run.remove_prefix(1);
    while (!run.empty() && text::is_ascii_white_space(run.back())) run.remove_suffix(1);
    if (run.empty()) return;
    std::string decoded;
    if (run.find('&') != std::string_view::npos || !is_ascii(run)) {
      decoded = decode_text_value(run);
      if (decoded.empty()) return;
      run = decoded;
    }
    dollar_before_ = last_text_ == "$";
    // No page reference is longer, nor is any cut of a longer text one.
    last_text_.assign(run.substr(0, kLongestPage + 1));
    row_has_text_ = true;
  }

  void end_row() {
    if (row_has_text_) {
      ++rows_with_text_;
      // A figure in the column after a "$" is an amount.
      if (!dollar_before_ && is_page_reference(last_text_)) {
        ++rows_ending_in_page_;
        note_page(last_text_);
      }
    }
    row_has_text_ = dollar_before_ = false;
    last_text_.clear();
  }

  bool is_contents() {
    end_row();
    return !pages_go_back_ && rows_ending_in_page_ >= 2 &&
           2 * rows_ending_in_page_ > rows_with_text_;
  }

 private:
  static constexpr size_t kLongestPage = kMaxPagePrefix + 1 + kMaxPageDigits;

  // Pages count up within each prefix ("S-1", "S-26"; "1", "40").
  void note_page(std::string_view page) {
    size_t hyphen = page.find('-');
    std::string prefix;
    if (hyphen != std::string_view::npos) {
      for (char c : page.substr(0, hyphen)) prefix.push_back(static_cast<char>(c | 0x20));
      page.remove_prefix(hyphen + 1);
    }
    int number = 0;
    for (char c : page) number = number * 10 + (c - '0');
    for (auto& [seen_prefix, last] : last_pages_) {
      if (seen_prefix != prefix) continue;
      pages_go_back_ = pages_go_back_ || number < last;
      last = number;
      return;
    }
    last_pages_.emplace_back(std::move(prefix), number);
  }

  size_t begin_;
  size_t rows_with_text_ = 0;
  size_t rows_ending_in_page_ = 0;
  bool row_has_text_ = false;
  bool dollar_before_ = false;  // the row's text before its last was "$"
  std::string last_text_;       // the row's last text, cut after the longest page
  std::vector<std::pair<std::string, int>> last_pages_;  // per prefix
  bool pages_go_back_ = false;
};

// The tags that tell tables and their rows apart; every other tag is none.
enum class TableTag { None, TableStart, TableEnd, Row };

// The table tag that `inside` (what stands between "<" and ">") opens or
// closes; a row's start and end tags alike end the row before.
TableTag read_table_tag(std::string_view inside) {
  bool closing = inside.starts_with('/');
  if (closing) inside.remove_prefix(1);
  if (names_tag(inside, "tr")) return TableTag::Row;
  if (names_tag(inside, "table")) return closing ? TableTag::TableEnd : TableTag::TableStart;
  return TableTag::None;
}

// Records a finished contents table, replacing the inner ones it holds.
void add_contents_table(ByteRange range, std::vector<ByteRange>& found) {
  while (!found.empty() && found.back().begin >= range.begin) found.pop_back();
  found.push_back(range);
}

}  // namespace

bool is_page_reference(std::string_view token) {
  size_t hyphen = token.find('-');
  if (hyphen != std::string_view::npos) {
    std::string_view prefix = token.substr(0, hyphen);
    if (prefix.empty() || prefix.size() > kMaxPagePrefix ||
        !std::ranges::all_of(prefix, text::is_ascii_letter)) {
      return false;
    }
    token.remove_prefix(hyphen + 1);
  }
  return !token.empty() && token.size() <= kMaxPageDigits && token.front() != '0' &&
         std::ranges::all_of(token, text::is_ascii_digit);
}

bool is_contents_line(std::string_view text, size_t end) {
  if (end > text.size()) return false;
  // A word that starts within reach is read whole.
  size_t limit = std::min(text.size(), end + kLineReachBytes);
  limit = std::min(limit, text.substr(0, limit).find('\n', end));
  bool page = false;
  size_t pos = end;
  while (pos < limit) {
    if (text::is_ascii_alnum(text[pos])) {
      size_t stop = word_end(text, pos);
      if (page || !is_page_reference(text.substr(pos, stop - pos))) return false;
      page = true;
      pos = stop;
      continue;
    }
    size_t length = 0;
    std::optional<char32_t> c = text[pos] == '&' ? char_reference_at(text, pos, &length)
                                                 : text::decode_utf8(text, pos, &length);
    if (!c || !is_leader(*c)) return false;
    pos += length;
  }
  return page;
}

bool ends_as_contents_line(std::string_view text, size_t begin, size_t end) {
  end = std::min(end, text.size());
  size_t last_letter = end;
  while (last_letter > begin && !text::is_ascii_letter(text[last_letter - 1])) --last_letter;
  return last_letter > begin && is_contents_line(text.substr(0, end), last_letter);
}

std::vector<ByteRange> contents_tables(std::string_view html) {
  std::vector<ByteRange> found;
  std::vector<OpenTable> open;
  size_t pos = 0;
  while (pos < html.size()) {
    size_t lt = html.find('<', pos);
    if (!open.empty()) open.back().read_text(html.substr(pos, lt - pos));
    if (lt == std::string_view::npos) break;
    size_t gt = html.find('>', lt + 1);
    if (gt == std::string_view::npos) break;
    TableTag tag = read_table_tag(html.substr(lt + 1, gt - lt - 1));
    if (tag == TableTag::TableStart) {
      open.emplace_back(lt);
    } else if (tag == TableTag::TableEnd && !open.empty()) {
      if (open.back().is_contents()) add_contents_table({open.back().begin(), gt + 1}, found);
      open.pop_back();
    } else if (tag == TableTag::Row && !open.empty()) {
      open.back().end_row();
    }
    pos = gt + 1;
  }
  while (!open.empty()) {
    if (open.back().is_contents()) add_contents_table({open.back().begin(), html.size()}, found);
    open.pop_back();
  }
  return found;
}

std::vector<ByteRange> converted_ranges(
    std::string_view html, std::span<const ByteRange> html_ranges,
    const std::function<size_t(std::string_view)>& converted_size) {
  std::vector<ByteRange> ranges;
  ranges.reserve(html_ranges.size());
  size_t html_done = 0;
  size_t text_done = 0;
  auto advance = [&](size_t to) {
    to = std::clamp(to, html_done, html.size());
    text_done += converted_size(html.substr(html_done, to - html_done));
    html_done = to;
    return text_done;
  };
  for (const ByteRange& range : html_ranges) {
    size_t begin = advance(range.begin);
    ranges.push_back({begin, advance(range.end)});
  }
  return ranges;
}

size_t find_outside_contents(std::string_view text, std::string_view phrase, size_t from,
                             std::span<const ByteRange> contents) {
  size_t next_range = 0;
  size_t at = text::find_text(text, phrase, from);
  while (at != std::string_view::npos) {
    while (next_range < contents.size() && contents[next_range].end <= at) ++next_range;
    if (next_range < contents.size() && contents[next_range].begin <= at) {
      at = text::find_text(text, phrase, contents[next_range].end);
      continue;
    }
    if (!is_contents_line(text, at + phrase.size())) return at;
    at = text::find_text(text, phrase, at + 1);
  }
  return std::string_view::npos;
}

}  // namespace sec::parsers
