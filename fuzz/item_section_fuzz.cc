// Fuzzes item_section: the first line of the input is the item label, the
// rest the text. Any section returned must be non-empty valid UTF-8.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "sec/parsers/html_text.h"
#include "text/utf8.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  size_t newline = input.find('\n');
  std::string_view label = input.substr(0, newline);
  std::string_view text = newline == std::string_view::npos ? input : input.substr(newline + 1);
  for (std::string_view item : {label, std::string_view("4"), std::string_view("13")}) {
    auto section = sec::parsers::item_section(text, item);
    if (section && (section->empty() || !text::is_valid_utf8(*section))) std::abort();
  }
  return 0;
}
