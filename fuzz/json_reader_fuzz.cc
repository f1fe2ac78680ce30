// Fuzz target for json::parse: any input either parses to a tree that reads
// back the same once written out, or fails at a position inside the input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "json/reader.h"

namespace {

// True when the error's line and column name a place between two bytes of
// the text (or its start or end), counted the reader's way.
bool PositionWithinText(std::string_view text, const json::ParseError& error) {
  size_t line = 1, column = 0;
  if (line == error.line && column == error.column) return true;
  for (char c : text) {
    if (c == '\n') {
      ++line;
      column = 0;
    } else {
      ++column;
    }
    if (line == error.line && column == error.column) return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  auto result = json::parse(text);
  if (!result) {
    if (!PositionWithinText(text, result.error())) std::abort();
    return 0;
  }
  auto again = json::parse(result->dump());
  if (!again || *again != *result) std::abort();
  return 0;
}
