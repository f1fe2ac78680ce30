// Fuzzes html_to_text: it must accept any bytes and return valid UTF-8.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "sec/parsers/html_text.h"
#include "text/utf8.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  if (!text::is_valid_utf8(sec::parsers::html_to_text(input))) std::abort();
  return 0;
}
