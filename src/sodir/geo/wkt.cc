#include "sodir/geo/wkt.h"

#include <string>
#include <vector>

#include "text/ascii_case.h"
#include "text/white_space.h"

namespace sodir::geo {
namespace {

// A text without parentheses: a type word, an optional dimension word and
// EMPTY ("POINT EMPTY", "POLYGON ZM EMPTY").
bool is_empty_geometry_text(std::string_view text) {
  std::vector<std::string_view> words = text::split_white_space(text);
  if (words.size() == 3) {
    std::string dimension = text::ascii_uppercase(words[1]);
    if (dimension != "Z" && dimension != "M" && dimension != "ZM") return false;
  } else if (words.size() != 2) {
    return false;
  }
  return text::ascii_uppercase(words.back()) == "EMPTY";
}

}  // namespace

bool passes_wkt_prescan(std::string_view text) {
  int depth = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\0') return false;
    if (c == '(') {
      if (++depth > kMaxWktNesting) return false;
    } else if (c == ')') {
      if (depth == 0) return false;
      if (--depth == 0) return text::skip_white_space(text, i + 1) == text.size();
    }
  }
  // Still open: the reader refuses the text itself.
  return depth > 0 || is_empty_geometry_text(text);
}

Geometry read_wkt(const Context& context, std::string_view text) {
  if (!passes_wkt_prescan(text)) return adopt(context, nullptr);
  std::string terminated(text);
  return adopt(context,
               GEOSWKTReader_read_r(context.handle(), context.wkt_reader(), terminated.c_str()));
}

}  // namespace sodir::geo
