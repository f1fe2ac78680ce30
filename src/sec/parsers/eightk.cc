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

constexpr std::string_view kItemMarker = "Item ";

// Non-breaking-space spellings that this family reads as one space.
constexpr std::string_view kSpaceEntities[] = {"&nbsp;", "&#160;", "&#xa0;", "&#xA0;"};

// Appends `run` to `out`, each byte that does not begin a well-formed UTF-8
// sequence as U+FFFD.
void append_repaired(std::string_view run, std::string& out) {
  if (text::is_valid_utf8(run)) {
    out.append(run);
    return;
  }
  for (size_t pos = 0; pos < run.size();) pos = text::copy_char(run, pos, out);
}

// `html` with its tags removed without a trace; a tag left open runs to the
// end of the text.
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
    pos = close + 1;
  }
  return out;
}

// `text` with every non-breaking-space entity turned into one space. A space
// never starts or completes an entity, so one pass gives what replacing each
// spelling in turn would.
std::string replace_space_entities(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  size_t pos = 0;
  while (pos < text.size()) {
    size_t amp = text.find('&', pos);
    out.append(text.substr(pos, amp == std::string_view::npos ? amp : amp - pos));
    if (amp == std::string_view::npos) break;
    std::string_view rest = text.substr(amp);
    auto entity = std::ranges::find_if(
        kSpaceEntities, [&](std::string_view e) { return rest.starts_with(e); });
    if (entity != std::end(kSpaceEntities)) {
      out.push_back(' ');
      pos = amp + entity->size();
    } else {
      out.push_back('&');
      pos = amp + 1;
    }
  }
  return out;
}

bool is_space_or_period(char32_t c) { return c == '.' || text::is_white_space(c); }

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

// The title that follows the four-byte code of `piece`, or empty when it does
// not start with an ASCII capital letter.
std::string_view item_title(std::string_view piece) {
  size_t pos = text::ceil_char_boundary(piece, 4);
  size_t length = 0;
  while (pos < piece.size() && is_space_or_period(text::decode_utf8(piece, pos, &length)))
    pos += length;
  if (pos == piece.size() || piece[pos] < 'A' || piece[pos] > 'Z') return {};
  std::string_view title = piece.substr(pos);
  return text::trim(title.substr(0, title.find_first_of(".\n")));
}

}  // namespace

std::vector<EightKItem> parse_items(std::string_view html) {
  // Entities are replaced once the tags are gone, so that a tag inside an
  // entity's spelling does not hide it.
  std::string text = replace_space_entities(strip_tags(html));
  std::string_view rest = text;
  std::set<std::string, std::less<>> taken;
  std::vector<EightKItem> items;
  while (!rest.empty()) {
    size_t marker = rest.find(kItemMarker);
    std::string_view piece = rest.substr(0, marker);
    rest = marker == std::string_view::npos ? std::string_view()
                                            : rest.substr(marker + kItemMarker.size());
    if (piece.empty()) continue;
    std::string code = item_code(piece);
    if (code.empty()) continue;
    std::string_view title = item_title(piece);
    if (title.empty() || taken.contains(code)) continue;
    taken.insert(code);
    items.push_back({std::move(code), decode_text_value(title)});
  }
  std::ranges::sort(items, [](const EightKItem& a, const EightKItem& b) {
    return std::tie(a.item_code, a.description) < std::tie(b.item_code, b.description);
  });
  return items;
}

}  // namespace sec::parsers
