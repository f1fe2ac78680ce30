/*
 * Returns a document unchanged when it is valid UTF-8, else a repaired copy.
 */
#include "sec/parsers/utf8_input.h"

#include "sec/parsers/text.h"

namespace sec::parsers {

std::string_view valid_utf8_view(std::string_view s, std::string* storage) {
  if (is_valid_utf8(s)) return s;
  *storage = make_valid_utf8(s);
  // The view points into *storage, so it is only good while storage lives.
  return *storage;
}

}  // namespace sec::parsers
