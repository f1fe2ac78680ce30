#include "sec/parsers/eightk.h"

#include <algorithm>
#include <set>
#include <tuple>

#include "sec/parsers/text_value.h"
#include "text/char_class.h"
#include "text/utf8.h"
#include "text/white_space.h"

namespace sec::parsers {
namespace {

// Tags that end a block of text, and with it an item's title.
constexpr std::string_view kBlockTags[] = {"p",  "div", "br", "tr", "td", "li",
                                           "h1", "h2",  "h3", "h4", "h5", "h6"};
constexpr size_t kLongestBlockTag = 3;

bool is_ascii_alnum(char c) { return text::is_ascii_letter(c) || text::is_ascii_digit(c); }

// Whether the tag written `inside` its angle brackets opens or closes a block.
bool is_block_tag(std::string_view inside) {
  if (inside.starts_with('/')) inside.remove_prefix(1);
  size_t length = 0;
  while (length < inside.size() && is_ascii_alnum(inside[length])) ++length;
  if (length == 0 || length > kLongestBlockTag) return false;
  char name[kLongestBlockTag];
  for (size_t i = 0; i < length; ++i) {
    name[i] = text::is_ascii_letter(inside[i]) ? static_cast<char>(inside[i] | 0x20) : inside[i];
  }
  std::string_view lowered(name, length);
  return std::ranges::find(kBlockTags, lowered) != std::end(kBlockTags);
}

// Appends `run` to `out`, each byte that does not begin a well-formed UTF-8
// sequence as U+FFFD.
void append_repaired(std::string_view run, std::string& out) {
  if (text::is_valid_utf8(run)) {
    out.append(run);
    return;
  }
  for (size_t pos = 0; pos < run.size();) pos = text::copy_char(run, pos, out);
}

// `html` with its tags removed: a tag that opens or closes a block leaves a
// line feed, any other tag nothing. A tag left open runs to the end of the
// text.
std::string strip_tags(std::string_view html) {
  std::string out;
  out.reserve(html.size());
  size_t pos = 0;
  while (pos < html.size()) {
    size_t open = html.find_first_of("<>", pos);
    append_repaired(html.substr(pos, open == std::string_view::npos ? open : open - pos), out);
    if (open == std::string_view::npos) break;
    if (html[open] == '>') {
      pos = open + 1;
      continue;
    }
    size_t close = html.find('>', open + 1);
    if (close == std::string_view::npos) break;
    if (is_block_tag(html.substr(open + 1, close - open - 1))) out.push_back('\n');
    pos = close + 1;
  }
  return out;
}

// `text` with every character reference to a white-space character (the
// non-breaking spaces among them) turned into one space. A space never starts
// or completes a reference, so one pass gives what replacing each in turn
// would.
std::string replace_space_references(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  size_t pos = 0;
  while (pos < text.size()) {
    size_t amp = text.find('&', pos);
    out.append(text.substr(pos, amp == std::string_view::npos ? amp : amp - pos));
    if (amp == std::string_view::npos) break;
    size_t length = 0;
    std::optional<char32_t> c = char_reference_at(text, amp, &length);
    if (c && text::is_white_space(*c)) {
      out.push_back(' ');
      pos = amp + length;
    } else {
      out.push_back('&');
      pos = amp + 1;
    }
  }
  return out;
}

// The next item boundary at or after `from`: "Item" or "ITEM" followed by a
// run of white space. Returns its position and sets *after to the end of the
// white space; npos when there is none.
size_t next_item_marker(std::string_view text, size_t from, size_t* after) {
  for (size_t at = text.find('I', from); at != std::string_view::npos;
       at = text.find('I', at + 1)) {
    std::string_view rest = text.substr(at);
    if (!rest.starts_with("Item") && !rest.starts_with("ITEM")) continue;
    size_t end = skip_spacing(text, at + 4);
    if (end == at + 4) continue;
    *after = end;
    return at;
  }
  return std::string_view::npos;
}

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
  if (rest.size() >= 3 && rest[0] == '(' && is_ascii_alnum(rest[1]) && rest[2] == ')') {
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
  std::string text = replace_space_references(strip_tags(html));
  std::set<std::string, std::less<>> taken;
  std::vector<EightKItem> items;
  size_t piece_start = 0;
  while (piece_start <= text.size()) {
    size_t next_start = 0;
    size_t marker = next_item_marker(text, piece_start, &next_start);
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
