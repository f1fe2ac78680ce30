#include "sec/parsers/html_source.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "text/char_class.h"

namespace sec::parsers {
namespace {

// The tags whose presence makes a document HTML. A table tag alone does not:
// EDGAR's plain-text documents mark their tables with TABLE, CAPTION, S, C
// and FN, while an HTML table has rows and cells.
constexpr std::string_view kHtmlTags[] = {"html", "body", "p", "div", "font", "br"};
constexpr std::string_view kTable = "table";
constexpr std::string_view kTableParts[] = {"tr", "td"};
constexpr size_t kLongestHtmlTag = 5;

constexpr std::string_view kPre = "pre";

char ascii_lower(char c) { return text::is_ascii_letter(c) ? static_cast<char>(c | 0x20) : c; }

// The tag name that `inside` (the text after a "<") begins with, after any
// "/", lower-cased into `buffer`: up to `longest` + 1 letters and digits,
// so that a longer name never equals one of `longest` bytes. Empty unless the
// name is followed by white space, "/", ">" or the end.
std::string_view tag_name(std::string_view inside, char* buffer, size_t longest) {
  size_t pos = inside.starts_with('/') ? 1 : 0;
  size_t length = 0;
  while (pos < inside.size() && length <= longest && text::is_ascii_alnum(inside[pos])) {
    buffer[length++] = ascii_lower(inside[pos++]);
  }
  if (pos < inside.size() && !(is_source_space(inside[pos]) || inside[pos] == '/' ||
                               inside[pos] == '>')) {
    return {};
  }
  return {buffer, length};
}

// The white space other than the space, at which folding stops.
constexpr ByteTable kLineSpaceStops = with_source_space({});

}  // namespace

bool names_tag(std::string_view inside, std::string_view name) {
  if (inside.size() < name.size()) return false;
  for (size_t i = 0; i < name.size(); ++i) {
    if (text::is_ascii_letter(inside[i]) ? (inside[i] | 0x20) != name[i] : inside[i] != name[i]) {
      return false;
    }
  }
  if (inside.size() == name.size()) return true;
  return !text::is_ascii_alnum(inside[name.size()]);
}

bool is_html_document(std::string_view document) {
  char buffer[kLongestHtmlTag + 1];
  const char* data = document.data();
  bool table = false;
  bool table_part = false;
  size_t pos = 0;
  while (pos < document.size()) {
    const void* lt = std::memchr(data + pos, '<', document.size() - pos);
    if (lt == nullptr) return false;
    pos = static_cast<const char*>(lt) - data + 1;
    std::string_view name = tag_name(document.substr(pos), buffer, kLongestHtmlTag);
    if (name.empty()) continue;
    if (std::ranges::find(kHtmlTags, name) != std::end(kHtmlTags)) return true;
    table = table || name == kTable;
    table_part = table_part || std::ranges::find(kTableParts, name) != std::end(kTableParts);
    if (table && table_part) return true;
  }
  return false;
}

void SourceSpace::see_p_tag(std::string_view inside) {
  char buffer[4];
  if (tag_name(inside, buffer, kPre.size()) == kPre) in_pre_ = !inside.starts_with('/');
}

void SourceSpace::append(std::string_view run, std::string* out) const {
  if (!folds()) {
    out->append(run);
    return;
  }
  size_t pos = 0;
  while (pos < run.size()) {
    size_t end = text_run_end<true>(run, pos, kLineSpaceStops);
    out->append(run.substr(pos, end - pos));
    if (end == run.size()) break;
    if (needs_folded_space(run, end)) out->push_back(' ');
    pos = skip_source_space(run, end);
  }
}

}  // namespace sec::parsers
