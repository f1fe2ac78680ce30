// Fuzz target for json::parse, json::PullReader and json::write: any input
// either parses to a tree that reads back the same once written out (compact
// and pretty), or fails at a position inside the input; the pull reader
// accepts and fails alike, with the same message at the same place, also when
// it skips the members of objects, and the tree it reads through
// json::read is json::parse's.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "json/pull_reader.h"
#include "json/reader.h"
#include "json/record_reader.h"
#include "json/writer.h"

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

// Reads every event; with `skip_members`, skips the value of every member
// instead. The fault's text, or empty when the text is accepted.
std::string PullFault(std::string_view text, bool skip_members) {
  json::PullReader in(text);
  int depth = 0;
  while (true) {
    json::Event event = in.next();
    if (event == json::Event::kEnd) break;
    if (event == json::Event::kError) return json::to_string(in.error());
    if (event == json::Event::kName && skip_members && !in.skip_value()) continue;
    if (event == json::Event::kBeginArray || event == json::Event::kBeginObject) ++depth;
    if (event == json::Event::kEndArray || event == json::Event::kEndObject) --depth;
    if (depth != in.depth() || depth < 0) std::abort();
  }
  if (in.failed()) std::abort();
  return "";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  auto result = json::parse(text);
  std::string tree_fault = result ? "" : json::to_string(result.error());
  if (PullFault(text, false) != tree_fault) std::abort();
  if (PullFault(text, true) != tree_fault) std::abort();
  if (!result) {
    if (!PositionWithinText(text, result.error())) std::abort();
    return 0;
  }
  json::PullReader in(text);
  nlohmann::json pulled;
  if (!json::read_document(in, pulled) || pulled != *result) std::abort();
  for (json::Style style : {json::Style::kCompact, json::Style::kPretty}) {
    auto text_again = json::write(*result, style);
    if (!text_again) std::abort();
    auto again = json::parse(*text_again);
    if (!again || *again != *result) std::abort();
  }
  return 0;
}
