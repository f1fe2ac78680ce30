#include "sec/parsers/eightk.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <tuple>

#include "sec/parsers/html_source.h"
#include "sec/parsers/text_value.h"
#include "text/char_class.h"
#include "text/find.h"
#include "text/utf8.h"
#include "text/white_space.h"

namespace sec::parsers {
namespace {

// Bytes at which the copying loop of strip_tags must stop and look: the
// angle brackets, every byte of a character beyond ASCII, and, where white
// space is folded, the white space.
constexpr ByteTable kSpecialBytes = [] {
  ByteTable table{};
  table['<'] = table['>'] = true;
  for (size_t b = 0x80; b < 256; ++b) table[b] = true;
  return table;
}();
constexpr ByteTable kFoldingSpecialBytes = with_source_space(kSpecialBytes);

// `html` with its tags removed: a tag that opens or closes a block leaves a
// line feed, any other tag nothing. In an HTML document a run of source white
// space outside pre elements is one space. A tag left open runs to the end of
// the text. Bytes that do not begin a well-formed UTF-8 sequence become
// U+FFFD.
std::string strip_tags(std::string_view html) {
  std::string out;
  out.reserve(html.size());
  SourceSpace space = SourceSpace::of(html);
  size_t pos = 0;
  while (pos < html.size()) {
    size_t run_end = space.folds() ? text_run_end<true>(html, pos, kFoldingSpecialBytes)
                                   : text_run_end<false>(html, pos, kSpecialBytes);
    out.append(html.substr(pos, run_end - pos));
    pos = run_end;
    if (pos == html.size()) break;
    if (html[pos] == '>') {
      ++pos;
    } else if (html[pos] == '<') {
      size_t close = html.find('>', pos + 1);
      if (close == std::string_view::npos) break;
      std::string_view inside = html.substr(pos + 1, close - pos - 1);
      space.see_tag(inside);
      if (is_line_end_tag(inside)) out.push_back('\n');
      pos = close + 1;
    } else if (is_source_space(html[pos])) {  // only where white space folds
      if (needs_folded_space(html, pos)) out.push_back(' ');
      pos = skip_source_space(html, pos);
    } else {
      pos = text::copy_char(html, pos, out);
    }
  }
  return out;
}

// Turns every character reference to a white-space character in `text` (the
// non-breaking spaces among them) into one space, in place. A space never
// starts or completes a reference, so one pass gives what replacing each in
// turn would.
void replace_space_references(std::string& text) {
  size_t read = text.find('&');
  size_t write = read;
  while (read < text.size()) {
    size_t length = 0;
    std::optional<char32_t> c = char_reference_at(text, read, &length);
    if (c && text::is_white_space(*c)) {
      text[write++] = ' ';
      read += length;
    } else {
      text[write++] = '&';
      ++read;
    }
    size_t next = std::min(text.find('&', read), text.size());
    if (write != read) std::memmove(text.data() + write, text.data() + read, next - read);
    write += next - read;
    read = next;
  }
  if (write < text.size()) text.resize(write);
}

// Finds the item boundaries of a text from left to right: "Item" or "ITEM"
// followed by a run of white space. Each spelling's next occurrence is kept,
// so the text is searched once for each.
class ItemMarkers {
 public:
  explicit ItemMarkers(std::string_view text) : text_(text) {
    for (Spelling& s : spellings_) s.at = text::find_text(text_, s.word);
  }

  // The first boundary at or after `from`; sets *after to the end of its
  // white space. npos when there is none.
  size_t next(size_t from, size_t* after) {
    for (;;) {
      size_t at = std::string_view::npos;
      for (Spelling& s : spellings_) {
        if (s.at < from) s.at = text::find_text(text_, s.word, from);
        at = std::min(at, s.at);
      }
      if (at == std::string_view::npos) return at;
      size_t end = skip_spacing(text_, at + kWordBytes);
      if (end > at + kWordBytes) {
        *after = end;
        return at;
      }
      from = at + 1;
    }
  }

 private:
  static constexpr size_t kWordBytes = 4;

  struct Spelling {
    std::string_view word;
    size_t at = 0;
  };

  std::string_view text_;
  Spelling spellings_[2] = {{"Item"}, {"ITEM"}};
};

bool is_space_or_period(char32_t c) { return c == '.' || text::is_white_space(c); }

// The position of the first character at or after `pos` that is neither
// white space nor a period.
size_t skip_spaces_and_periods(std::string_view s, size_t pos) {
  size_t length = 0;
  while (pos < s.size() && is_space_or_period(text::decode_utf8(s, pos, &length))) pos += length;
  return pos;
}

// The item code that opens `piece`: the text before its first white space
// or ".", then ".", then the ASCII digits right after that character. Empty
// unless it reads one digit, ".", two digits.
std::string item_code(std::string_view piece) {
  size_t pos = 0;
  size_t length = 0;
  while (pos < piece.size() && !is_space_or_period(text::decode_utf8(piece, pos, &length)))
    pos += length;
  std::string code(piece.substr(0, pos));
  code.push_back('.');
  if (pos < piece.size()) {
    pos += length;
    while (pos < piece.size() && text::is_ascii_digit(piece[pos])) code.push_back(piece[pos++]);
  }
  bool valid = code.size() == 4 && text::is_ascii_digit(code[0]) && text::is_ascii_digit(code[2]) &&
               text::is_ascii_digit(code[3]);
  return valid ? code : std::string();
}

// The title that follows the four-byte code of `piece` (and a sub-item
// letter such as the "(d)" of "9.01(d)"), up to its first "." or line end;
// empty when it does not start with an ASCII capital letter.
std::string_view item_title(std::string_view piece) {
  size_t pos = skip_spaces_and_periods(piece, text::ceil_char_boundary(piece, 4));
  std::string_view rest = piece.substr(pos);
  if (rest.size() >= 3 && rest[0] == '(' && text::is_ascii_alnum(rest[1]) && rest[2] == ')') {
    pos = skip_spaces_and_periods(piece, pos + 3);
  }
  if (pos == piece.size() || piece[pos] < 'A' || piece[pos] > 'Z') return {};
  std::string_view title = piece.substr(pos);
  return text::trim(title.substr(0, title.find_first_of(".\n")));
}

}  // namespace

std::vector<EightKItem> parse_items(std::string_view html) {
  // References are replaced once the tags are gone, so that a tag inside a
  // reference's spelling does not hide it.
  std::string text = strip_tags(html);
  replace_space_references(text);
  ItemMarkers markers(text);
  std::set<std::string, std::less<>> taken;
  std::vector<EightKItem> items;
  size_t piece_start = 0;
  while (piece_start <= text.size()) {
    size_t next_start = 0;
    size_t marker = markers.next(piece_start, &next_start);
    std::string_view piece = std::string_view(text).substr(
        piece_start, marker == std::string_view::npos ? marker : marker - piece_start);
    std::string code = piece.empty() ? std::string() : item_code(piece);
    std::string_view title = code.empty() ? std::string_view() : item_title(piece);
    if (!title.empty() && taken.insert(code).second) {
      items.push_back({std::move(code), decode_text_value(title)});
    }
    if (marker == std::string_view::npos) break;
    piece_start = next_start;
  }
  std::ranges::sort(items, [](const EightKItem& a, const EightKItem& b) {
    return std::tie(a.item_code, a.description) < std::tie(b.item_code, b.description);
  });
  return items;
}

}  // namespace sec::parsers
