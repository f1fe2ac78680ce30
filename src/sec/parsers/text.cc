/*
 * Pairs a text with its ASCII-lower-cased copy.
 */
#include "sec/parsers/text.h"

#include "text/ascii_case.h"

namespace sec::parsers {

FoldedText folded(std::string text) {
  // Lowered first, while `text` still holds its bytes, before it is moved.
  std::string lowered = text::ascii_lowercase(text);
  return {std::move(text), std::move(lowered)};
}

}  // namespace sec::parsers
