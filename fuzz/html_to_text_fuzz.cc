// Fuzzes html_to_text: it must accept any bytes and return valid UTF-8. In a
// document written in HTML without a pre element, the source's white space
// is folded: no tab, carriage return or form feed is left, and every line
// feed stands for a block tag.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "sec/parsers/html_source.h"
#include "sec/parsers/html_text.h"
#include "text/ascii_case.h"
#include "text/utf8.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  std::string text = sec::parsers::html_to_text(input);
  if (!text::is_valid_utf8(text)) std::abort();
  if (sec::parsers::is_html_document(input) &&
      !text::ascii_lowercase(input).contains("<pre")) {
    if (text.find_first_of("\t\r\f") != std::string::npos) std::abort();
    if (std::ranges::count(text, '\n') > std::ranges::count(input, '<')) std::abort();
  }
  return 0;
}
